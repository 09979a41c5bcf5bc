// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleProgram.h"
#include <string>

#include <windows.h>

namespace {

// This program's own path, however long.
std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// What follows the program's name on the command line, as the user typed it. The
// name ends where CommandLineToArgvW ends it: at its closing quote, or at the first
// blank; the rest goes on unchanged, so that every argument reaches the window
// program exactly as it reached this one, quotes, backslashes and all.
const wchar_t *ArgumentsTyped()
{
    const wchar_t *line = ::GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    return line;
}

QString Refusal(const std::wstring &program, DWORD error)
{
    wchar_t *reason = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t *>(&reason), 0, nullptr);
    const QString text = QStringLiteral("quillborne: cannot start %1: %2\n")
                             .arg(QString::fromStdWString(program),
                                  reason ? QString::fromWCharArray(reason).trimmed() : QString::number(error));
    ::LocalFree(reason);
    return text;
}

} // namespace

QString StartWindowProgram()
{
    // The window program is this one's name with .exe for .com.
    std::wstring program = ModulePath();
    if (program.empty())
        return Refusal(L"quillborne.exe", ::GetLastError());
    const size_t dot = program.find_last_of(L'.');
    const size_t slash = program.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        program.erase(dot);
    program += L".exe";
    std::wstring commandLine = L"\"" + program + L"\"" + ArgumentsTyped();

    // No handles of the console: the window outlives this program, and its prompt.
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return Refusal(program, ::GetLastError());
    // Its window may come to the front, as it would have started from here.
    ::AllowSetForegroundWindow(started.dwProcessId);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return {};
}
