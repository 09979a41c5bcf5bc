#include "Functions.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#  include <io.h>
#  include <share.h>
#  include <sys/stat.h>
#  include <fcntl.h>
#else
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

EStreamError::EStreamError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString EStreamError::message() const
{
    return QString::fromUtf8(what());
}

EFOpenError::EFOpenError(const QString &fileName)
    : EStreamError(QStringLiteral("Cannot open file %1").arg(fileName))
{
}

namespace {

// A save state opened for one transfer, held by nobody else meanwhile.
// Opening never creates or truncates, and anything but a regular file is refused
// before a byte moves: a FIFO would otherwise block the window forever. The
// destructor closes on every path; a write checks the close itself.
class ExclusiveFile
{
public:
    enum Mode { ForReading, ForWriting };

    ExclusiveFile(const QString &fileName, Mode mode)
    {
#ifdef Q_OS_WIN
        const int access = (mode == ForReading ? _O_RDONLY : _O_WRONLY) | _O_BINARY | _O_NOINHERIT;
        if (_wsopen_s(&m_fd, reinterpret_cast<const wchar_t *>(fileName.utf16()), access,
                      _SH_DENYRW, 0) != 0)
            throw EFOpenError(fileName);
        struct _stat64 st;
        if (_fstat64(m_fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
            _close(m_fd);
            throw EFOpenError(fileName);
        }
#else
        const QByteArray path = QFile::encodeName(fileName);
        struct stat st;
        // Opening a device can act on it (a watchdog, a tape): look before opening.
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            throw EFOpenError(fileName);
        const int access = (mode == ForReading ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        do
            m_fd = ::open(path.constData(), access);
        while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0)
            throw EFOpenError(fileName);
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || !lock(mode)) {
            ::close(m_fd);
            throw EFOpenError(fileName);
        }
#endif
        m_size = static_cast<qint64>(st.st_size);
    }

    ~ExclusiveFile()
    {
        if (m_fd >= 0)
            close();
    }

    // False when the system reports an error at the close: on network file
    // systems a write may fail only then.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
#ifdef Q_OS_WIN
        return _close(fd) == 0;
#else
        return ::close(fd) == 0; // also drops the lock
#endif
    }

    ExclusiveFile(const ExclusiveFile &) = delete;
    ExclusiveFile &operator=(const ExclusiveFile &) = delete;

    qint64 size() const { return m_size; }

    // -1 on error, else the number of bytes moved (0 or 1).
    long long readByte(qint64 offset, unsigned char *byte)
    {
#ifdef Q_OS_WIN
        if (_lseeki64(m_fd, offset, SEEK_SET) < 0)
            return -1;
        return _read(m_fd, byte, 1);
#else
        ssize_t n;
        do
            n = ::pread(m_fd, byte, 1, static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        return n;
#endif
    }

    long long writeByte(qint64 offset, unsigned char byte)
    {
#ifdef Q_OS_WIN
        if (_lseeki64(m_fd, offset, SEEK_SET) < 0)
            return -1;
        return _write(m_fd, &byte, 1);
#else
        ssize_t n;
        do
            n = ::pwrite(m_fd, &byte, 1, static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        return n;
#endif
    }

private:
#ifndef Q_OS_WIN
    bool lock(Mode mode)
    {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // NFS emulates flock with POSIX locks, where an exclusive lock needs a
        // handle open for writing; a reader then settles for a shared one, which
        // still keeps out every writer.
        return mode == ForReading && errno == EBADF && ::flock(m_fd, LOCK_SH | LOCK_NB) == 0;
    }
#endif

    int m_fd = -1;
    qint64 m_size = 0;
};

QString tooShort(const char *verb, qint64 offset, const QString &fileName)
{
    return QStringLiteral("Cannot %1 byte %2 of file %3: the file is too short")
        .arg(QLatin1String(verb))
        .arg(offset)
        .arg(fileName);
}

} // namespace

int ReadByteAt(qint64 Offset, const QString &FileName)
{
    ExclusiveFile file(FileName, ExclusiveFile::ForReading);
    unsigned char byte = 0;
    const long long n = file.readByte(Offset, &byte);
    if (n < 0)
        throw EReadError(QStringLiteral("Stream read error"));
    // Past the end there is no byte to show; inventing one would display a status
    // the file does not hold.
    if (n == 0)
        throw EReadError(tooShort("read", Offset, FileName));
    return byte;
}

void WriteByteAt(qint64 Offset, const QString &FileName, int Value)
{
    // A list with no selection hands over -1: storing nothing keeps the byte that
    // the editor could not show.
    if (Value < 0 || Value > 255)
        return;
    ExclusiveFile file(FileName, ExclusiveFile::ForWriting);
    // Writing past the end would lengthen the save state with a gap of zeros.
    if (Offset < 0 || Offset >= file.size())
        throw EWriteError(tooShort("write", Offset, FileName));
    if (file.writeByte(Offset, static_cast<unsigned char>(Value)) != 1 || !file.close())
        throw EWriteError(QStringLiteral("Stream write error"));
}
