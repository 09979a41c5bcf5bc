// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "Functions.h"
#include "PassFile.h"
#include "Hooks.h"
#include "StatusFields.h"

#include <optional>

#ifdef Q_OS_WIN
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

// What other programs do to a file, as Linux lets them; the Windows build's own
// are in tests/windows.
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// A made-up save state in a temporary folder, made in folder if given: every
// byte differs from its neighbours, so a byte written to the wrong place shows in
// a whole-file compare.
class SaveStateFixture
{
public:
    explicit SaveStateFixture(qint64 size = 16 * 1024,
                              const QString &name = QStringLiteral("Super Mario Bros 3.ss0"),
                              const QString &folder = QString())
        : m_dir(folder.isEmpty() ? QString() : folder + QStringLiteral("/quillborne-XXXXXX"))
        , m_path(m_dir.filePath(name))
    {
        QByteArray content(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 31 + 7) % 251);
        write(content);
    }

    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

    QByteArray bytes() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    void write(const QByteArray &content) const
    {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }

    void setByte(qint64 offset, int value) const
    {
        QByteArray content = bytes();
        content[offset] = static_cast<char>(value);
        write(content);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The example save state: every field holds a value the editor can show. Returns
// the file's bytes.
inline QByteArray exampleState(SaveStateFixture &file)
{
    QByteArray bytes = file.bytes();
    bytes[1875] = 5;   // lives
    bytes[1891] = 3;   // Racoon Suit
    bytes[14068] = 42; // coins
    bytes[14062] = 1;
    bytes[14063] = 0;
    bytes[14064] = 3;
    for (int i = 0; i < 28; ++i)
        bytes[14034 + i] = static_cast<char>(i % 14);
    file.write(bytes);
    return bytes;
}

#ifdef Q_OS_UNIX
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

// Puts a FIFO where path was; the old file stays reachable as kept.
inline void replaceWithFifo(const QString &path, const QString &kept)
{
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0);
    const QByteArray fifo = QFile::encodeName(path + QStringLiteral(".fifo"));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    QVERIFY(::rename(fifo.constData(), QFile::encodeName(path).constData()) == 0);
}

#endif // Q_OS_UNIX

// Moves from over to, replacing the file there, as saving programs do.
inline bool renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                         MOVEFILE_REPLACE_EXISTING);
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// A second name for the file at path.
inline bool hardLink(const QString &path, const QString &link)
{
#ifdef Q_OS_WIN
    return ::CreateHardLinkW(reinterpret_cast<const wchar_t *>(link.utf16()), reinterpret_cast<const wchar_t *>(path.utf16()),
                             nullptr);
#else
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0;
#endif
}

// Saves newContent the way a program that writes a new file and renames it over
// the old one does, keeping nothing of the old one.
inline void saveThroughNewFile(const QString &path, const QByteArray &newContent)
{
    const QString fresh = path + QStringLiteral(".new");
    QFile file(fresh);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(newContent), newContent.size());
    file.close();
    QVERIFY(renameOver(fresh, path));
}

// Puts another file where path was, the way a program that saves through a new
// file renamed over the old one does. The old file stays reachable as kept.
inline void replaceFile(const QString &path, const QString &kept, const QByteArray &newContent)
{
    QVERIFY(hardLink(path, kept));
    saveThroughNewFile(path, newContent);
}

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

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The status field the map calls name: "Lives", "Item 3".
inline const Status::Field &fieldNamed(const QString &name)
{
    for (const Status::Field &f : Status::fields()) {
        if (f.name == name)
            return f;
    }
    qFatal("no field %s", qPrintable(name));
}

// Everything a folder holds, hidden and system files too: a replace leaves no
// file of its own behind.
inline QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A Save stopped half-way says what it had written and which copy holds the state
// as it was: message is first, a full stop, then that on a line of its own (or
// after a space, on the command line). The copy's content, or a failure.
inline QByteArray copyNamedAfter(const QString &message, const QString &first, const QString &written,
                                 QChar lineBreak = QLatin1Char('\n'))
{
    const QString head = first + QLatin1Char('.') + lineBreak
        + QStringLiteral("%1 had already been written; the copy ").arg(written);
    const QString tail = QStringLiteral(" holds the save state as it was.");
    if (!message.startsWith(head) || !message.endsWith(tail))
        return "not so worded: " + message.toUtf8();
    return readAll(message.mid(head.size(), message.size() - head.size() - tail.size()));
}

// Installs a transfer hook for one test.
class TransferSeam : public HookGuard<TransferHook>
{
public:
    explicit TransferSeam(TransferHook hook)
        : HookGuard(&SetTransferHook, std::move(hook))
    {
    }
};
