// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExclusiveFile.h"
#include "FileLook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <stdio.h> // renameat2
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

// A handle of its own on the file found, opened as access says.
int reopen(int found, int access)
{
    const int entries = handleEntries();
    if (entries < 0)
        return -1;
    char entry[16];
    std::snprintf(entry, sizeof entry, "%d", found);
    return retried([&] { return ::openat(entries, entry, access | O_CLOEXEC | O_NOCTTY); });
}

qint64 nanoseconds(const struct timespec &t)
{
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The system's words for a failure, in a player's words where the system's are
// a programmer's, and never none.
QString systemWords(int error)
{
    switch (error) {
    case 0:
        return QStringLiteral("the system gives no reason");
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EFBIG:
        return QStringLiteral("the file would grow past the size limit");
    case EROFS:
        return QStringLiteral("read-only file system");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    default:
        break;
    }
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    return words.startsWith(QLatin1String("Unknown error")) ? QStringLiteral("system error %1").arg(error) : words;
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

// The byte a pass locks for all its transfers: past any save state, and short of
// the end of every range a whole-file lock covers.
constexpr off_t PassLockAt = std::numeric_limits<off_t>::max() - 1;

bool onNfs(int fd)
{
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == NFS_SUPER_MAGIC;
}

// Programs that lock with lockf or fcntl never see a flock, nor it them: the
// record lock of the open file description meets theirs. A read lock to read, so
// that readers do not keep each other out. Up to the pass's own byte, which
// another handle of ours holds.
bool lockRecords(int fd, ExclusiveFile::Mode mode)
{
    struct flock whole = {};
    whole.l_type = mode == ExclusiveFile::ForReading ? F_RDLCK : F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_len = PassLockAt;
    if (retried([&] { return ::fcntl(fd, F_OFD_SETLK, &whole); }) == 0)
        return true;
    // Where flock is itself a record lock (NFS), ours from lockFlock may be what
    // stands in the way; had another program held one, that flock would have failed.
    const int error = errno;
    if ((error == EAGAIN || error == EACCES) && onNfs(fd))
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
    for (int *fd : {&m_fd, &m_passLock, &m_found}) {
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
    if (handleEntries() < 0)
        return refuse(Refusal::NoHandleFolder);
    const int access = mode == ForReading ? O_RDONLY : mode == ForWriting ? O_WRONLY : O_RDWR;
    m_fd = reopen(m_found, access);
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

bool ExclusiveFile::holdOn(Mode mode)
{
    // The handle of find() keeps the file; the lock needs one that may read or write.
    const bool exclusive = mode != ForReading;
    if (m_passLock >= 0 && (m_passLockExclusive || !exclusive))
        return true;
    const int fd = reopen(m_found, exclusive ? (mode == ForWriting ? O_WRONLY : O_RDWR) : O_RDONLY);
    if (fd < 0)
        return refuse(refusalOf(errno));
    // Where flock is itself a record lock (NFS), the transfers' flock would meet it.
    if (onNfs(fd)) {
        ::close(fd);
        return true;
    }
    // Our own reader's lock would stand in the way of the writer's, on another handle.
    if (m_passLock >= 0)
        ::close(m_passLock);
    m_passLock = fd;
    m_passLockExclusive = exclusive;
    struct flock byte = {};
    byte.l_type = exclusive ? F_WRLCK : F_RDLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = PassLockAt;
    byte.l_len = 1;
    if (retried([&] { return ::fcntl(fd, F_OFD_SETLK, &byte); }) == 0)
        return true;
    const int error = errno;
    ::close(fd);
    m_passLock = -1;
    errno = error;
    return refuse(lockRefusalOf(error));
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
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC; // no progress, and no reason given
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// What a file holds and when it was written: a file swapped out is compared by
// these alone, since the swap itself changes its time of change.
bool sameFileAsSeen(const struct stat &st, const FileLook &seen)
{
    const FileLook look = lookOf(st);
    return look.device == seen.device && look.file == seen.file && look.size == seen.size
        && look.modified == seen.modified;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Frees name, a temporary name of ours, of what a Save killed on its way left
// there: a file that no Quillborne holds (a Save holds its new file and the
// state it replaces locked). False where something else, or a live Save's file,
// is there.
bool claim(const QByteArray &name)
{
    const int fd
        = retried([&] { return ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0)
        return errno == ENOENT;
    struct stat st;
    struct stat named;
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    const bool left = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_SETLK, &whole) == 0
        && ::lstat(name.constData(), &named) == 0 && sameFile(st, named) && ::unlink(name.constData()) == 0;
    ::close(fd);
    if (!left)
        errno = EEXIST;
    return left;
}

// A new file of ours in folder that no name leads to, else (a file system
// without unnamed files) one under the temporary name. The file is locked as
// ours until it is closed, so that no claim takes it.
int newFileIn(const QByteArray &folder, const QByteArray &temporary, bool &named)
{
    named = false;
    int fd = retried([&] { return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        if (!claim(temporary))
            return -1;
        fd = retried([&] { return ::open(temporary.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600); });
        named = fd >= 0;
    }
    if (fd >= 0) {
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        (void)::fcntl(fd, F_OFD_SETLK, &whole);
    }
    return fd;
}

// Gives an unnamed file its first name; EEXIST when the name is taken.
bool nameFile(int fd, const QByteArray &name)
{
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd);
    return retried([&] { return ::linkat(AT_FDCWD, entry, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW); }) == 0;
}

// "dir/.NAME.quillborne", the one temporary name beside a file; NAME is
// shortened where the whole would be too long for the file system. The pass's
// lock keeps a second Save of the same state away, so that a file under it is
// one that a Save killed on its way left there, and the next Save claims it.
QByteArray temporaryName(const QString &target)
{
    const QByteArray path = QFile::encodeName(target);
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = QFile::decodeName(path.mid(slash + 1));
    return path.left(slash + 1) + '.' + QFile::encodeName(FittedName(name, 1 + 11)) + ".quillborne";
}

// Earlier versions named their new files ".NAME.quillborne-XXXXXX" from the
// start: where a Save still has to name its own, it removes those in the folder
// that no Quillborne holds and that have not changed for a minute.
void removeStaleTemporaries(const QByteArray &folder)
{
    const int dir = retried([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (dir < 0)
        return;
    const QStringList entries = QDir(QFile::decodeName(folder))
                                    .entryList({QStringLiteral(".*.quillborne-??????")},
                                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const qint64 minuteAgo = (QDateTime::currentMSecsSinceEpoch() - 60 * 1000) * 1000000;
    for (const QString &entry : entries) {
        const QByteArray name = QFile::encodeName(entry);
        const int fd = retried(
            [&] { return ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
        if (fd < 0)
            continue;
        struct stat st;
        struct stat named;
        struct flock whole = {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && nanoseconds(st.st_ctim) < minuteAgo
            && nanoseconds(st.st_mtim) < minuteAgo && ::fcntl(fd, F_OFD_SETLK, &whole) == 0
            && ::fstatat(dir, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, named))
            ::unlinkat(dir, name.constData(), 0);
        ::close(fd);
    }
    ::close(dir);
}

bool exchange(const QByteArray &a, const QByteArray &b)
{
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
}

} // namespace

void FlushFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {

// The new file beside target, from its making until it takes target's place:
// the folder's handle, the file's, and its temporary name once it has one.
struct Staged
{
    QByteArray path;
    QByteArray temporary;
    int dir = -1;
    int fd = -1;
    bool named = false; // our new file has the temporary name
    struct stat ours = {};

    // Lets go of the new file, and of its name where it has one; error, where
    // given, is why.
    Replaced fail(Replacement result, int error)
    {
        ::close(dir);
        ::close(fd);
        if (named)
            ::unlink(temporary.constData());
        return {result, FileLook(), error ? systemWords(error) : QString()};
    }
};

// Beside the file: a rename within one folder is atomic.
Replaced openFolder(Staged &staged)
{
    const QByteArray folder = folderOf(staged.path);
    staged.dir = retried([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (staged.dir < 0)
        return {Replacement::NotMade, FileLook(), systemWords(errno)};
    // A folder that takes new names but lets none go (chattr +a or +i) would
    // keep the new file's name once it refuses the swap.
    int flags = 0;
    if (::ioctl(staged.dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL))) {
        ::close(staged.dir);
        return {Replacement::NotRenamed, FileLook(), systemWords(EPERM)};
    }
    return {};
}

// The new file made in the folder, unnamed where the file system allows, so that
// a Save killed on its way leaves nothing; with old's owner and permissions, and
// content written and on disk.
Replaced writeNewFile(Staged &staged, const struct stat &old, const QByteArray &content)
{
    const QByteArray folder = folderOf(staged.path);
    staged.fd = newFileIn(folder, staged.temporary, staged.named);
    if (staged.fd < 0) {
        const int error = errno;
        ::close(staged.dir);
        const bool refused = error == EACCES || error == EPERM || error == EROFS;
        return {refused ? Replacement::FolderNotWritable : Replacement::NotMade, FileLook(), systemWords(error)};
    }
    if (staged.named)
        removeStaleTemporaries(folder);
    // The owner too, where the system lets us, else at least the group: a file in a
    // shared folder stays writable for those it was writable for. A file system
    // without owners or permissions (FAT) keeps neither, and needs neither.
    if (::fchown(staged.fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(staged.fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(staged.fd, old.st_mode & 07777) != 0 && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
        return staged.fail(Replacement::NotWritten, errno);
    if (!writeAll(staged.fd, content) || ::fsync(staged.fd) != 0)
        return staged.fail(Replacement::NotWritten, errno);
    return {};
}

// The new file under its temporary name, and target still the file expected at
// the last look, taken as late as can be; seam runs on either side of that look,
// and what it throws goes on once the new file is gone.
Replaced lastLook(Staged &staged, const QString &target, const FileLook &expected,
                  const std::function<void(bool looked)> &seam)
{
    const auto atSeam = [&](bool looked) {
        if (!seam)
            return;
        try {
            seam(looked);
        } catch (...) {
            staged.fail(Replacement::NotWritten, 0);
            throw;
        }
    };
    atSeam(false);
    if (!staged.named) {
        if (!claim(staged.temporary) || !nameFile(staged.fd, staged.temporary))
            return staged.fail(Replacement::NotMade, errno);
        staged.named = true;
    }
    if (::fstat(staged.fd, &staged.ours) != 0)
        return staged.fail(Replacement::NotMade, errno);
    if (LookAt(target) != expected)
        return staged.fail(Replacement::Changed, 0);
    atSeam(true);
    return {};
}

// keep's answer for replaced, where there is a keep; what it throws goes on once
// undo has run.
template<typename Undo>
bool keeps(const std::function<bool(const QString &replaced)> &keep, const QString &replaced, Undo undo)
{
    if (!keep)
        return true;
    try {
        return keep(replaced);
    } catch (...) {
        undo();
        throw;
    }
}

// Swapped in, the old file under the temporary name: back where it was.
Replaced swapBack(Staged &staged, Replacement result)
{
    struct stat st;
    if (exchange(staged.temporary, staged.path) && ::lstat(staged.temporary.constData(), &st) == 0
        && sameFile(st, staged.ours))
        return staged.fail(result, 0);
    // Another save landed on our new file meanwhile, which it replaced: what now
    // bears the temporary name is no file of ours to remove.
    staged.named = false;
    return staged.fail(result, 0);
}

// Where the system has swapped the two names at once. The old file now has the
// temporary name: had another program saved since the look, the file swapped
// out is not the one read, and it goes back.
Replaced swappedIn(Staged &staged, const FileLook &expected, const std::function<bool(const QString &replaced)> &keep)
{
    struct stat st;
    if (::lstat(staged.temporary.constData(), &st) != 0 || !sameFileAsSeen(st, expected))
        return swapBack(staged, Replacement::Changed);
    if (!keeps(keep, QFile::decodeName(staged.temporary), [&] { swapBack(staged, Replacement::Stopped); }))
        return swapBack(staged, Replacement::Stopped);
    ::unlink(staged.temporary.constData());
    staged.named = false;
    return {};
}

// No swap here (FAT, some network file systems): keep looks at target itself,
// and a save by another program from here to the rename is lost.
Replaced renameOver(Staged &staged, const QString &target, const std::function<bool(const QString &replaced)> &keep)
{
    if (!keeps(keep, target, [&] { staged.fail(Replacement::Stopped, 0); }))
        return staged.fail(Replacement::Stopped, 0);
    if (::rename(staged.temporary.constData(), staged.path.constData()) != 0)
        return staged.fail(Replacement::NotRenamed, errno);
    return {};
}

} // namespace

Replaced ReplaceWhole(const QString &target, const QByteArray &content, const FileLook &expected,
                      const ReplaceHooks &hooks)
{
    Staged staged;
    staged.path = QFile::encodeName(target);
    struct stat old;
    if (::stat(staged.path.constData(), &old) != 0) {
        const int error = errno;
        return {error == ENOENT ? Replacement::Changed : Replacement::NotMade, FileLook(), systemWords(error)};
    }
    staged.temporary = temporaryName(target);
    Replaced step = openFolder(staged);
    if (step.result == Replacement::Done)
        step = writeNewFile(staged, old, content);
    if (step.result == Replacement::Done)
        step = lastLook(staged, target, expected, hooks.seam);
    if (step.result != Replacement::Done)
        return step;
    if (exchange(staged.temporary, staged.path))
        step = swappedIn(staged, expected, hooks.keep);
    else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        step = renameOver(staged, target, hooks.keep);
    else
        return staged.fail(Replacement::NotRenamed, errno);
    if (step.result != Replacement::Done)
        return step;
    // After the swap, which changes the file's own times too.
    struct stat st;
    step.made = ::fstat(staged.fd, &st) == 0 ? lookOf(st) : FileLook();
    ::close(staged.fd);
    // The swap itself lasts once the folder is on disk.
    ::fsync(staged.dir);
    ::close(staged.dir);
    return step;
}

QString FittedName(const QString &name, int room)
{
    // NAME_MAX bytes, in the names' own encoding.
    constexpr qsizetype longest = NAME_MAX;
    QString fitted = name;
    while (!fitted.isEmpty() && QFile::encodeName(fitted).size() + room > longest) {
        fitted.chop(1);
        if (!fitted.isEmpty() && fitted.back().isHighSurrogate())
            fitted.chop(1);
    }
    return fitted;
}

bool MakeOwnFolder(const QString &folder, QString &why)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st;
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        why = QStringLiteral("the folder cannot be made");
        return false;
    }
    const QByteArray parent = folderOf(path);
    if (!QDir().mkpath(QFile::decodeName(parent))) {
        why = QStringLiteral("the folder cannot be made");
        return false;
    }
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return true;
    why = systemWords(errno);
    return false;
}

NewFile WriteNewFile(const QString &name, const QByteArray &content, QString &why)
{
    const QByteArray path = QFile::encodeName(name);
    const QByteArray temporary = temporaryName(name);
    bool named = false;
    const int fd = newFileIn(folderOf(path), temporary, named);
    if (fd < 0) {
        why = systemWords(errno);
        return NewFile::Failed;
    }
    const auto fail = [&](NewFile result, int error) {
        ::close(fd);
        if (named)
            ::unlink(temporary.constData());
        why = systemWords(error);
        return result;
    };
    if (!writeAll(fd, content) || ::fsync(fd) != 0)
        return fail(NewFile::Failed, errno);
    // link() never replaces a name, as rename() would.
    const bool done = named ? retried([&] { return ::link(temporary.constData(), path.constData()); }) == 0
                            : nameFile(fd, path);
    if (!done)
        return fail(errno == EEXIST ? NewFile::Exists : NewFile::Failed, errno);
    ::close(fd);
    if (named)
        ::unlink(temporary.constData());
    return NewFile::Done;
}

Linking LinkFile(const QString &existing, const QString &link, QString &why)
{
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0)
        return Linking::Done;
    // EPERM: a file system without hard links (FAT, say).
    if (errno == EXDEV || errno == EPERM || errno == EMLINK)
        return Linking::Elsewhere;
    if (errno == EEXIST)
        return Linking::Exists;
    why = systemWords(errno);
    return Linking::Failed;
}
