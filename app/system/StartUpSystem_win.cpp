// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartUpSystem.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

namespace StartUpSystem {

void PrepareProcess() {}

// The arguments as Windows has them, in UTF-16, passed on as UTF-8: the ANSI argv
// would turn a character outside the code page into another name.
QList<QByteArray> Arguments(int, char *[])
{
    QList<QByteArray> arguments;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]).toUtf8();
    ::LocalFree(wide);
    return arguments;
}

// The arguments come as UTF-8 from their UTF-16 (Arguments()).
bool Decodes(const QByteArray &bytes, QString &name)
{
    name = QString::fromUtf8(bytes);
    return name.toUtf8() == bytes;
}

bool IsAbsolute(const QString &path)
{
    return QDir::isAbsolutePath(path);
}

QString ProgramName(const QString &path)
{
    // "quillborne", which cmd.exe and PowerShell find as quillborne.exe.
    return QFileInfo(path).completeBaseName();
}

QByteArray WorkingFolder()
{
    return QDir::currentPath().toUtf8(); // as Decodes() reads it
}

// Windows has no display server to miss.
QString MissingDisplay(const QString &, const QProcessEnvironment &)
{
    return QString();
}

// A program of the Windows subsystem starts without a console: started from
// cmd.exe or PowerShell, what it prints goes to theirs. Output redirected to a
// pipe or a file arrives through the handles it was started with, and stays there.
void AttachParentConsole()
{
    const auto unset = [](DWORD which) {
        const HANDLE handle = ::GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) == FILE_TYPE_UNKNOWN;
    };
    const bool noOut = unset(STD_OUTPUT_HANDLE);
    const bool noErr = unset(STD_ERROR_HANDLE);
    if ((!noOut && !noErr) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (noOut)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (noErr)
        (void)std::freopen("CONOUT$", "w", stderr);
}

// A console shows every character written to it in UTF-16; a pipe or a file gets UTF-8.
void Write(const QString &text, FILE *stream)
{
    std::fflush(stream);
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        ::WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), static_cast<DWORD>(text.size()),
                        &written, nullptr);
        return;
    }
    // The same bytes as on Linux: no "\r" before each "\n".
    (void)::_setmode(::_fileno(stream), _O_BINARY);
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

} // namespace StartUpSystem
