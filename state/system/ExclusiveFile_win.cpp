// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExclusiveFile.h"
#include "FileLook.h"

#include <QByteArray>

#include <windows.h>
#include <winternl.h>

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

// The system's own words for an error, without the full stop and line end
// Windows gives them.
QString systemWords(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, error, 0,
        reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString words = length ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                           : QStringLiteral("error %1").arg(error);
    if (text)
        ::LocalFree(text);
    if (words.endsWith(QLatin1Char('.')))
        words.chop(1);
    return words;
}

ExclusiveFile::Refusal refusalOf(DWORD error)
{
    using Refusal = ExclusiveFile::Refusal;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return Refusal::Missing;
    case ERROR_ACCESS_DENIED:
        return Refusal::NoPermission;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return Refusal::Held;
    case ERROR_WRITE_PROTECT:
        return Refusal::ReadOnlyFileSystem;
    default:
        return Refusal::Other;
    }
}

// What a handle leads to: its attributes and times, its length, and which file
// it is. Wine answers a question about the volume's serial through its mount
// manager, a hundred times slower than one about the file, and a pass asks at
// every byte; so the serial is asked again only when the file differs from the
// last one identified, by its index, or by the size of the volume it lies on.
struct Facts
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    FileIdentity identity;
};

bool asked(NTSTATUS status)
{
    if (status >= 0)
        return true;
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
}

bool factsOf(HANDLE handle, Facts &facts)
{
    FILE_INTERNAL_INFORMATION internal;
    FILE_FS_SIZE_INFORMATION volume;
    IO_STATUS_BLOCK status;
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &facts.basic, sizeof facts.basic)
        || !::GetFileInformationByHandleEx(handle, FileStandardInfo, &facts.standard, sizeof facts.standard)
        || !asked(::NtQueryInformationFile(handle, &status, &internal, sizeof internal, FileInternalInformation))
        || !asked(::NtQueryVolumeInformationFile(handle, &status, &volume, sizeof volume, FileFsSizeInformation)))
        return false;
    struct Identified
    {
        std::uint64_t index = 0;
        LONGLONG units = 0;
        ULONG sectorsPerUnit = 0;
        ULONG bytesPerSector = 0;
        DWORD serial = 0;
        bool known = false;
    };
    thread_local Identified last;
    const Identified now = {static_cast<std::uint64_t>(internal.IndexNumber.QuadPart),
                            volume.TotalAllocationUnits.QuadPart, volume.SectorsPerAllocationUnit,
                            volume.BytesPerSector, 0, true};
    if (!last.known || last.index != now.index || last.units != now.units
        || last.sectorsPerUnit != now.sectorsPerUnit || last.bytesPerSector != now.bytesPerSector) {
        last = now;
        last.known = ::GetVolumeInformationByHandleW(handle, nullptr, 0, &last.serial, nullptr, nullptr, nullptr, 0);
        if (!last.known)
            return false;
    }
    facts.identity = {last.serial, now.index};
    return true;
}

FileLook lookOf(HANDLE handle)
{
    FileLook look;
    Facts facts;
    if (!factsOf(handle, facts))
        return look;
    look.found = true;
    look.device = facts.identity.device;
    look.file = facts.identity.file;
    look.size = facts.standard.EndOfFile.QuadPart;
    // 100 ns steps
    look.modified = facts.basic.LastWriteTime.QuadPart * 100;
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

bool ExclusiveFile::refuse(Refusal refusal)
{
    const DWORD error = ::GetLastError();
    m_refusal = refusal;
    m_systemError = error ? systemWords(error) : QString();
    return false;
}

// A device acts on any open, even one without access to the data, and no FIFO
// lies in a folder: a look before the open would spare nothing and cost a second
// open at every byte. The name is opened at open(), which looks at what it opened.
bool ExclusiveFile::find(const QString &fileName)
{
    release();
    m_fileName = fileName;
    return true;
}

bool ExclusiveFile::open(Mode mode)
{
    // Sharing nothing: no other program opens the file while we hold it, and we
    // are refused while another one holds it. That covers every kind of lock.
    const DWORD access = mode == ForReading ? GENERIC_READ
        : mode == ForWriting                ? GENERIC_WRITE
                                            : GENERIC_READ | GENERIC_WRITE;
    const QString native = nativeName(m_fileName);
    HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), access, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file at all: Windows calls that a denied access.
        const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(native.utf16()));
        ::SetLastError(error);
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return refuse(Refusal::Folder);
        return refuse(refusalOf(error));
    }
    m_handle = handle;
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        ::SetLastError(0);
        return refuse(type == FILE_TYPE_PIPE ? Refusal::Fifo : Refusal::Device);
    }
    Facts facts;
    if (!factsOf(handle, facts))
        return refuse(Refusal::Other);
    if (facts.basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::SetLastError(0);
        return refuse(Refusal::Folder);
    }
    // Opened, not yet written: a write is refused a read-only file even where
    // the system would let this user through (Wine as root).
    if (mode != ForReading && (facts.basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return refuse(Refusal::NoPermission);
    }
    m_identity = facts.identity;
    // A write must not lengthen the file: its length counts once it is ours alone.
    m_size = facts.standard.EndOfFile.QuadPart;
    m_refusal = Refusal::None;
    return true;
}

bool ExclusiveFile::holdOn(Mode)
{
    if (m_found)
        return true;
    // Without access to the data and sharing everything: it keeps the file, and
    // its index, from being given to another, and keeps out no other program.
    HANDLE found = ::ReOpenFile(m_handle, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (found == INVALID_HANDLE_VALUE)
        return refuse(Refusal::Other);
    m_found = found;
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
    if (!::ReadFile(m_handle, bytes, static_cast<DWORD>(count), &moved, &position)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        m_systemError = systemWords(error);
        return -1;
    }
    return moved;
}

long long ExclusiveFile::writeByte(qint64 offset, unsigned char byte)
{
    OVERLAPPED position = at(offset);
    DWORD moved = 0;
    if (!::WriteFile(m_handle, &byte, 1, &moved, &position)) {
        m_systemError = systemWords(::GetLastError());
        return -1;
    }
    return moved;
}

bool ExclusiveFile::close()
{
    void *handle = m_handle;
    m_handle = nullptr;
    if (::CloseHandle(handle))
        return true;
    m_systemError = systemWords(::GetLastError());
    return false;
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

} // namespace

namespace {

bool sameAsSeen(const FileLook &look, const FileLook &seen)
{
    return look.device == seen.device && look.file == seen.file && look.size == seen.size
        && look.modified == seen.modified;
}

} // namespace

namespace {

// The new file beside target, with its attributes, and the name ReplaceFileW
// is to give the file it replaces.
struct Staged
{
    QString temporary;
    QString replaced;

    Replaced drop(Replacement result, QString why = QString()) const
    {
        ::DeleteFileW(wide(temporary));
        return {result, FileLook(), why};
    }
};

// Beside the file, with its attributes: the new file replaces it within one
// folder, and ReplaceFileW gives it the old one's security as well. A name of
// this process's own, the first free one.
Replaced writeNewFile(Staged &staged, const QString &target, DWORD attributes, const QByteArray &content)
{
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString stem = target.left(slash + 1) + QLatin1Char('.') + FittedName(target.mid(slash + 1), 1 + 30)
        + QStringLiteral(".quillborne-%1-").arg(::GetCurrentProcessId());
    HANDLE file = INVALID_HANDLE_VALUE;
    int attempt = 0;
    for (; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        staged.temporary = stem + QString::number(attempt);
        file = ::CreateFileW(wide(staged.temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
        return {refused ? Replacement::FolderNotWritable : Replacement::NotMade, FileLook(), systemWords(error)};
    }
    // Where ReplaceFileW puts the file it replaces, for keep to look at.
    staged.replaced = stem + QStringLiteral("old-") + QString::number(attempt);
    DWORD written = 0;
    const bool stored = ::WriteFile(file, content.constData(), static_cast<DWORD>(content.size()), &written, nullptr)
        && written == static_cast<DWORD>(content.size()) && ::FlushFileBuffers(file);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!stored)
        return staged.drop(Replacement::NotWritten, systemWords(error));
    return {};
}

// The file swapped out must be the one read; had another program saved since
// the look, it goes back, and the new file with it.
Replaced putBack(const Staged &staged, const QString &target, Replacement result)
{
    if (::ReplaceFileW(wide(target), wide(staged.replaced), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr))
        return {result, FileLook(), QString()};
    return {result, FileLook(), systemWords(::GetLastError())};
}

// The new file in target's place, the old one under staged.replaced, checked to
// be the file expected and handed to keep.
Replaced swapIn(const Staged &staged, const QString &target, const FileLook &expected,
                const std::function<bool(const QString &replaced)> &keep)
{
    if (!::ReplaceFileW(wide(target), wide(staged.temporary), wide(staged.replaced), REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr))
        // The target keeps its name, content and security; only the new file goes.
        return staged.drop(Replacement::NotRenamed, systemWords(::GetLastError()));
    const FileLook made = LookAt(target);
    if (!sameAsSeen(LookAt(staged.replaced), expected))
        return putBack(staged, target, Replacement::Changed);
    if (keep) {
        bool kept = false;
        try {
            kept = keep(staged.replaced);
        } catch (...) {
            putBack(staged, target, Replacement::Stopped);
            throw;
        }
        if (!kept)
            return putBack(staged, target, Replacement::Stopped);
    }
    // The pass's handle on it keeps its name until the pass is over.
    ::DeleteFileW(wide(staged.replaced));
    return {Replacement::Done, made, QString()};
}

} // namespace

Replaced ReplaceWhole(const QString &target, const QByteArray &content, const FileLook &expected,
                      const ReplaceHooks &hooks)
{
    const DWORD attributes = ::GetFileAttributesW(wide(target));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {Replacement::NotMade, FileLook(), systemWords(::GetLastError())};
    // A read-only file is not written, as on a system of permissions; its
    // replacement would not be read-only either, so as to be removable on failure.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return {Replacement::NotRenamed, FileLook(), systemWords(ERROR_ACCESS_DENIED)};
    Staged staged;
    const Replaced written = writeNewFile(staged, target, attributes, content);
    if (written.result != Replacement::Done)
        return written;
    const auto atSeam = [&](bool looked) {
        if (!hooks.seam)
            return;
        try {
            hooks.seam(looked);
        } catch (...) {
            staged.drop(Replacement::NotWritten);
            throw;
        }
    };
    atSeam(false);
    if (LookAt(target) != expected) // the last look, as late as can be
        return staged.drop(Replacement::Changed);
    atSeam(true);
    return swapIn(staged, target, expected, hooks.keep);
}

QString FittedName(const QString &name, int room)
{
    // MAX_PATH's limit on one part of a name, in UTF-16 units.
    constexpr qsizetype longest = 255;
    QString fitted = name;
    while (!fitted.isEmpty() && fitted.size() + room > longest) {
        fitted.chop(1);
        if (!fitted.isEmpty() && fitted.back().isHighSurrogate())
            fitted.chop(1);
    }
    return fitted;
}

bool MakeOwnFolder(const QString &folder, QString &why)
{
    // Each folder on the way, as far as it is missing; %LOCALAPPDATA% is its
    // user's alone already.
    const QString native = nativeName(folder);
    for (qsizetype at = native.indexOf(QLatin1Char('\\'), 3);; at = native.indexOf(QLatin1Char('\\'), at + 1)) {
        const QString part = at < 0 ? native : native.left(at);
        if (!part.endsWith(QLatin1Char(':')))
            ::CreateDirectoryW(wide(part), nullptr);
        if (at < 0)
            break;
    }
    const DWORD attributes = ::GetFileAttributesW(wide(native));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    why = QStringLiteral("the folder cannot be made");
    return false;
}

NewFile WriteNewFile(const QString &name, const QByteArray &content, QString &why)
{
    // A temporary name first, then MoveFileExW without replacing: the copy shows
    // under its own name only once whole.
    const QString temporary = name + QStringLiteral(".part");
    HANDLE file = ::CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        why = systemWords(error);
        return error == ERROR_FILE_EXISTS ? NewFile::Exists : NewFile::Failed;
    }
    DWORD written = 0;
    const bool stored = ::WriteFile(file, content.constData(), static_cast<DWORD>(content.size()), &written, nullptr)
        && written == static_cast<DWORD>(content.size()) && ::FlushFileBuffers(file);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!stored) {
        ::DeleteFileW(wide(temporary));
        why = systemWords(error);
        return NewFile::Failed;
    }
    if (!::MoveFileExW(wide(temporary), wide(name), MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveError = ::GetLastError();
        ::DeleteFileW(wide(temporary));
        why = systemWords(moveError);
        return moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS ? NewFile::Exists
                                                                                   : NewFile::Failed;
    }
    return NewFile::Done;
}

void FlushFolder(const QString &)
{
    // NTFS keeps its names in its journal.
}

Linking LinkFile(const QString &existing, const QString &link, QString &why)
{
    if (::CreateHardLinkW(wide(link), wide(existing), nullptr))
        return Linking::Done;
    const DWORD error = ::GetLastError();
    if (error == ERROR_NOT_SAME_DEVICE || error == ERROR_INVALID_FUNCTION || error == ERROR_TOO_MANY_LINKS)
        return Linking::Elsewhere;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return Linking::Exists;
    why = systemWords(error);
    return Linking::Failed;
}
