// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLook.h"
#include "Functions.h"
#include "OtherPrograms.h"
#include "PassFile.h"
#include "SaveStateFixture.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// PosixLocked and OfdLocked: a writer's record lock; the ReadLocked ones a reader's.
enum class Target {
    Missing,
    DanglingLink,
    Directory,
    Fifo,
    Socket,
    Device,
    NoPermission,       // mode 000
    FolderNoPermission, // its folder's mode 000
    Locked,
    SharedLocked,
    PosixLocked,
    OfdLocked,
    PosixReadLocked,
    OfdReadLocked,
    // The file is made 14068 bytes long, so its last offset is 14067 and byte 14068, the one
    // failures() asks for, is the first past the end.
    ShortFile,
    SizeLimit,     // a limit on the size of files this process writes, below the offset
    UnmappedMemory // this process's memory, a regular file to the system, where nothing is mapped
};
// Chooses the routine a row calls and, in failures(), which exception types count as the right
// ones.
enum class Op { Read, Write };

#ifdef Q_OS_UNIX
// A file-size limit below which writes fail with EFBIG, the signal that would end
// the process ignored, as long as it lives.
class FileSizeLimit
{
public:
    // Lowers the limit for the whole process, so the test's own writes fall under it too. The
    // object should come to life after the fixture is written and go as soon as the tried call is
    // over.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit is set, so there is no moment in which a write
        // beyond the limit could end the process. std::signal returns the handler it replaces,
        // which the destructor puts back.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_saved;
        // The soft limit alone is lowered. The hard one stays as it was, and a process may raise
        // its soft limit again up to the hard one, so the destructor needs no special rights.
        limit.rlim_cur = bytes;
        // The result is kept, not thrown: the test asks isSet(), since without the limit the write
        // would simply succeed.
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse: the limit goes first, while its signal is still ignored,
    // and the old handler comes back last.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isSet() const { return m_set; }

private:
    struct rlimit m_saved;
    void (*m_handler)(int);
    bool m_set = false;
};

// Binding a Unix socket to a path makes an entry in the folder, and that entry stays after the
// descriptor is closed. Nothing listens on it; the test needs just a name that leads to a socket.
// Returns false if the path is too long or the system refuses.
bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, to keep one byte for the closing zero. With the 108 bytes Linux
    // has for sun_path, a name of 107 bytes fits and one of 108 does not.
    if (static_cast<size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    // The structure was filled with zeros above, so the copied name is already terminated.
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const struct sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

#endif

} // namespace

// Lets both enums travel through the test tables: QTest::addColumn and QFETCH carry their values
// as meta types.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Op)

class TestFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order declared and calls a slot ending in _data first, to
    // fill the table for the slot it is named after.
    void readsOneByte_data();
    void readsOneByte();
    void writesOneByteInPlace_data();
    void writesOneByteInPlace();
    void valueOutsideByteStoresNothing_data();
    void valueOutsideByteStoresNothing();
    void failures_data();
    void failures();
    void readOnlyFileRefusesWrite();
    void nameWithSpacesAndNonAsciiLetters();
    void passRefusesAnotherFileUnderItsName_data();
    void passRefusesAnotherFileUnderItsName();
    void fifoSwappedInBeforeTheOpenIsNeverOpened_data();
    void fifoSwappedInBeforeTheOpenIsNeverOpened();
    void checkWritable_data();
    void checkWritable();
    void writeMeasuresTheFileItOpened();
    void passHoldsItsFirstFile();
};

// The offsets include both ends of a 16 KiB state, 0 and 16383, where a position wrong by one
// would show.
void TestFunctions::readsOneByte_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("stored");
    QTest::newRow("first byte") << qint64(0) << 0x12;
    QTest::newRow("lives") << qint64(1875) << 5;
    QTest::newRow("last byte") << qint64(16383) << 99;
    QTest::newRow("0xFF is 255, not -1") << qint64(14068) << 0xFF;
}

// Plants a known byte, reads it back by its offset, then compares the whole file, as reading must
// not change anything.
void TestFunctions::readsOneByte()
{
    QFETCH(qint64, offset);
    QFETCH(int, stored);
    SaveStateFixture file;
    file.setByte(offset, stored);
    const QByteArray before = file.bytes();

    QCOMPARE(ReadByteAt(offset, file.path()), stored);
    QCOMPARE(file.bytes(), before);
}

// The values include both ends of a byte, 0 and 255, and the offsets both ends of the file.
void TestFunctions::writesOneByteInPlace_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("value");
    QTest::newRow("first byte, 0") << qint64(0) << 0;
    QTest::newRow("coins, 99") << qint64(14068) << 99;
    QTest::newRow("last byte, 255") << qint64(16383) << 255;
}

// The expected content is built in memory from the file as it was. Comparing all of it shows that
// the write neither touched a neighbouring byte nor changed the length.
void TestFunctions::writesOneByteInPlace()
{
    QFETCH(qint64, offset);
    QFETCH(int, value);
    SaveStateFixture file;
    QByteArray expected = file.bytes();
    // QByteArray holds char, so 255 is stored as the bit pattern 0xFF; ReadByteAt must give it
    // back as 255.
    expected[offset] = static_cast<char>(value);

    WriteByteAt(offset, file.path(), value);
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(ReadByteAt(offset, file.path()), value);
}

// Cut down to a byte these would become real values: -1 would be stored as 255, 256 as 0 and 1000
// as 232. Each must be dropped instead.
void TestFunctions::valueOutsideByteStoresNothing_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("-1, a list with no selection") << -1;
    QTest::newRow("256") << 256;
    QTest::newRow("1000") << 1000;
}

// No exception is expected: a value out of range makes WriteByteAt return quietly. An exception
// here would fail the test.
void TestFunctions::valueOutsideByteStoresNothing()
{
    QFETCH(int, value);
    SaveStateFixture file;
    const QByteArray before = file.bytes();
    WriteByteAt(1875, file.path(), value);
    QCOMPARE(file.bytes(), before);

    // The file is not even opened: a missing one raises nothing.
    WriteByteAt(1875, QDir(file.dir()).filePath(QStringLiteral("missing.ss0")), value);
}

// Pairs a kind of target with an operation and the full text of the error. All rows use offset
// 14068, so a message that names a byte names that one. The kinds of target that need Linux calls
// are listed for that platform alone.
void TestFunctions::failures_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("message"); // %1 stands for the path

    // The first line as the stream words it, then why.
    const auto cannotOpen = [](const char *why) {
        // The %1 is left in place here; failures() fills it in once it has settled which path the
        // row uses.
        return QStringLiteral("Cannot open file %1.\n") + QString::fromUtf8(why);
    };
    const QString missing = cannotOpen("There is no such file.");
    const QString folder = cannotOpen("It is a folder, not a file.");
    const QString fifo = cannotOpen("It is a named pipe (FIFO), not a file.");
    const QString held = cannotOpen("Another program holds it or has locked it.");
    QTest::newRow("read missing") << Target::Missing << Op::Read << missing;
    QTest::newRow("write missing, not created") << Target::Missing << Op::Write << missing;
    QTest::newRow("read directory") << Target::Directory << Op::Read << folder;
    QTest::newRow("write directory") << Target::Directory << Op::Write << folder;
    // These two files open without trouble, so the message is about the byte and not about
    // opening. A write there must fail rather than make the file longer.
    QTest::newRow("read past the end") << Target::ShortFile << Op::Read
        << QStringLiteral("Cannot read byte 14068 of file %1: the file is too short");
    QTest::newRow("write past the end, not lengthened") << Target::ShortFile << Op::Write
        << QStringLiteral("Cannot write byte 14068 of file %1: the file is too short");
    QTest::newRow("read device") << Target::Device << Op::Read << cannotOpen("It is a device, not a file.");
    QTest::newRow("write device") << Target::Device << Op::Write << cannotOpen("It is a device, not a file.");
#ifdef Q_OS_WIN
    QTest::newRow("read named pipe, no hang") << Target::Fifo << Op::Read << fifo;
    QTest::newRow("write named pipe, no hang") << Target::Fifo << Op::Write << fifo;
#else
    QTest::newRow("read a link that leads nowhere") << Target::DanglingLink << Op::Read
        << cannotOpen("It is a symbolic link to a file that does not exist.");
    QTest::newRow("write a link that leads nowhere, its target not created") << Target::DanglingLink << Op::Write
        << cannotOpen("It is a symbolic link to a file that does not exist.");
    QTest::newRow("read FIFO, no hang") << Target::Fifo << Op::Read << fifo;
    QTest::newRow("write FIFO, no hang") << Target::Fifo << Op::Write << fifo;
    QTest::newRow("read socket") << Target::Socket << Op::Read << cannotOpen("It is a socket, not a file.");
    QTest::newRow("read mode 000 as a user without rights") << Target::NoPermission << Op::Read
        << cannotOpen("You have no permission to read it.");
    QTest::newRow("write mode 000 as a user without rights") << Target::NoPermission << Op::Write
        << cannotOpen("You have no permission to write to it.");
    QTest::newRow("read in another user's closed folder") << Target::FolderNoPermission << Op::Read
        << cannotOpen("You have no permission to open a folder on its path.");
    QTest::newRow("read locked") << Target::Locked << Op::Read << held;
    QTest::newRow("write locked") << Target::Locked << Op::Write << held;
    QTest::newRow("read shared-locked") << Target::SharedLocked << Op::Read << held;
    QTest::newRow("write shared-locked") << Target::SharedLocked << Op::Write << held;
    QTest::newRow("read POSIX-locked by another process") << Target::PosixLocked << Op::Read << held;
    QTest::newRow("write POSIX-locked by another process") << Target::PosixLocked << Op::Write << held;
    QTest::newRow("read OFD-locked by another process") << Target::OfdLocked << Op::Read << held;
    QTest::newRow("write OFD-locked by another process") << Target::OfdLocked << Op::Write << held;
    // A reader's lock keeps out writers, though not readers.
    QTest::newRow("write POSIX-read-locked by another process") << Target::PosixReadLocked << Op::Write << held;
    QTest::newRow("write OFD-read-locked by another process") << Target::OfdReadLocked << Op::Write << held;
    // The limit is set to 10000 bytes, below offset 14068. The file is already longer than that,
    // but the system judges where the write lands, not whether the file would really grow.
    QTest::newRow("write beyond a file-size limit") << Target::SizeLimit << Op::Write
        << QStringLiteral("Stream write error\nwhile writing %1: the file would grow past the size limit");
    // In /proc/self/mem an offset is an address. Nothing is mapped at address 14068, so the open
    // succeeds and the read itself fails with an I/O error.
    QTest::newRow("read that the system fails") << Target::UnmappedMemory << Op::Read
        << QStringLiteral("Stream read error\nwhile reading %1: Input/output error");
#endif
}

// Sets up the row's target, tries one call, then compares the error and checks that the fixture's
// file is unchanged. The order matters: locks, limits and closed modes are in place before the
// call, and the limit and the folder's mode are undone before the checks that read files.
void TestFunctions::failures()
{
    QFETCH(Target, target);
    QFETCH(Op, op);
    QFETCH(QString, message);

    // ShortFile is one byte too short for offset 14068; the 16384 bytes of the others hold it, so
    // their errors cannot come from the length.
    SaveStateFixture file(target == Target::ShortFile ? 14068 : 16 * 1024);
    QString path = file.path();
#ifdef Q_OS_UNIX
    // These stay empty unless the row needs them. Declared outside the switch, they last until the
    // test ends, and they are also released when a failed check returns early.
    std::unique_ptr<LockHolder> lock;
    std::unique_ptr<RecordLockHolder> recordLock;
    std::unique_ptr<OpenWatch> watch;
    std::optional<FileSizeLimit> sizeLimit;
    const QByteArray dir = QFile::encodeName(file.dir());
#else
    // Owns the server end of the pipe. A pipe's name exists only while such a handle is open, so
    // it has to stay open during the call.
    std::unique_ptr<void, decltype(&::CloseHandle)> pipe(nullptr, &::CloseHandle);
#endif
    switch (target) {
    case Target::Missing:
        path = QDir(file.dir()).filePath(QStringLiteral("missing.ss0"));
        break;
    case Target::Directory:
        path = file.dir();
        break;
#ifdef Q_OS_WIN
    case Target::Fifo: {
        // A pipe's name leads nowhere in a folder: Windows keeps them apart.
        path = QStringLiteral("\\\\.\\pipe\\quillborne-functions-%1").arg(::GetCurrentProcessId());
        // The process number in the name keeps two test runs at the same time from sharing a pipe.
        pipe.reset(::CreateNamedPipeW(reinterpret_cast<const wchar_t *>(path.utf16()), PIPE_ACCESS_DUPLEX,
                                      PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr));
        // A failed CreateNamedPipeW returns INVALID_HANDLE_VALUE, which is not null, so testing
        // the pointer for null would miss it.
        QVERIFY(pipe.get() != INVALID_HANDLE_VALUE);
        break;
    }
    case Target::Device:
        path = QStringLiteral("NUL");
        break;
#else
    case Target::DanglingLink:
        path = QDir(file.dir()).filePath(QStringLiteral("link.ss0"));
        // The relative target is looked up from the link's own folder, so it means missing.ss0
        // beside the link. The check at the end looks for that very name.
        QVERIFY(QFile::link(QStringLiteral("missing.ss0"), path));
        break;
    case Target::Fifo:
        path = QDir(file.dir()).filePath(QStringLiteral("pipe.ss0"));
        // No one holds the other end, so an ordinary open for reading would wait here without end.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        watch = std::make_unique<OpenWatch>(path); // refusing it after opening it is too late
        break;
    case Target::Socket:
        path = QDir(file.dir()).filePath(QStringLiteral("socket.ss0"));
        QVERIFY(makeSocket(path));
        break;
    case Target::Device:
        path = QStringLiteral("/dev/null");
        break;
    case Target::NoPermission:
        // Other users must be able to pass through the folder. Were it closed to them, the row
        // would meet the folder's refusal and not the file's.
        QCOMPARE(::chmod(dir.constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);
        break;
    case Target::FolderNoPermission:
        QCOMPARE(::chmod(dir.constData(), 0), 0); // closed to its owner too, unless root
        break;
    case Target::Locked:
    case Target::SharedLocked:
        // The row means something only if the lock is really held, hence the check after it;
        // without a lock the call would succeed on an ordinary file.
        lock = std::make_unique<LockHolder>(
            path, target == Target::Locked ? LockHolder::Exclusive : LockHolder::Shared);
        QVERIFY(lock->holds());
        break;
    case Target::PosixLocked:
    case Target::OfdLocked:
        recordLock = std::make_unique<RecordLockHolder>(
            path, target == Target::PosixLocked ? RecordLockHolder::Posix : RecordLockHolder::Ofd);
        QVERIFY(recordLock->holds());
        break;
    case Target::PosixReadLocked:
    case Target::OfdReadLocked:
        recordLock = std::make_unique<RecordLockHolder>(
            path, target == Target::PosixReadLocked ? RecordLockHolder::Posix : RecordLockHolder::Ofd,
            RecordLockHolder::Read);
        QVERIFY(recordLock->holds());
        break;
    case Target::UnmappedMemory:
        // The path is not the fixture's file here, so the later comparison of the fixture shows
        // just that it was left alone.
        path = QStringLiteral("/proc/self/mem");
        break;
#endif
    // ShortFile and SizeLimit come here on Linux: they use the fixture's own path, one with its
    // size chosen above, the other with the limit set below.
    default:
        break;
    }
    const QByteArray before = file.bytes();
#ifdef Q_OS_UNIX
    if (target == Target::SizeLimit) {
        // Set after the fixture is written and read, because the limit would hold for those writes
        // as well.
        sizeLimit.emplace(10000);
        QVERIFY(sizeLimit->isSet());
    }
#endif

    // Stays empty if nothing is thrown. No expected message is empty, so a call that wrongly
    // succeeds fails the comparison below without a QFAIL.
    QString raised;
    bool rightKind = false;
    {
#ifdef Q_OS_UNIX
        // Root passes the permission checks that a mode of 000 makes, so these two rows must run
        // as someone else. The object lives in a block of its own, and is gone before the modes
        // are restored and the file is read.
        std::optional<AsUserWithoutRights> user;
        if (target == Target::NoPermission || target == Target::FolderNoPermission) {
            user.emplace();
            QVERIFY(user->inForce());
        }
#endif
        try {
            if (op == Op::Read)
                ReadByteAt(14068, path);
            else
                WriteByteAt(14068, path, 42);
        } catch (const EStreamError &error) {
            raised = error.message();
            // A failure to open is right for both operations. Otherwise a read must raise
            // EReadError and a write EWriteError, so an error of the opposite kind does not pass
            // even if its text matches.
            rightKind = op == Op::Read
                ? dynamic_cast<const EReadError *>(&error) || dynamic_cast<const EFOpenError *>(&error)
                : dynamic_cast<const EWriteError *>(&error) || dynamic_cast<const EFOpenError *>(&error);
        }
    }
#ifdef Q_OS_UNIX
    sizeLimit.reset();
    // Opens the folder again after the rows that changed its mode; the fixture's file is read
    // below, and the folder has to be cleared away later.
    QCOMPARE(::chmod(dir.constData(), 0700), 0);
#endif
    QCOMPARE(raised, message.arg(path));
    QVERIFY(rightKind);
    QCOMPARE(file.bytes(), before);
    // One check serves both rows, as the dangling link points to this same name. An open that
    // creates files would have made it, through the link too.
    if (target == Target::Missing || target == Target::DanglingLink)
        QVERIFY(!QFile::exists(QDir(file.dir()).filePath(QStringLiteral("missing.ss0"))));
#ifdef Q_OS_UNIX
    // Only the FIFO row sets a watch. A count of 0 shows that the pipe was recognised by looking
    // at it, not by opening it.
    if (watch)
        QCOMPARE(watch->opens(), 0);
#endif
}

// The refusal must come at the open, before any byte is written, and the file must still be
// readable afterwards.
void TestFunctions::readOnlyFileRefusesWrite()
{
    SaveStateFixture file;
    const QByteArray before = file.bytes();
    const ReadOnlyFile readOnly(file.path());
    QUILLBORNE_SKIP_UNLESS_READ_ONLY(readOnly);

    try {
        WriteByteAt(1875, file.path(), 42);
        QFAIL("writing a read-only file raised no error");
    } catch (const EFOpenError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot open file %1.\nYou have no permission to write to it.").arg(file.path()));
    }
    // The cast matters where char is signed: a stored 151 would otherwise be compared as -105.
    QCOMPARE(ReadByteAt(1875, file.path()), static_cast<unsigned char>(before[1875]));
    QCOMPARE(file.bytes(), before);
}

// Writing, reading and the fixture must all arrive at the same file through a name with accents, a
// long dash, spaces and brackets. A wrongly encoded name would raise an error or leave the
// expected byte unwritten.
void TestFunctions::nameWithSpacesAndNonAsciiLetters()
{
    SaveStateFixture file(16 * 1024, QStringLiteral("Mário – fase 3 (cópia).ss1"));
    QByteArray expected = file.bytes();
    expected[1891] = 6;
    WriteByteAt(1891, file.path(), 6);
    QCOMPARE(ReadByteAt(1891, file.path()), 6);
    QCOMPARE(file.bytes(), expected);
}

void TestFunctions::passRefusesAnotherFileUnderItsName_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("message"); // %1 stands for the path
    QTest::newRow("read") << Op::Read
        << QStringLiteral("Cannot read byte 1891 of file %1: another file has taken its place");
    QTest::newRow("write") << Op::Write
        << QStringLiteral("Cannot write byte 1891 of file %1: another file has taken its place");
}

// A pass settles on its file with the first transfer. Another file is then put under the same
// name, and the next transfer must refuse it, or one pass would mix bytes of two save states.
void TestFunctions::passRefusesAnotherFileUnderItsName()
{
#ifdef Q_OS_WIN
    QSKIP("Windows renames nothing over a file the pass holds.");
#endif
    QFETCH(Op, op);
    QFETCH(QString, message);
    SaveStateFixture file;
    QByteArray first = file.bytes();
    const QByteArray second(16 * 1024, 'x');
    const QString kept = QDir(file.dir()).filePath(QStringLiteral("kept.ss0"));

    // The first transfer has to succeed and comes before the swap, so that the pass has a file to
    // compare the newcomer with.
    PassFile pass(file.path());
    if (op == Op::Read) {
        QCOMPARE(pass.readByteAt(1875), static_cast<int>(static_cast<unsigned char>(first[1875])));
    } else {
        pass.writeByteAt(1875, 7);
        first[1875] = 7;
    }
    // After this the first file lies under the kept name and the second, all 'x', under the path
    // the pass was given.
    replaceFile(file.path(), kept, second);
    try {
        if (op == Op::Read)
            pass.readByteAt(1891);
        else
            pass.writeByteAt(1891, 6);
        QFAIL("a pass moved on to another file");
    } catch (const EStreamError &error) {
        QCOMPARE(error.message(), message.arg(file.path()));
    }
    // Neither file may have changed: the new one holds its own bytes, the old one just the first
    // write of the write row.
    QCOMPARE(file.bytes(), second);
    QCOMPARE(readAll(kept), first);

    // A pass of its own may work on the new file.
    QCOMPARE(ReadByteAt(1891, file.path()), int('x'));
}

void TestFunctions::fifoSwappedInBeforeTheOpenIsNeverOpened_data()
{
    QTest::addColumn<Op>("op");
    QTest::newRow("read") << Op::Read;
    QTest::newRow("write") << Op::Write;
}

// The swap comes after the routine has looked at its file and before it opens it:
// the one moment where a routine that opens by name would open the FIFO.
void TestFunctions::fifoSwappedInBeforeTheOpenIsNeverOpened()
{
#ifndef Q_OS_UNIX
    QSKIP("A FIFO in a folder is Linux's; a Windows pipe has a name of its own (failures).");
#else
    QFETCH(Op, op);
    SaveStateFixture file;
    QByteArray expected = file.bytes();
    const QString kept = QDir(file.dir()).filePath(QStringLiteral("kept.ss0"));
    std::unique_ptr<OpenWatch> watch;
    // The hook runs within a transfer and swaps the files once: after that watch is set and later
    // transfers return at once. It refers to file, kept and watch, which are declared before it
    // and so outlive it.
    TransferSeam seam([&](Transfer, qint64) {
        if (watch)
            return;
        replaceWithFifo(file.path(), kept);
        // The watch can start only now, when the FIFO has taken over the path; it must not count
        // opens of the save state.
        watch = std::make_unique<OpenWatch>(file.path());
    });

    PassFile pass(file.path());
    try {
        if (op == Op::Read) {
            QCOMPARE(pass.readByteAt(1875), static_cast<int>(static_cast<unsigned char>(expected[1875])));
        } else {
            pass.writeByteAt(1875, 9);
            expected[1875] = 9;
        }
    } catch (const EStreamError &error) {
        QFAIL(qPrintable(QStringLiteral("the transfer met the FIFO: ") + error.message()));
    }
    // Shows that the hook ran. Without it no swap took place and the checks that follow would
    // prove nothing.
    QVERIFY(watch);
    QCOMPARE(readAll(kept), expected); // the transfer went to the file looked at
    // The second transfer begins with the FIFO already under the name. It has to be named as a
    // FIFO and refused, still without being opened.
    try {
        if (op == Op::Read)
            pass.readByteAt(1891);
        else
            pass.writeByteAt(1891, 5);
        QFAIL("the FIFO was taken for the save state");
    } catch (const EFOpenError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot open file %1.\nIt is a named pipe (FIFO), not a file.").arg(file.path()));
    }
    QCOMPARE(watch->opens(), 0);
    QCOMPARE(readAll(kept), expected);
#endif
}

// Sizes are chosen against the offsets 1875, 1891, 14068 and 14062. With 14069 bytes the highest
// still fits. With 14062 the last two are outside and 14068, asked for first, is reported. With
// 100 all four are outside and 1875 is reported.
void TestFunctions::checkWritable_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<Target>("locked"); // Missing: not locked
    QTest::addColumn<QString>("message"); // %1 stands for the path; empty: no error

    QTest::newRow("long enough") << qint64(14069) << Target::Missing << QString();
    QTest::newRow("first offset past the end in the order given, not the lowest") << qint64(14062)
        << Target::Missing << QStringLiteral("Cannot write byte 14068 of file %1: the file is too short");
    QTest::newRow("every offset past the end") << qint64(100) << Target::Missing
        << QStringLiteral("Cannot write byte 1875 of file %1: the file is too short");
#ifdef Q_OS_UNIX // Windows' holds: tests/windows
    const QString held = QStringLiteral("Cannot open file %1.\nAnother program holds it or has locked it.");
    QTest::newRow("held by another program") << qint64(16 * 1024) << Target::SharedLocked << held;
    QTest::newRow("write-locked by another process") << qint64(16 * 1024) << Target::PosixLocked << held;
    QTest::newRow("read-locked by another process, POSIX") << qint64(16 * 1024) << Target::PosixReadLocked << held;
    QTest::newRow("read-locked by another process, OFD") << qint64(16 * 1024) << Target::OfdReadLocked << held;
#endif
}

// The check must find in advance what would stop a write, a short file or a lock, and return the
// present values without writing.
void TestFunctions::checkWritable()
{
    QFETCH(qint64, size);
    QFETCH(Target, locked);
    QFETCH(QString, message);
    SaveStateFixture file(size);
    const QByteArray before = file.bytes();
#ifdef Q_OS_UNIX
    // Declared outside the try block, so the lock is still held while the check runs.
    std::unique_ptr<LockHolder> lock;
    std::unique_ptr<RecordLockHolder> recordLock;
    if (locked == Target::SharedLocked) {
        lock = std::make_unique<LockHolder>(file.path(), LockHolder::Shared);
        QVERIFY(lock->holds());
    } else if (locked == Target::PosixLocked) {
        recordLock = std::make_unique<RecordLockHolder>(file.path(), RecordLockHolder::Posix);
        QVERIFY(recordLock->holds());
    } else if (locked == Target::PosixReadLocked || locked == Target::OfdReadLocked) {
        recordLock = std::make_unique<RecordLockHolder>(
            file.path(), locked == Target::PosixReadLocked ? RecordLockHolder::Posix : RecordLockHolder::Ofd,
            RecordLockHolder::Read);
        QVERIFY(recordLock->holds());
    }
#else
    Q_UNUSED(locked);
#endif

    QString raised;
    std::vector<int> found;
    try {
        found = PassFile(file.path()).checkWritable({1875, 1891, 14068, 14062});
    } catch (const EStreamError &error) {
        raised = error.message();
    }
    // The empty message is kept away from arg(), which would warn about a missing place marker.
    QCOMPARE(raised, message.isEmpty() ? QString() : message.arg(file.path()));
    // What the offsets hold, in the order asked for.
    if (message.isEmpty())
        QCOMPARE(found, (std::vector<int>{151, 145, 128, 193}));
    // Holds for the rows that pass as well: checking for permission to write must not write.
    QCOMPARE(file.bytes(), before);
}

// Another program cuts the file after the routine has found it: the length that
// counts is the one of the file opened, or the write would lengthen it again.
void TestFunctions::writeMeasuresTheFileItOpened()
{
    SaveStateFixture file;
    const QByteArray cut = file.bytes().left(100);
    // Cuts the file to 100 bytes from inside the transfer. The earlier length, 16384, would have
    // allowed offset 14068; the length at the time of the write does not.
    TransferSeam seam([&](Transfer, qint64) { file.write(cut); });
    try {
        WriteByteAt(14068, file.path(), 42);
        QFAIL("no error raised");
    } catch (const EWriteError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot write byte 14068 of file %1: the file is too short").arg(file.path()));
    }
    // Still 100 bytes: a write at 14068 would have made the file 14069 bytes long, with a gap of
    // zeros before the new byte.
    QCOMPARE(file.bytes(), cut);
}

// The emulator saves twice through a new file during one pass. Were the first file
// freed, the file system could hand its number (inode, file index) to the newest
// file at once, and that file would pass for the first one.
void TestFunctions::passHoldsItsFirstFile()
{
#ifdef Q_OS_WIN
    QSKIP("Windows renames nothing over a file the pass holds.");
#endif
    SaveStateFixture file;
    QByteArray first = file.bytes();
    const QByteArray newest(16 * 1024, 'b');
    // Kept to recognise the number if a later file receives it; see the loop below.
    const std::uint64_t firstFile = LookAt(file.path()).file;

    PassFile pass(file.path());
    // Ties the pass to the first file, which the next save then removes from the folder. From
    // there on nothing but the pass can keep it, and its number, in use.
    pass.writeByteAt(1875, 7);
    first[1875] = 7;
    saveThroughNewFile(file.path(), QByteArray(16 * 1024, 'a'));
    // Saves go on until one takes the first file's number, or that number stays
    // taken: the pass must refuse the newest file either way.
    for (int save = 0; save < 50; ++save) {
        saveThroughNewFile(file.path(), newest);
        // If the number comes back, the newest file can be mistaken for the first, which is the
        // case to try, so the loop stops there. If the pass keeps its file, the number stays taken
        // and all 50 saves run.
        if (LookAt(file.path()).file == firstFile)
            break;
    }
    try {
        pass.writeByteAt(1891, 6);
        QFAIL("the pass wrote into another program's newest file");
    } catch (const EWriteError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot write byte 1891 of file %1: another file has taken its place").arg(file.path()));
    }
    // All bytes are still 'b', so the refused write left no 6 at offset 1891.
    QCOMPARE(file.bytes(), newest);
}

// Runs the slots with a plain QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestFunctions)
#include "tst_functions.moc"
