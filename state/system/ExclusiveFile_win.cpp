// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExclusiveFile.h"
#include "FileLook.h"

#include <QByteArray>

#include <windows.h>

namespace {

// Backslashes: Wine reaches a name with Qt's slashes several times slower.
QString nativeName(const QString &fileName)
{
    QString native = fileName;
    return native.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// A handle on the name that moves no data and shares everything, so that finding
// a file disturbs nobody.
HANDLE lookUp(const QString &fileName)
{
    const QString native = nativeName(fileName);
    return ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

qint64 quad(DWORD high, DWORD low)
{
    return static_cast<qint64>((std::uint64_t(high) << 32) | low);
}

FileLook lookOf(HANDLE handle)
{
    FileLook look;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info))
        return look;
    look.found = true;
    look.device = info.dwVolumeSerialNumber;
    look.file = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    look.size = quad(info.nFileSizeHigh, info.nFileSizeLow);
    // 100 ns steps
    look.modified = quad(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) * 100;
    look.changed = look.modified;
    return look;
}

} // namespace

FileLook LookAt(const QString &fileName)
{
    HANDLE found = lookUp(fileName);
    if (found == INVALID_HANDLE_VALUE)
        return FileLook();
    const FileLook look = lookOf(found);
    ::CloseHandle(found);
    return look;
}

ExclusiveFile::~ExclusiveFile()
{
    release();
}

void ExclusiveFile::release()
{
    for (void **handle : {&m_handle, &m_found}) {
        if (*handle)
            ::CloseHandle(*handle);
        *handle = nullptr;
    }
}

bool ExclusiveFile::find(const QString &fileName)
{
    release();
    // ReOpenFile later reaches this very file whatever its name leads to then.
    HANDLE found = lookUp(fileName);
    if (found == INVALID_HANDLE_VALUE)
        return false;
    m_found = found;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(found) != FILE_TYPE_DISK || !::GetFileInformationByHandle(found, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    m_identity = {info.dwVolumeSerialNumber,
                  (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool ExclusiveFile::open(Mode mode)
{
    // Sharing nothing: no other program opens the file while we hold it, and we
    // are refused while another one holds it. That covers every kind of lock.
    const DWORD access = mode == ForReading ? GENERIC_READ
        : mode == ForWriting                ? GENERIC_WRITE
                                            : GENERIC_READ | GENERIC_WRITE;
    m_refusal = Refusal::Held;
    // A read-only file is refused a write by CreateFileW; ReOpenFile need not
    // look (Wine's does not).
    BY_HANDLE_FILE_INFORMATION info;
    if (mode != ForReading
        && (!::GetFileInformationByHandle(m_found, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)))
        return false;
    HANDLE handle = ::ReOpenFile(m_found, access, 0, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    m_handle = handle;
    // A write must not lengthen the file: its length counts once it is ours alone.
    LARGE_INTEGER size;
    if (mode != ForReading) {
        if (!::GetFileSizeEx(handle, &size))
            return false;
        m_size = size.QuadPart;
    }
    m_refusal = Refusal::None;
    return true;
}

namespace {
OVERLAPPED at(qint64 offset)
{
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}
} // namespace

long long ExclusiveFile::read(qint64 offset, unsigned char *bytes, long long count)
{
    OVERLAPPED position = at(offset);
    DWORD moved = 0;
    if (!::ReadFile(m_handle, bytes, static_cast<DWORD>(count), &moved, &position))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return moved;
}

long long ExclusiveFile::writeByte(qint64 offset, unsigned char byte)
{
    OVERLAPPED position = at(offset);
    DWORD moved = 0;
    if (!::WriteFile(m_handle, &byte, 1, &moved, &position))
        return -1;
    return moved;
}

bool ExclusiveFile::close()
{
    void *handle = m_handle;
    m_handle = nullptr;
    return ::CloseHandle(handle) != 0;
}

FileLook ExclusiveFile::look() const
{
    return lookOf(m_handle);
}

namespace {

const wchar_t *wide(const QString &name)
{
    return reinterpret_cast<const wchar_t *>(name.utf16());
}

QString systemError(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString why = length ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                         : QStringLiteral("error %1").arg(error);
    ::LocalFree(text);
    return why;
}

} // namespace

Replacement ReplaceWhole(const QString &target, const QByteArray &content, const FileLook &expected, FileLook &made,
                         QString &why)
{
    const DWORD attributes = ::GetFileAttributesW(wide(target));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        why = systemError(::GetLastError());
        return Replacement::Failed;
    }
    // A read-only file is not written, as on a system of permissions; its
    // replacement would not be read-only either, so as to be removable on failure.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        why = systemError(ERROR_ACCESS_DENIED);
        return Replacement::Failed;
    }
    // Beside the file, with its attributes: the new file replaces it within one
    // folder, and ReplaceFileW gives it the old one's security as well.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString stem = target.left(slash + 1) + QLatin1Char('.') + target.mid(slash + 1)
        + QStringLiteral(".quillborne-%1-").arg(::GetCurrentProcessId());
    QString temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = stem + QString::number(attempt);
        file = ::CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        why = systemError(::GetLastError());
        return Replacement::Failed;
    }
    DWORD written = 0;
    const bool stored = ::WriteFile(file, content.constData(), static_cast<DWORD>(content.size()), &written, nullptr)
        && written == static_cast<DWORD>(content.size()) && ::FlushFileBuffers(file);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    Replacement result = Replacement::Done;
    if (!stored) {
        why = systemError(error);
        result = Replacement::Failed;
    } else if (LookAt(target) != expected) {
        result = Replacement::Changed;
    } else if (!::ReplaceFileW(wide(target), wide(temporary), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr)) {
        // The target keeps its name, content and security; only the new file goes.
        why = systemError(::GetLastError());
        result = Replacement::Failed;
    }
    if (result != Replacement::Done) {
        ::DeleteFileW(wide(temporary));
        return result;
    }
    made = LookAt(target);
    return result;
}
