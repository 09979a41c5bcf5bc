#include "ExclusiveFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

FileIdentity identityOf(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The folder of this process's handles under /proc, looked up once; it holds no
// save state. Through a handle's entry there, open() reopens the file found, even
// if its name leads somewhere else by now. Without /proc every file is refused
// rather than opened unchecked.
int handleEntries()
{
    static const int entries = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return entries;
}

bool lock(int fd, ExclusiveFile::Mode mode)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // NFS emulates flock with POSIX locks, where an exclusive lock needs a handle
    // open for writing; a reader then settles for a shared one, which still keeps
    // out every writer.
    return mode == ExclusiveFile::ForReading && errno == EBADF && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
}

} // namespace

ExclusiveFile::~ExclusiveFile()
{
    release();
}

void ExclusiveFile::release()
{
    // Both handles in one call when they are neighbours, as they mostly are: the
    // range then holds nothing else, and a read costs one system call less. A
    // write closes on its own in close(), which must see the close's error.
    if (m_found >= 0 && m_fd >= 0 && (m_fd == m_found + 1 || m_found == m_fd + 1)) {
        const unsigned first = static_cast<unsigned>(qMin(m_fd, m_found));
        if (::close_range(first, first + 1, 0) == 0)
            m_fd = m_found = -1;
    }
    for (int *fd : {&m_fd, &m_found}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool ExclusiveFile::find(const QString &fileName)
{
    release();
    // A handle on the name alone moves no data, so even a device or a FIFO cannot
    // act on being found.
    const QByteArray path = QFile::encodeName(fileName);
    handleEntries(); // first, so that the two handles of a routine are neighbours
    m_found = retried([&] { return ::open(path.constData(), O_PATH | O_CLOEXEC); });
    struct stat st;
    if (m_found < 0 || ::fstat(m_found, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    m_identity = identityOf(st);
    return true;
}

bool ExclusiveFile::open(Mode mode)
{
    char entry[16];
    std::snprintf(entry, sizeof entry, "%d", m_found);
    const int access = (mode == ForReading ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY;
    m_fd = retried([&] { return ::openat(handleEntries(), entry, access); });
    if (m_fd < 0 || !lock(m_fd, mode))
        return false;
    // A write must not lengthen the file: its length counts once the lock is ours.
    struct stat st;
    if (mode == ForWriting && ::fstat(m_fd, &st) != 0)
        return false;
    m_size = mode == ForWriting ? static_cast<qint64>(st.st_size) : 0;
    return true;
}

long long ExclusiveFile::readByte(qint64 offset, unsigned char *byte)
{
    return retried([&] { return ::pread(m_fd, byte, 1, static_cast<off_t>(offset)); });
}

long long ExclusiveFile::writeByte(qint64 offset, unsigned char byte)
{
    return retried([&] { return ::pwrite(m_fd, &byte, 1, static_cast<off_t>(offset)); });
}

bool ExclusiveFile::close()
{
    if (m_found >= 0)
        ::close(m_found);
    m_found = -1;
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0; // also lets go of the lock
}
