// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Other programs and users beside the editor: those that hold, lock, guard or
// watch a file, as Linux lets them (the Windows build's holders are in
// tests/windows), and a file made read-only, on both systems.

#include <QFile>
#include <QString>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Keeps a file open with a lock, as another copy of the editor (exclusive) or a
// reader that only keeps writers out (shared) would.
class LockHolder
{
public:
    enum Kind { Exclusive = LOCK_EX, Shared = LOCK_SH };

    explicit LockHolder(const QString &path, Kind kind = Exclusive)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        m_holds = m_fd >= 0 && ::flock(m_fd, kind) == 0;
    }
    ~LockHolder() { ::close(m_fd); }
    bool holds() const { return m_holds; }

private:
    int m_fd;
    bool m_holds;
};

// Another process that keeps a file open until this object ends, as the emulator
// or any other reader may; with a record lock on the whole file when asked.
class OtherProcessHolding
{
public:
    ~OtherProcessHolding()
    {
        ::close(m_release); // the child ends, and its handle and lock with it
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    OtherProcessHolding(const OtherProcessHolding &) = delete;
    OtherProcessHolding &operator=(const OtherProcessHolding &) = delete;
    // The file is open there, and locked if asked.
    bool holds() const { return m_holds; }

protected:
    // command: F_SETLK or F_OFD_SETLK with a lock of type, or -1 for none.
    OtherProcessHolding(const QString &path, int access, int command, short type)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // The test has threads: only calls that are safe after fork() from here.
            ::close(release[1]);
            const int fd = ::open(name.constData(), access);
            struct flock whole = {};
            whole.l_type = type;
            whole.l_whence = SEEK_SET;
            const char held = fd >= 0 && (command < 0 || ::fcntl(fd, command, &whole) == 0);
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            char end;
            while (::read(release[0], &end, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char held = 0;
        m_holds = m_child > 0 && ::read(ready[0], &held, 1) == 1 && held;
        ::close(ready[0]);
        m_release = release[1];
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holds = false;
};

// Another process holding a record lock on the whole file, as a program that locks
// with lockf or fcntl (Posix) or with an open file description lock (Ofd) does: a
// writer's lock, which keeps everyone else out, or a reader's, which keeps out
// writers only.
class RecordLockHolder : public OtherProcessHolding
{
public:
    enum Kind { Posix, Ofd };
    enum Lock { Write = F_WRLCK, Read = F_RDLCK };

    RecordLockHolder(const QString &path, Kind kind, Lock lock = Write)
        : OtherProcessHolding(path, lock == Read ? O_RDONLY : O_RDWR, kind == Posix ? F_SETLK : F_OFD_SETLK,
                              static_cast<short>(lock))
    {
    }
};

// Another process that merely has the file open, with no lock.
class OpenElsewhere : public OtherProcessHolding
{
public:
    explicit OpenElsewhere(const QString &path)
        : OtherProcessHolding(path, O_RDONLY, -1, F_UNLCK)
    {
    }
};

// Sets or clears the immutable attribute; false where the file system or the
// capabilities do not allow it.
inline bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Makes a file immutable for as long as it lives, where the system allows it.
class ImmutableFile
{
public:
    explicit ImmutableFile(const QString &path)
        : m_path(path)
        , m_set(setImmutable(path, true))
    {
    }
    ~ImmutableFile()
    {
        if (m_set)
            setImmutable(m_path, false);
    }
    bool isSet() const { return m_set; }

private:
    QString m_path;
    bool m_set;
};

// While it lives, the file system treats this thread as a user with no rights
// beyond those of everyone, not as root: root's own would open any file. Another
// user lacks them anyway.
class AsUserWithoutRights
{
public:
    AsUserWithoutRights()
    {
        if (::geteuid() != 0)
            return;
        ::setfsgid(Nobody);
        ::setfsuid(Nobody);
        m_switched = true;
    }
    ~AsUserWithoutRights()
    {
        if (m_switched) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // setfsuid() answers an impossible uid with the one in force.
    bool inForce() const { return !m_switched || static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == Nobody; }

    static constexpr uid_t Nobody = 65534;

private:
    bool m_switched = false;
};

// Counts the times anything opens a path for reading or writing. A look at it
// (stat, O_PATH) does not count.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }

    int opens() const
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        pollfd ready = {m_fd, POLLIN, 0};
        while (::poll(&ready, 1, 0) > 0) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (const char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                count += (event->mask & IN_OPEN) ? 1 : 0;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
};

#endif // Q_OS_UNIX

// Takes every write permission from a file. Root writes through any mode, so as
// root on Linux the file is made immutable as well, where the system allows it.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path)
        : m_modeSet(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup))
    {
#ifdef Q_OS_UNIX
        if (::geteuid() == 0)
            m_immutable.emplace(path);
#endif
    }
    bool modeSet() const { return m_modeSet; }
    // False where nothing can refuse this process a write. Windows' read-only
    // attribute binds every user.
    bool refusesWrites() const
    {
#ifdef Q_OS_UNIX
        return m_modeSet && (!m_immutable || m_immutable->isSet());
#else
        return m_modeSet;
#endif
    }

private:
    bool m_modeSet;
#ifdef Q_OS_UNIX
    std::optional<ImmutableFile> m_immutable;
#endif
};

// In a test function: ends the test as skipped where even a ReadOnlyFile cannot
// refuse this process a write.
#define QUILLBORNE_SKIP_UNLESS_READ_ONLY(readOnlyFile)                                         \
    do {                                                                                       \
        QVERIFY((readOnlyFile).modeSet());                                                     \
        if (!(readOnlyFile).refusesWrites())                                                   \
            QSKIP("Running as root where files cannot be made immutable: nothing here can "    \
                  "refuse root a write");                                                      \
    } while (false)
