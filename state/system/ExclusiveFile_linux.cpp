// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExclusiveFile.h"
#include "FileLook.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

template<typename Call>
auto retried(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// The folder of this process's handles under /proc; it holds no save state.
// Through a handle's entry there, open() reopens the file found, even if its name
// leads somewhere else by now. Opened when first needed and kept; a failure is
// tried again next time, since it may have been a passing lack of handles.
int handleEntries()
{
    static int entries = -1;
    if (entries < 0)
        entries = retried([] { return ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC); });
    return entries;
}

qint64 nanoseconds(const struct timespec &t)
{
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What errno says of a name that cannot be found or a file that cannot be opened.
ExclusiveFile::Refusal refusalOf(int error)
{
    using Refusal = ExclusiveFile::Refusal;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Refusal::Missing;
    case ELOOP: // links that lead to each other, never to a file
        return Refusal::DanglingLink;
    case EACCES:
    case EPERM:
        return Refusal::NoPermission;
    case EROFS:
        return Refusal::ReadOnlyFileSystem;
    case ETXTBSY: // a program being run
        return Refusal::Held;
    default:
        return Refusal::Other;
    }
}

// A lock refused because another one stands in the way, or for a reason of the
// system's own.
ExclusiveFile::Refusal lockRefusalOf(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN || error == EACCES ? ExclusiveFile::Refusal::Held
                                                                      : ExclusiveFile::Refusal::Other;
}

bool lockFlock(int fd, ExclusiveFile::Mode mode)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // NFS emulates flock with POSIX locks, where an exclusive lock needs a handle
    // open for writing; a reader then settles for a shared one, which still keeps
    // out every writer.
    return mode == ExclusiveFile::ForReading && errno == EBADF && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
}

// Programs that lock with lockf or fcntl never see a flock, nor it them: the
// record lock of the open file description meets theirs. A read lock to read, so
// that readers do not keep each other out.
bool lockRecords(int fd, ExclusiveFile::Mode mode)
{
    struct flock whole = {};
    whole.l_type = mode == ExclusiveFile::ForReading ? F_RDLCK : F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (retried([&] { return ::fcntl(fd, F_OFD_SETLK, &whole); }) == 0)
        return true;
    // Where flock is itself a record lock (NFS), ours from lockFlock may be what
    // stands in the way; had another program held one, that flock would have failed.
    const int error = errno;
    struct statfs fs;
    if ((error == EAGAIN || error == EACCES) && ::fstatfs(fd, &fs) == 0 && fs.f_type == NFS_SUPER_MAGIC)
        return true;
    errno = error;
    return false;
}

FileLook lookOf(const struct stat &st)
{
    FileLook look;
    look.found = true;
    look.device = static_cast<std::uint64_t>(st.st_dev);
    look.file = static_cast<std::uint64_t>(st.st_ino);
    look.size = static_cast<qint64>(st.st_size);
    look.modified = nanoseconds(st.st_mtim);
    look.changed = nanoseconds(st.st_ctim);
    return look;
}

} // namespace

FileLook LookAt(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return FileLook();
    return lookOf(st);
}

ExclusiveFile::~ExclusiveFile()
{
    release();
}

void ExclusiveFile::release()
{
    for (int *fd : {&m_fd, &m_found}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool ExclusiveFile::refuse(Refusal refusal)
{
    m_refusal = refusal;
    m_systemError = errno ? systemWords(errno) : QString();
    return false;
}

bool ExclusiveFile::find(const QString &fileName)
{
    release();
    // A handle on the name alone moves no data, so even a device or a FIFO cannot
    // act on being found.
    const QByteArray path = QFile::encodeName(fileName);
    m_found = retried([&] { return ::open(path.constData(), O_PATH | O_CLOEXEC); });
    struct stat st;
    if (m_found < 0) {
        const int error = errno;
        // A handle on the name alone asks nothing of the file itself: only a
        // folder on its way can be closed to this user.
        if (error == EACCES)
            return refuse(Refusal::FolderNoPermission);
        if (error == ENOENT && ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return refuse(Refusal::DanglingLink);
        errno = error;
        return refuse(refusalOf(error));
    }
    if (::fstat(m_found, &st) != 0)
        return refuse(Refusal::Other);
    if (!S_ISREG(st.st_mode)) {
        errno = 0;
        return refuse(S_ISDIR(st.st_mode)                             ? Refusal::Folder
                          : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? Refusal::Device
                          : S_ISFIFO(st.st_mode)                       ? Refusal::Fifo
                                                                       : Refusal::Socket);
    }
    m_identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    m_refusal = Refusal::None;
    return true;
}

bool ExclusiveFile::open(Mode mode)
{
    const int entries = handleEntries();
    if (entries < 0)
        return refuse(Refusal::NoHandleFolder);
    char entry[16];
    std::snprintf(entry, sizeof entry, "%d", m_found);
    const int access = mode == ForReading ? O_RDONLY : mode == ForWriting ? O_WRONLY : O_RDWR;
    m_fd = retried([&] { return ::openat(entries, entry, access | O_CLOEXEC | O_NOCTTY); });
    if (m_fd < 0)
        return refuse(refusalOf(errno));
    if (!lockFlock(m_fd, mode) || !lockRecords(m_fd, mode))
        return refuse(lockRefusalOf(errno));
    // A write must not lengthen the file: its length counts once the locks are ours.
    if (mode != ForReading) {
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            return refuse(Refusal::Other);
        m_size = static_cast<qint64>(st.st_size);
    }
    m_refusal = Refusal::None;
    return true;
}

long long ExclusiveFile::read(qint64 offset, unsigned char *bytes, long long count)
{
    const long long n
        = retried([&] { return ::pread(m_fd, bytes, static_cast<size_t>(count), static_cast<off_t>(offset)); });
    if (n < 0)
        m_systemError = systemWords(errno);
    return n;
}

long long ExclusiveFile::writeByte(qint64 offset, unsigned char byte)
{
    const long long n = retried([&] { return ::pwrite(m_fd, &byte, 1, static_cast<off_t>(offset)); });
    if (n < 0)
        m_systemError = systemWords(errno);
    return n;
}

bool ExclusiveFile::holdOn()
{
    return true; // the handle of find() does
}

bool ExclusiveFile::close()
{
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) == 0) // also lets go of both locks
        return true;
    m_systemError = systemWords(errno);
    return false;
}

FileLook ExclusiveFile::look() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return FileLook();
    return lookOf(st);
}

namespace {

bool writeAll(int fd, const QByteArray &content)
{
    for (qsizetype done = 0; done < content.size();) {
        const ssize_t n = retried([&] {
            return ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        });
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

Replacement ReplaceWhole(const QString &target, const QByteArray &content, const FileLook &expected, FileLook &made,
                         QString &why, const std::function<void()> &flushed,
                         const std::function<bool()> &beforeRename)
{
    const QByteArray path = QFile::encodeName(target);
    struct stat old;
    if (::stat(path.constData(), &old) != 0) {
        const int error = errno;
        why = systemWords(error);
        return error == ENOENT ? Replacement::Changed : Replacement::NotMade;
    }
    // Hidden, and beside the file: a rename within one folder is atomic.
    const qsizetype slash = path.lastIndexOf('/');
    QByteArray temporary = path.left(slash + 1) + '.' + path.mid(slash + 1) + ".quillborne-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        why = systemWords(error);
        return error == EACCES || error == EPERM || error == EROFS ? Replacement::FolderNotWritable
                                                                   : Replacement::NotMade;
    }
    const auto fail = [&](Replacement result, int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        if (error)
            why = systemWords(error);
        return result;
    };
    // The owner too, where the system lets us, else at least the group: a file in a
    // shared folder stays writable for those it was writable for.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0 || !writeAll(fd, content) || ::fsync(fd) != 0)
        return fail(Replacement::NotWritten, errno);
    if (flushed) {
        try {
            flushed();
        } catch (...) {
            fail(Replacement::NotWritten, 0);
            throw;
        }
    }
    // The last look, as late as can be: an emulator's save from here on is lost.
    if (LookAt(target) != expected)
        return fail(Replacement::Changed, 0);
    if (beforeRename && !beforeRename())
        return fail(Replacement::Stopped, 0);
    if (::rename(temporary.constData(), path.constData()) != 0)
        return fail(Replacement::NotRenamed, errno);
    // After the rename, which changes the file's own times too.
    struct stat st;
    made = ::fstat(fd, &st) == 0 ? lookOf(st) : FileLook();
    ::close(fd);
    // The rename itself lasts once the folder is on disk.
    const int folder = ::open(slash > 0 ? path.left(slash).constData() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Replacement::Done;
}

Linking LinkFile(const QString &existing, const QString &link, QString &why)
{
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0)
        return Linking::Done;
    // EPERM: a file system without hard links (FAT, say).
    if (errno == EXDEV || errno == EPERM || errno == EMLINK)
        return Linking::Elsewhere;
    why = systemWords(errno);
    return Linking::Failed;
}
