// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegImage.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

EJPEGError::EJPEGError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString EJPEGError::message() const
{
    return QString::fromUtf8(what());
}

namespace {

// libjpeg's own error handler prints and calls exit(), ending the whole program.
// Ours jumps back to the decoding step that was running instead, with libjpeg's
// message kept. Everything here is plain C data: longjmp skips destructors, so
// no C++ object may live in a frame it leaves, and the exception is thrown only
// after the decompressor has been destroyed.
struct Decoder
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors; // what info.err points to
    std::jmp_buf failed;
    char message[JMSG_LENGTH_MAX];
};

Decoder *DecoderOf(j_common_ptr info)
{
    // info is the first member of the standard-layout Decoder.
    return reinterpret_cast<Decoder *>(info);
}

[[noreturn]] void Fail(j_common_ptr info)
{
    Decoder *decoder = DecoderOf(info);
    (*info->err->format_message)(info, decoder->message);
    std::longjmp(decoder->failed, 1);
}

// A warning (level -1) means damaged data that libjpeg would paper over: a
// premature end padded with grey, corrupt entropy data decoded as noise. The
// picture is then not the one we shipped, so it fails like any other error.
void Emit(j_common_ptr info, int level)
{
    if (level < 0)
        Fail(info);
}

void Silent(j_common_ptr)
{
}

// Each step returns false with decoder->message filled and the decompressor
// destroyed when libjpeg fails.

bool ReadHeader(Decoder *decoder, const unsigned char *data, unsigned long size)
{
    decoder->info.err = jpeg_std_error(&decoder->errors);
    decoder->errors.error_exit = Fail;
    decoder->errors.emit_message = Emit;
    decoder->errors.output_message = Silent;
    // Set before creating: creation itself can fail (out of memory). Destroying a
    // half-created decompressor is safe, it only frees what was allocated.
    if (setjmp(decoder->failed)) {
        jpeg_destroy_decompress(&decoder->info);
        return false;
    }
    jpeg_create_decompress(&decoder->info);
    jpeg_mem_src(&decoder->info, data, size);
    jpeg_read_header(&decoder->info, TRUE);
    decoder->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder->info);
    return true;
}

// Fills rows of bytesPerLine bytes from pixels on; the whole picture is read and
// checked up to its end-of-image marker.
bool ReadPixels(Decoder *decoder, unsigned char *pixels, qsizetype bytesPerLine)
{
    if (setjmp(decoder->failed)) {
        jpeg_destroy_decompress(&decoder->info);
        return false;
    }
    while (decoder->info.output_scanline < decoder->info.output_height) {
        JSAMPROW row = pixels + qsizetype(decoder->info.output_scanline) * bytesPerLine;
        jpeg_read_scanlines(&decoder->info, &row, 1);
    }
    jpeg_finish_decompress(&decoder->info);
    jpeg_destroy_decompress(&decoder->info);
    return true;
}

EJPEGError InvalidImage(const Decoder &decoder)
{
    return EJPEGError(QStringLiteral("The picture is not a valid JPEG image: %1")
                          .arg(QString::fromLocal8Bit(decoder.message)));
}

} // namespace

QImage DecodeJpeg(const QByteArray &data)
{
    Decoder decoder{};
    if (!ReadHeader(&decoder, reinterpret_cast<const unsigned char *>(data.constData()),
                    static_cast<unsigned long>(data.size())))
        throw InvalidImage(decoder);

    const int width = int(decoder.info.output_width);
    const int height = int(decoder.info.output_height);
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) {
        jpeg_destroy_decompress(&decoder.info);
        throw EJPEGError(QStringLiteral("Not enough memory for a picture of %1 × %2 pixels")
                             .arg(width)
                             .arg(height));
    }
    if (!ReadPixels(&decoder, image.bits(), image.bytesPerLine()))
        throw InvalidImage(decoder);
    return image;
}
