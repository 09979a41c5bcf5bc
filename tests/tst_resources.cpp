// SPDX-License-Identifier: GPL-3.0-or-later
#include "Version.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The first capture of pattern in text, or a null string.
QString Capture(const QString &text, const QString &pattern)
{
    const QRegularExpressionMatch match =
        QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList CaptureAll(const QString &text, const QString &pattern)
{
    QStringList all;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
    while (it.hasNext())
        all << it.next().captured(1);
    return all;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconIsEmbedded32x32WithPalette();
    void versionRecord();
    void desktopFilesAgreeOnNames();
};

void TestResources::iconIsEmbedded32x32WithPalette()
{
    QVERIFY(QFile::exists(Quillborne::IconResource));
    const QImage icon(Quillborne::IconResource);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY(icon.colorCount() > 16);
    QVERIFY(icon.colorCount() <= 256);
}

void TestResources::versionRecord()
{
    QCOMPARE(QString(Quillborne::ApplicationName), QStringLiteral("Quillborne"));
    QCOMPARE(QString(Quillborne::ApplicationVersion), QStringLiteral("1.0.0.0"));
    QVERIFY(!QString(Quillborne::OrganizationName).isEmpty());
}

// The validators check each file alone; the names that tie them together are checked here.
void TestResources::desktopFilesAgreeOnNames()
{
    const QString id = Quillborne::DesktopFileName;
    const QString dir = QStringLiteral(QUILLBORNE_FREEDESKTOP_DIR "/");
    const QString entry = ReadText(dir + id + QStringLiteral(".desktop"));
    const QString metainfo = ReadText(dir + id + QStringLiteral(".metainfo.xml"));
    const QString mime = ReadText(dir + id + QStringLiteral(".mime.xml"));
    QVERIFY(!entry.isEmpty());
    QVERIFY(!metainfo.isEmpty());
    QVERIFY(!mime.isEmpty());

    QCOMPARE(Capture(entry, QStringLiteral("^Name=(.*)$")), QStringLiteral("Quillborne"));
    QCOMPARE(Capture(entry, QStringLiteral("^Exec=(.*)$")), QStringLiteral("quillborne %f"));
    QCOMPARE(Capture(entry, QStringLiteral("^Icon=(.*)$")), id);
    QCOMPARE(Capture(metainfo, QStringLiteral("<id>(.*)</id>")), id);
    QCOMPARE(Capture(metainfo, QStringLiteral("<launchable type=\"desktop-id\">(.*)</launchable>")),
        id + QStringLiteral(".desktop"));
    QCOMPARE(Capture(metainfo, QStringLiteral("<binary>(.*)</binary>")), QStringLiteral("quillborne"));
    QCOMPARE(Capture(metainfo, QStringLiteral("<name>(.*)</name>")), QStringLiteral("Quillborne"));

    // The program is offered for the types the MIME package defines.
    const QStringList types = {QStringLiteral("application/x-nesten-save-state"),
                               QStringLiteral("application/x-fceux-save-state")};
    QCOMPARE(CaptureAll(mime, QStringLiteral("<mime-type type=\"(.*)\">")), types);
    QCOMPARE(Capture(entry, QStringLiteral("^MimeType=(.*)$")), types.join(QLatin1Char(';')) + QLatin1Char(';'));
    QCOMPARE(CaptureAll(metainfo, QStringLiteral("<mediatype>(.*)</mediatype>")), types);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
