// SPDX-License-Identifier: GPL-3.0-or-later
// How the file routines meet Windows' own ways of keeping a file: another process
// that opens it sharing nothing or sharing reading only, a byte-range lock, the read-only attribute, and
// names in UTF-16. The holding process is this program again, started with --hold.
#include "FceuxStates.h"
#include "Functions.h"
#include "SaveStateFixture.h"
#include "StatusFile.h"
#include "StreamErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

const wchar_t *wide(const QString &name)
{
    return reinterpret_cast<const wchar_t *>(name.utf16());
}

enum class Hold { SharingNothing, SharingReading, ByteRangeLocked };

// --hold <sharing-nothing|sharing-reading|locked> <file>: opens the file as another
// program would, says "held" and keeps it until its standard input ends. Sharing
// reading, it reads the file as an emulator loading the state does.
int holdFile(const QString &how, const QString &path)
{
    const bool lock = how == QLatin1String("locked");
    const bool reading = how == QLatin1String("sharing-reading");
    const HANDLE file = ::CreateFileW(wide(path), reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                                      lock ? FILE_SHARE_READ | FILE_SHARE_WRITE : reading ? FILE_SHARE_READ : 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    if (lock) {
        // The bytes of the status fields, from lives (1875) to the last item.
        OVERLAPPED at = {};
        at.Offset = 1800;
        if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 14400, 0, &at))
            return 3;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char rest[64];
    while (std::fread(rest, 1, sizeof rest, stdin) > 0) {
    }
    ::CloseHandle(file);
    return 0;
}

// Another process holding path as long as this object lives.
class OtherProcess
{
public:
    OtherProcess(Hold hold, const QString &path)
    {
        const QString how = hold == Hold::ByteRangeLocked  ? QStringLiteral("locked")
                            : hold == Hold::SharingReading ? QStringLiteral("sharing-reading")
                                                           : QStringLiteral("sharing-nothing");
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), how, path});
        m_held = m_process.waitForReadyRead(30000) && m_process.readLine().trimmed() == "held";
    }
    ~OtherProcess()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
    }
    bool holds() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};

} // namespace

Q_DECLARE_METATYPE(Hold)

class TestWindowsFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldByAnotherProcessIsRefused_data();
    void heldByAnotherProcessIsRefused();
    void readOnlyCompressedStateIsLeftAsItWas();
    void compressedStateUnderNonAsciiNameIsReplacedWhole();
    void aSaveAfterTheLastLookStaysWhole();
};

void TestWindowsFiles::heldByAnotherProcessIsRefused_data()
{
    QTest::addColumn<Hold>("hold");
    QTest::addColumn<bool>("write");
    QTest::newRow("open sharing nothing, read") << Hold::SharingNothing << false;
    QTest::newRow("open sharing nothing, write") << Hold::SharingNothing << true;
    // A routine whose handle shared reading would read past such a holder.
    QTest::newRow("open for reading, sharing reading, read") << Hold::SharingReading << false;
    QTest::newRow("open for reading, sharing reading, write") << Hold::SharingReading << true;
    QTest::newRow("byte range locked, read") << Hold::ByteRangeLocked << false;
    QTest::newRow("byte range locked, write") << Hold::ByteRangeLocked << true;
}

// As the emulator holding its state: the routine gets no handle and says so, and
// the file keeps every byte.
void TestWindowsFiles::heldByAnotherProcessIsRefused()
{
    QFETCH(Hold, hold);
    QFETCH(bool, write);
    SaveStateFixture file;
    const QByteArray before = file.bytes();
    QString raised;
    {
        const OtherProcess other(hold, file.path());
        QVERIFY(other.holds());
        try {
            if (write)
                WriteByteAt(1875, file.path(), 42);
            else
                ReadByteAt(1875, file.path());
            QFAIL("no error raised");
        } catch (const EFOpenError &error) {
            raised = error.message();
        }
    }
    QCOMPARE(raised, QStringLiteral("Cannot open file %1.\nAnother program holds it or has locked it.").arg(file.path()));
    QCOMPARE(file.bytes(), before);
    // Let go of, the file is the routines' again.
    QCOMPARE(ReadByteAt(1875, file.path()), static_cast<int>(static_cast<unsigned char>(before[1875])));
}

// Windows does not let a read-only file be replaced, nor should the editor: refused
// at the check before writing, and again when the attribute comes only after it,
// with the file, its attribute and its folder as they were.
void TestWindowsFiles::readOnlyCompressedStateIsLeftAsItWas()
{
    SaveStateFixture state(0, QStringLiteral("slot.fc0"));
    const QByteArray original = Fceux::file(Fceux::payload(), true);
    state.write(original);
    const DWORD readOnly = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    QVERIFY(::SetFileAttributesW(wide(state.path()), readOnly));
    try {
        StatusFile pass(state.path());
        pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))});
        QFAIL("a read-only state passed the check");
    } catch (const EFOpenError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot open file %1.\nYou have no permission to write to it.").arg(state.path()));
    }

    QVERIFY(::SetFileAttributesW(wide(state.path()), FILE_ATTRIBUTE_ARCHIVE));
    QString raised;
    {
        StatusFile pass(state.path());
        pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))});
        pass.write(fieldNamed(QStringLiteral("Lives")), 9);
        QVERIFY(::SetFileAttributesW(wide(state.path()), readOnly));
        try {
            pass.finish();
            QFAIL("a read-only state was replaced");
        } catch (const EWriteError &error) {
            raised = error.message();
        }
    }
    QVERIFY2(raised.startsWith(QStringLiteral("Cannot write file %1: ").arg(state.path())), qPrintable(raised));
    QCOMPARE(state.bytes(), original);
    QCOMPARE(::GetFileAttributesW(wide(state.path())), readOnly);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("slot.fc0")});
    QVERIFY(::SetFileAttributesW(wide(state.path()), FILE_ATTRIBUTE_NORMAL)); // so that the folder goes
}

// Through the wide-character calls, a name outside every code page: the state is
// replaced whole, keeps its attributes, and nothing else stays in its folder.
void TestWindowsFiles::compressedStateUnderNonAsciiNameIsReplacedWhole()
{
    const QString name = QStringLiteral("M\u00e1rio \u2013 \u30de\u30ea\u30aa \u0416 \U0001F344.fc0");
    SaveStateFixture state(0, name);
    const QByteArray payload = Fceux::payload();
    state.write(Fceux::file(payload, true));
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    QVERIFY(::SetFileAttributesW(wide(state.path()), attributes));

    {
        StatusFile pass(state.path());
        QCOMPARE(pass.checkWritable({&fieldNamed(QStringLiteral("Lives")), &fieldNamed(QStringLiteral("Item 3"))}),
                 (std::vector<int>{5, 2}));
        pass.write(fieldNamed(QStringLiteral("Lives")), 9);
        pass.write(fieldNamed(QStringLiteral("Item 3")), 8);
        pass.finish();
        QCOMPARE(pass.format(), QStringLiteral("FCEUX, compressed"));
        QCOMPARE(pass.read(fieldNamed(QStringLiteral("Lives"))), 9);
    }

    const QByteArray file = state.bytes();
    QByteArray expected = payload;
    expected[41 + 0x736] = 9;
    expected[4450 + 0x1D82] = 8;
    QCOMPARE(file.left(12), QByteArray("FCSX") + Fceux::u32(quint32(payload.size())) + Fceux::u32(Fceux::Version));
    QCOMPARE(Fceux::u32At(file, 12), quint32(file.size() - 16));
    QCOMPARE(Fceux::inflated(file.mid(16)), expected);
    QCOMPARE(::GetFileAttributesW(wide(state.path())), attributes);
    // Once the pass is over, whose last handle on the file replaced takes it away.
    QCOMPARE(folderEntries(state.dir()), QStringList{name});
}

// The emulator saves into the state in place right after the replace's last look:
// the file ReplaceFileW swapped out is not the one read, so it goes back, with the
// emulator's save, the Save says that the file has changed, and nothing of it stays.
void TestWindowsFiles::aSaveAfterTheLastLookStaysWhole()
{
    SaveStateFixture state(0, QStringLiteral("slot.fc0"));
    const QByteArray original = Fceux::file(Fceux::payload(), true);
    state.write(original);
    const QByteArray emulators = original + "late";
    {
        StatusFile pass(state.path());
        QCOMPARE(pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))}), std::vector<int>{5});
        pass.write(fieldNamed(QStringLiteral("Lives")), 9);
        TransferSeam seam([&](Transfer transfer, qint64) {
            if (transfer != Transfer::Swap)
                return;
            QFile file(state.path());
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write("late"), qint64(4));
        });
        try {
            pass.finish();
            QFAIL("the Save went through");
        } catch (const EWriteError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Cannot write file %1: another program has changed it since it was read")
                         .arg(state.path()));
        }
    }
    QCOMPARE(state.bytes(), emulators);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("slot.fc0")});
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--hold"))
        return holdFile(arguments.at(2), arguments.at(3));
    TestWindowsFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsfiles.moc"
