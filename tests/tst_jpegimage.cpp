// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegImage.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

QByteArray banner()
{
    QFile file(QStringLiteral(":/about/banner.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A grey JPEG of the given pixels, one byte each, row after row, written with
// libjpeg at full quality so that decoding gives the values back within a step.
QByteArray greyJpeg(const QByteArray &pixels, int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE *>(
            pixels.constData() + qsizetype(info.next_scanline) * width));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    return jpeg;
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance
           && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
           && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

} // namespace

class TestJpegImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesTheBanner();
    void decodesGrey();
    void refusesBrokenData_data();
    void refusesBrokenData();
};

// The banner from the program's resources, through libjpeg: its size, and
// colours in RGB order on every row, despite rows padded to whole words.
void TestJpegImage::decodesTheBanner()
{
    const QByteArray data = banner();
    QVERIFY2(!data.isEmpty(), "the banner resource is missing");

    const QImage image = DecodeJpeg(data);
    QCOMPARE(image.size(), QSize(313, 48));
    QVERIFY(image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_RGB32);

    const struct {
        QPoint at;
        QRgb colour;
    } samples[] = {
        {{2, 2}, qRgb(0x14, 0x20, 0x6e)},    // night blue, left
        {{310, 45}, qRgb(0x0a, 0x8a, 0x80)}, // teal, right
        {{35, 20}, qRgb(0xf2, 0xc2, 0x30)},  // the middle coin's gold
    };
    for (const auto &sample : samples) {
        QVERIFY2(near(image.pixel(sample.at), sample.colour, 12),
                 qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                .arg(sample.at.x())
                                .arg(sample.at.y())
                                .arg(image.pixelColor(sample.at).name())));
    }
}

// A grey picture comes out as RGB with equal channels, each row in its place;
// the odd width leaves padding at the end of every row.
void TestJpegImage::decodesGrey()
{
    const int width = 37;
    const int height = 9;
    QByteArray pixels(width * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = char(y < 4 ? 40 : 200);
    }

    const QImage image = DecodeJpeg(greyJpeg(pixels, width, height));
    QCOMPARE(image.size(), QSize(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb expected = y < 4 ? qRgb(40, 40, 40) : qRgb(200, 200, 200);
            if (!near(image.pixel(x, y), expected, 8))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelColor(x, y).name())));
        }
    }
}

void TestJpegImage::refusesBrokenData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");

    const QByteArray jpeg = banner();
    const QString premature = QStringLiteral("Premature end of JPEG file");
    const auto notJpeg = [](const QByteArray &data) {
        return QStringLiteral("Not a JPEG file: starts with 0x%1 0x%2")
            .arg(uchar(data[0]), 2, 16, QLatin1Char('0'))
            .arg(uchar(data[1]), 2, 16, QLatin1Char('0'));
    };

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");

    QRandomGenerator random(5);
    QByteArray noise(4096, '\0');
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);

    QTest::newRow("empty") << QByteArray() << QStringLiteral("Empty input file");
    QTest::newRow("random bytes") << noise << notJpeg(noise);
    QTest::newRow("PNG picture") << png << notJpeg(png);
    QTest::newRow("start marker only") << jpeg.left(2) << premature;
    QTest::newRow("first half") << jpeg.left(jpeg.size() / 2) << premature;
    QTest::newRow("without the last 100 bytes") << jpeg.chopped(100) << premature;
    QTest::newRow("without the end marker") << jpeg.chopped(2) << premature;
    QByteArray damaged = jpeg; // a run of marker bytes inside the picture data
    damaged.replace(1500, 64, QByteArray(64, '\xFF'));
    QTest::newRow("damaged in the middle") << damaged
                                           << QStringLiteral("Corrupt JPEG data: premature end of data segment");
}

// Each of these used to be able to end the process (libjpeg's exit()) or to give
// a picture padded with grey; now each throws, and the test goes on to the next.
void TestJpegImage::refusesBrokenData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);

    try {
        DecodeJpeg(data);
        QFAIL("no exception");
    } catch (const EJPEGError &error) {
        QCOMPARE(error.message(), QStringLiteral("The picture is not a valid JPEG image: ") + reason);
    }
}

QTEST_GUILESS_MAIN(TestJpegImage)

#include "tst_jpegimage.moc"
