// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartUpSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <vector>

#include <unistd.h>

namespace StartUpSystem {

void PrepareProcess()
{
    // A write past a file-size limit fails, and says so, rather than ending the
    // program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
}

QList<QByteArray> Arguments(int argc, char *argv[])
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

bool Decodes(const QByteArray &bytes, QString &name)
{
    name = QFile::decodeName(bytes);
    return QFile::encodeName(name) == bytes;
}

bool IsAbsolute(const QString &path)
{
    // Not QDir's test, which takes ":name" for one of Qt's resources.
    return path.startsWith(QLatin1Char('/'));
}

QString ProgramName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QByteArray WorkingFolder()
{
    // From the system: QDir::currentPath() would decode a name that is not UTF-8
    // with loss.
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QByteArray();
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

QString MissingDisplay(const QString &program, const QProcessEnvironment &environment)
{
    // The platforms Qt would try: those asked for, or else the desktop's own.
    const QStringList asked = environment.value(QStringLiteral("QT_QPA_PLATFORM"))
                                  .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool x11 = asked.isEmpty();
    bool wayland = asked.isEmpty();
    for (const QString &entry : asked) {
        const QString platform = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (platform == QLatin1String("xcb"))
            x11 = true;
        else if (platform.startsWith(QLatin1String("wayland")))
            wayland = true;
        else
            return QString(); // needs no display server, or one we do not know: Qt judges
    }
    const auto set = [&environment](const char *name) {
        return !environment.value(QLatin1String(name)).isEmpty();
    };
    // Wayland clients fall back on the socket wayland-0 when nothing names one.
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    const bool waylandNamed = set("WAYLAND_DISPLAY") || set("WAYLAND_SOCKET")
        || (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0")));
    if ((x11 && set("DISPLAY")) || (wayland && waylandNamed))
        return QString();
    const QString unset = x11 && wayland ? QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")
        : x11                            ? QStringLiteral("DISPLAY is not set")
                                         : QStringLiteral("WAYLAND_DISPLAY is not set");
    return QStringLiteral("%1: Cannot reach a display: %2.\n").arg(program, unset);
}

void AttachParentConsole() {}

void Write(const QString &text, FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace StartUpSystem
