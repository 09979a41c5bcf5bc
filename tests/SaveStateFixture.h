#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A made-up save state in a temporary folder: every byte differs from its
// neighbours, so a byte written to the wrong place shows in a whole-file compare.
class SaveStateFixture
{
public:
    explicit SaveStateFixture(qint64 size = 16 * 1024,
                              const QString &name = QStringLiteral("Super Mario Bros 3.ss0"))
        : m_path(m_dir.filePath(name))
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
