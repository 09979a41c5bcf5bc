// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

// The bytes given are no JPEG image libjpeg can decode in full: garbage, a
// truncated file, an unsupported variant. what() holds the message shown to the
// user, in UTF-8.
class EJPEGError : public std::runtime_error
{
public:
    explicit EJPEGError(const QString &message);
    QString message() const;
};

// Decodes a whole JPEG image, grey or colour, with libjpeg into an RGB888
// picture of the image's size. Throws EJPEGError when the data is not a
// complete, valid JPEG image; damage libjpeg would only warn about (a premature
// end, corrupt data) counts as invalid, rather than being shown patched up.
QImage DecodeJpeg(const QByteArray &data);
