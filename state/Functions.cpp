#include "Functions.h"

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

TransferHook transferHook;

// "Cannot write byte 14068 of file F: the file is too short"
[[noreturn]] void fail(Transfer transfer, qint64 offset, const QString &fileName, const char *why)
{
    const QString message = QStringLiteral("Cannot %1 byte %2 of file %3: %4")
                                .arg(QLatin1String(transfer == Transfer::Read ? "read" : "write"))
                                .arg(offset)
                                .arg(fileName, QLatin1String(why));
    if (transfer == Transfer::Read)
        throw EReadError(message);
    throw EWriteError(message);
}

} // namespace

void SetTransferHook(TransferHook hook)
{
    transferHook = std::move(hook);
}

PassFile::PassFile(const QString &fileName)
    : m_fileName(fileName)
{
}

void PassFile::open(ExclusiveFile &file, Transfer transfer, qint64 offset)
{
    if (!file.find(m_fileName))
        throw EFOpenError(m_fileName);
    if (!m_identity)
        m_identity = file.identity();
    else if (*m_identity != file.identity())
        fail(transfer, offset, m_fileName, "another file has taken its place");
    if (transferHook)
        transferHook(transfer, offset);
    if (!file.open(transfer == Transfer::Read ? ExclusiveFile::ForReading : ExclusiveFile::ForWriting))
        throw EFOpenError(m_fileName);
}

int PassFile::readByteAt(qint64 offset)
{
    ExclusiveFile file;
    open(file, Transfer::Read, offset);
    unsigned char byte = 0;
    const long long n = file.readByte(offset, &byte);
    if (n < 0)
        throw EReadError(QStringLiteral("Stream read error"));
    // Past the end there is no byte to show; inventing one would display a status
    // the file does not hold.
    if (n == 0)
        fail(Transfer::Read, offset, m_fileName, "the file is too short");
    return byte;
}

void PassFile::writeByteAt(qint64 offset, int value)
{
    // A list with no selection hands over -1: storing nothing keeps the byte that
    // the editor could not show.
    if (!IsByte(value))
        return;
    ExclusiveFile file;
    open(file, Transfer::Write, offset);
    // Writing past the end would lengthen the save state with a gap of zeros.
    if (offset < 0 || offset >= file.size())
        fail(Transfer::Write, offset, m_fileName, "the file is too short");
    if (file.writeByte(offset, static_cast<unsigned char>(value)) != 1 || !file.close())
        throw EWriteError(QStringLiteral("Stream write error"));
}

void PassFile::checkWritable(const std::vector<qint64> &offsets)
{
    if (offsets.empty())
        return;
    ExclusiveFile file;
    open(file, Transfer::Check, offsets.front());
    for (const qint64 offset : offsets) {
        if (offset < 0 || offset >= file.size())
            fail(Transfer::Write, offset, m_fileName, "the file is too short");
    }
}

int ReadByteAt(qint64 Offset, const QString &FileName)
{
    return PassFile(FileName).readByteAt(Offset);
}

void WriteByteAt(qint64 Offset, const QString &FileName, int Value)
{
    PassFile(FileName).writeByteAt(Offset, Value);
}
