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

#ifdef O_PATH
// The folder of this process's handles under /proc, looked up once; it holds no
// save state. Through a handle's entry there, open() reopens the file found, even
// if its name leads somewhere else by now.
int handleEntries()
{
    static const int entries = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return entries;
}
#endif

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
#ifdef __linux__
    // Both handles in one call when they are neighbours, as they mostly are: the
    // range then holds nothing else, and a read costs one system call less. A
    // write closes on its own in close(), which must see the close's error.
    if (m_found >= 0 && m_fd >= 0 && (m_fd == m_found + 1 || m_found == m_fd + 1)) {
        const unsigned first = static_cast<unsigned>(qMin(m_fd, m_found));
        if (::close_range(first, first + 1, 0) == 0)
            m_fd = m_found = -1;
    }
#endif
    for (int *fd : {&m_fd, &m_found}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

#ifdef O_PATH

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
    // Taken before the lock, which keeps out only other lockers (another copy of
    // this editor), and they never change a length.
    m_size = static_cast<qint64>(st.st_size);
    return true;
}

bool ExclusiveFile::open(Mode mode)
{
    char entry[16];
    std::snprintf(entry, sizeof entry, "%d", m_found);
    const int access = (mode == ForReading ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY;
    m_fd = retried([&] { return ::openat(handleEntries(), entry, access); });
    return m_fd >= 0 && lock(m_fd, mode);
}

#else // no O_PATH: look first, then check that the file opened is the one looked at

bool ExclusiveFile::find(const QString &fileName)
{
    release();
    m_path = QFile::encodeName(fileName);
    struct stat st;
    if (::stat(m_path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    m_identity = identityOf(st);
    m_size = static_cast<qint64>(st.st_size);
    return true;
}

bool ExclusiveFile::open(Mode mode)
{
    const int access = (mode == ForReading ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    m_fd = retried([&] { return ::open(m_path.constData(), access); });
    struct stat st;
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && identityOf(st) == m_identity
        && lock(m_fd, mode);
}

#endif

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
