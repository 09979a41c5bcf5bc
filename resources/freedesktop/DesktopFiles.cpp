// SPDX-License-Identifier: GPL-3.0-or-later
// Usage: desktop_files TEMPLATE OUTPUT
// Writes TEMPLATE to OUTPUT with what the desktop learns of the save-state formats
// filled in from the program's own list, so that the desktop entry, the metainfo,
// the file types and the package's description name every format the program
// reads; and so do the Windows installer's extensions, which a host build of this
// tool writes.
#include "formats/SaveFormats.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// "Mesen 2" is application/x-mesen2-save-state.
QString typeOf(const SaveFormat &format)
{
    QString name;
    for (const QChar c : format.name()) {
        if (c.isLetterOrNumber())
            name += c.toLower();
    }
    return QStringLiteral("application/x-%1-save-state").arg(name);
}

// For the string match of shared-mime-info, which reads C's octal escapes.
QString escapedMagic(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f && byte != '\\' && byte != '"' && byte != '&' && byte != '<' && byte != '>')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\%1").arg(byte, 3, 8, QLatin1Char('0'));
    }
    return text;
}

QString mimeTypes()
{
    QString xml;
    for (const SaveFormat *format : SaveFormats()) {
        xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(typeOf(*format));
        xml += QStringLiteral("    <comment>%1 save state</comment>\n").arg(format->name().toHtmlEscaped());
        xml += QStringLiteral("    <sub-class-of type=\"application/octet-stream\"/>\n");
        if (!format->signatures().empty()) {
            xml += QStringLiteral("    <magic priority=\"50\">\n");
            for (const QByteArray &signature : format->signatures())
                xml += QStringLiteral("      <match type=\"string\" offset=\"0\" value=\"%1\"/>\n").arg(escapedMagic(signature));
            xml += QStringLiteral("    </magic>\n");
        }
        // Each name on its own: the desktop matches a plain "*.ext" in any case of
        // letters, a glob with brackets only as written.
        for (const QString &pattern : format->patterns()) {
            for (const QString &glob : Globs(pattern))
                xml += QStringLiteral("    <glob pattern=\"%1\"/>\n").arg(glob.toHtmlEscaped());
        }
        xml += QStringLiteral("  </mime-type>\n");
    }
    return xml;
}

QString listed(const QString &before, const QString &after, QString (*item)(const SaveFormat &))
{
    QString text;
    for (const SaveFormat *format : SaveFormats())
        text += before + item(*format) + after;
    return text;
}

QString nameOf(const SaveFormat &format) { return format.name(); }
QString xmlNameOf(const SaveFormat &format) { return format.name().toHtmlEscaped(); }

// ".fc0 .fc1 … .state99": each name a pattern stands for, less its "*", as
// Windows' "Open with" takes exact extensions only, and only the last: a name of
// two ("*.state.auto") would register ".auto", which many programs use, and is
// left out. Empty for a pattern that is no "*." and an extension.
QString extensions()
{
    QStringList all;
    for (const SaveFormat *format : SaveFormats()) {
        for (const QString &pattern : format->patterns()) {
            for (const QString &glob : Globs(pattern)) {
                static const QRegularExpression extension(QStringLiteral("^\\*(\\.[A-Za-z0-9_.]+)$"));
                const QRegularExpressionMatch match = extension.match(glob);
                if (!match.hasMatch())
                    return QString();
                if (match.captured(1).count(QLatin1Char('.')) == 1 && !all.contains(match.captured(1)))
                    all << match.captured(1);
            }
        }
    }
    return all.join(QLatin1Char(' '));
}

// "NESten, FCEUX or Nestopia", for XML or as plain text.
QString emulators(bool xml)
{
    QStringList names;
    for (const SaveFormat *format : SaveFormats())
        names << (xml ? format->name().toHtmlEscaped() : format->name());
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("Usage: desktop_files TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "desktop_files: %s: %s\n", argv[1], qUtf8Printable(in.errorString()));
        return 1;
    }
    QString text = QString::fromUtf8(in.readAll());
    const std::pair<QString, QString> fills[] = {
        {QStringLiteral("@MIME_TYPES@"), mimeTypes()},
        {QStringLiteral("@MIME_TYPE_LIST@"), listed(QString(), QStringLiteral(";"), typeOf)},
        {QStringLiteral("@MEDIA_TYPES@"),
         listed(QStringLiteral("    <mediatype>"), QStringLiteral("</mediatype>\n"), typeOf)},
        {QStringLiteral("@KEYWORD_LIST@"), listed(QString(), QStringLiteral(";"), nameOf)},
        {QStringLiteral("@KEYWORDS@"),
         listed(QStringLiteral("    <keyword>"), QStringLiteral("</keyword>\n"), xmlNameOf)},
        {QStringLiteral("@EMULATORS@"), emulators(true)},
        {QStringLiteral("@EMULATOR_NAMES@"), emulators(false)},
        {QStringLiteral("@EXTENSIONS@"), extensions()},
    };
    if (text.contains(QStringLiteral("@EXTENSIONS@")) && extensions().isEmpty()) {
        std::fprintf(stderr, "desktop_files: %s: a pattern is no \"*.\" and an extension\n", argv[1]);
        return 1;
    }
    for (const auto &[placeholder, value] : fills)
        text.replace(placeholder, value);
    if (text.contains(QRegularExpression(QStringLiteral("@[A-Z_]+@")))) {
        std::fprintf(stderr, "desktop_files: %s: a placeholder is left\n", argv[1]);
        return 1;
    }
    QSaveFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "desktop_files: %s: %s\n", argv[2], qUtf8Printable(out.errorString()));
        return 1;
    }
    return 0;
}
