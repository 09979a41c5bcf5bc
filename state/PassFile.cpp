// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassFile.h"

#include "StatusFields.h"
#include "system/ExclusiveFile.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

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

bool inside(qint64 offset, const ExclusiveFile &file)
{
    return offset >= 0 && offset < file.size();
}

QString sentence(const QString &text)
{
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// The line after "Cannot open file F.": why, in the words of someone who uses
// files rather than system calls.
QString reasonFor(const ExclusiveFile &file, Transfer transfer)
{
    using Refusal = ExclusiveFile::Refusal;
    switch (file.refusal()) {
    case Refusal::Missing:
        return QStringLiteral("There is no such file.");
    case Refusal::DanglingLink:
        return QStringLiteral("It is a symbolic link to a file that does not exist.");
    case Refusal::NoPermission:
        return transfer == Transfer::Read ? QStringLiteral("You have no permission to read it.")
                                          : QStringLiteral("You have no permission to write to it.");
    case Refusal::FolderNoPermission:
        return QStringLiteral("You have no permission to open a folder on its path.");
    case Refusal::Held:
        return QStringLiteral("Another program holds it or has locked it.");
    case Refusal::Folder:
        return QStringLiteral("It is a folder, not a file.");
    case Refusal::Device:
        return QStringLiteral("It is a device, not a file.");
    case Refusal::Fifo:
        return QStringLiteral("It is a named pipe (FIFO), not a file.");
    case Refusal::Socket:
        return QStringLiteral("It is a socket, not a file.");
    case Refusal::ReadOnlyFileSystem:
        return QStringLiteral("It is on a read-only file system.");
    case Refusal::NoHandleFolder:
        return QStringLiteral("/proc/self/fd is not available.");
    case Refusal::None:
    case Refusal::Other:
        break;
    }
    return file.systemError().isEmpty() ? QStringLiteral("The system gives no reason.")
                                        : sentence(file.systemError());
}

// "Stream write error", and on a line of its own which file and why.
[[noreturn]] void streamError(Transfer transfer, const QString &fileName, const QString &why)
{
    const bool reading = transfer == Transfer::Read;
    const QString message = QStringLiteral("Stream %1 error\nwhile %2 %3: %4")
                                .arg(QLatin1String(reading ? "read" : "write"),
                                     QLatin1String(reading ? "reading" : "writing"), fileName,
                                     why.isEmpty() ? QStringLiteral("the system gives no reason") : why);
    if (reading)
        throw EReadError(message);
    throw EWriteError(message);
}

} // namespace

void SetTransferHook(TransferHook hook)
{
    transferHook = std::move(hook);
}

EWriteError ChangedSinceRead(const QString &fileName)
{
    return EWriteError(QStringLiteral("Cannot write file %1: another program has changed it since it was read").arg(fileName));
}

PassFile::PassFile(const QString &fileName)
    : m_fileName(fileName)
{
}

PassFile::~PassFile() = default;

std::unique_ptr<ExclusiveFile> PassFile::open(Transfer transfer, qint64 offset)
{
    auto file = std::make_unique<ExclusiveFile>();
    if (!file->find(m_fileName))
        throw EFOpenError(m_fileName, reasonFor(*file, transfer));
    if (transferHook)
        transferHook(transfer, offset);
    const ExclusiveFile::Mode mode = transfer == Transfer::Read ? ExclusiveFile::ForReading
        : transfer == Transfer::Write                           ? ExclusiveFile::ForWriting
                                                                : ExclusiveFile::ForChecking; // reads and writes
    if (!file->open(mode))
        throw EFOpenError(m_fileName, reasonFor(*file, transfer));
    // The anchor keeps the first file alive, so no other file can carry its identity,
    // and holds the pass's lock, made exclusive by the first transfer that writes.
    if (m_anchor && m_anchor->identity() != file->identity())
        fail(transfer, offset, m_fileName, "another file has taken its place");
    ExclusiveFile &anchor = m_anchor ? *m_anchor : *file;
    if (!anchor.holdOn(mode))
        throw EFOpenError(m_fileName, reasonFor(anchor, transfer));
    return file;
}

void PassFile::done(std::unique_ptr<ExclusiveFile> file)
{
    if (!m_anchor)
        m_anchor = std::move(file);
}

PassFile::Open::Open(PassFile &pass, ExclusiveFile &file)
    : m_pass(pass)
    , m_file(file)
{
}

FileLook PassFile::Open::look() const
{
    return m_file.look();
}

void PassFile::transfer(Transfer transfer, qint64 offset, const std::function<void(Open &file)> &work)
{
    std::unique_ptr<ExclusiveFile> file = open(transfer, offset);
    Open held(*this, *file);
    work(held);
    // A write may fail only at the close; a read loses nothing there.
    if (!file->close() && transfer == Transfer::Patch)
        streamError(transfer, m_fileName, file->systemError());
    done(std::move(file));
}

int PassFile::Open::byteAt(qint64 offset)
{
    unsigned char byte = 0;
    const long long n = m_file.read(offset, &byte, 1);
    if (n < 0)
        streamError(Transfer::Read, m_pass.m_fileName, m_file.systemError());
    // Past the end there is no byte to show; inventing one would display a status
    // the file does not hold.
    if (n == 0)
        fail(Transfer::Read, offset, m_pass.m_fileName, "the file is too short");
    return byte;
}

QByteArray PassFile::Open::bytes(qint64 count)
{
    QByteArray content(count, Qt::Uninitialized);
    qint64 got = 0;
    while (got < count) {
        const qint64 asked = count - got;
        const long long n = m_file.read(got, reinterpret_cast<unsigned char *>(content.data()) + got, asked);
        if (n < 0)
            streamError(Transfer::Read, m_pass.m_fileName, m_file.systemError());
        got += n;
        // A regular file gives less than asked only where it ends: no read more
        // to find the end.
        if (n < asked)
            break;
    }
    content.truncate(got);
    return content;
}

std::vector<int> PassFile::Open::bytesAt(const std::vector<qint64> &offsets)
{
    std::vector<int> found;
    for (const qint64 offset : offsets) {
        if (!inside(offset, m_file))
            fail(Transfer::Write, offset, m_pass.m_fileName, "the file is too short");
    }
    // One read of the span they lie in, rather than a system call for each.
    const auto [first, last] = std::minmax_element(offsets.begin(), offsets.end());
    std::vector<unsigned char> span(static_cast<std::size_t>(*last - *first + 1));
    for (std::size_t got = 0; got < span.size();) {
        const long long n = m_file.read(*first + static_cast<qint64>(got), span.data() + got,
                                        static_cast<long long>(span.size() - got));
        // A file shorter than when it was opened has been cut by a program that
        // ignores locks.
        if (n <= 0)
            streamError(Transfer::Read, m_pass.m_fileName,
                        n < 0 ? m_file.systemError() : QStringLiteral("it has become shorter"));
        got += static_cast<std::size_t>(n);
    }
    for (const qint64 offset : offsets)
        found.push_back(span[static_cast<std::size_t>(offset - *first)]);
    return found;
}

void PassFile::Open::writeByte(qint64 offset, int value)
{
    if (!inside(offset, m_file))
        fail(Transfer::Write, offset, m_pass.m_fileName, "the file is too short");
    if (m_file.writeByte(offset, static_cast<unsigned char>(value)) != 1)
        streamError(Transfer::Write, m_pass.m_fileName, m_file.systemError());
}

int PassFile::readByteAt(qint64 offset)
{
    int byte = 0;
    transfer(Transfer::Read, offset, [&](Open &file) { byte = file.byteAt(offset); });
    return byte;
}

void PassFile::writeByteAt(qint64 offset, int value)
{
    // A list with no selection hands over -1: storing nothing keeps the byte that
    // the editor could not show.
    if (!IsByte(value))
        return;
    std::unique_ptr<ExclusiveFile> file = open(Transfer::Write, offset);
    // Writing past the end would lengthen the save state with a gap of zeros.
    if (!inside(offset, *file))
        fail(Transfer::Write, offset, m_fileName, "the file is too short");
    if (file->writeByte(offset, static_cast<unsigned char>(value)) != 1 || !file->close())
        streamError(Transfer::Write, m_fileName, file->systemError());
    done(std::move(file));
}

std::vector<int> PassFile::checkWritable(const std::vector<qint64> &offsets)
{
    std::vector<int> found;
    if (offsets.empty())
        return found;
    transfer(Transfer::Check, offsets.front(), [&](Open &file) { found = file.bytesAt(offsets); });
    return found;
}

FileLook PassFile::replace(const QByteArray &content, const FileLook &read,
                           const std::function<bool(const QString &replaced)> &keep)
{
    // The file a link leads to, in its own folder; an empty name, for a link that
    // leads nowhere, is refused below as a file that has gone.
    const QString target = QFileInfo(m_fileName).canonicalFilePath();
    const auto seam = [](bool looked) {
        if (transferHook)
            transferHook(looked ? Transfer::Swap : Transfer::Replace, 0);
    };
    // The system's side throws nothing of its own: what keep throws waits out the
    // clean-up there.
    std::exception_ptr stopped;
    const auto kept = [&](const QString &replaced) {
        try {
            return !keep || keep(replaced);
        } catch (...) {
            stopped = std::current_exception();
            return false;
        }
    };
    const Replaced replaced
        = target.isEmpty() ? Replaced{Replacement::Changed, {}, {}} : ReplaceWhole(target, content, read, {seam, kept});
    const QString &why = replaced.why;
    const QString folder = QFileInfo(target).absolutePath();
    switch (replaced.result) {
    case Replacement::Done:
        return replaced.made;
    case Replacement::Changed:
        throw ChangedSinceRead(m_fileName);
    case Replacement::Stopped:
        if (stopped)
            std::rethrow_exception(stopped);
        throw ChangedSinceRead(m_fileName); // keep found another file than the one read
    case Replacement::FolderNotWritable:
        throw EWriteError(QStringLiteral("Cannot write file %1: the folder %2 is not writable, so the new file that "
                                         "would replace it cannot be made")
                              .arg(m_fileName, folder));
    case Replacement::NotMade:
        throw EWriteError(QStringLiteral("Cannot write file %1: the new file that would replace it cannot be made "
                                         "in the folder %2: %3")
                              .arg(m_fileName, folder, why));
    case Replacement::NotWritten:
        break;
    case Replacement::NotRenamed:
        throw EWriteError(
            QStringLiteral("Cannot write file %1: the new file could not take its place: %2").arg(m_fileName, why));
    }
    throw EWriteError(
        QStringLiteral("Cannot write file %1: the new file that would replace it could not be written: %2")
            .arg(m_fileName, why));
}
