#include "Functions.h"
#include "SaveStateFixture.h"

#include <QDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Target { Missing, Directory, Fifo, Locked, ShortFile };
enum class Op { Read, Write };

} // namespace

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Op)

class TestFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
};

void TestFunctions::readsOneByte_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("stored");
    QTest::newRow("first byte") << qint64(0) << 0x12;
    QTest::newRow("lives") << qint64(1875) << 5;
    QTest::newRow("last byte") << qint64(16383) << 99;
    QTest::newRow("0xFF is 255, not -1") << qint64(14068) << 0xFF;
}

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

void TestFunctions::writesOneByteInPlace_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("value");
    QTest::newRow("first byte, 0") << qint64(0) << 0;
    QTest::newRow("coins, 99") << qint64(14068) << 99;
    QTest::newRow("last byte, 255") << qint64(16383) << 255;
}

void TestFunctions::writesOneByteInPlace()
{
    QFETCH(qint64, offset);
    QFETCH(int, value);
    SaveStateFixture file;
    QByteArray expected = file.bytes();
    expected[offset] = static_cast<char>(value);

    WriteByteAt(offset, file.path(), value);
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(ReadByteAt(offset, file.path()), value);
}

void TestFunctions::valueOutsideByteStoresNothing_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("-1, a list with no selection") << -1;
    QTest::newRow("256") << 256;
    QTest::newRow("1000") << 1000;
}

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

void TestFunctions::failures_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("message"); // %1 stands for the path

    const QString cannotOpen = QStringLiteral("Cannot open file %1");
    QTest::newRow("read missing") << Target::Missing << Op::Read << cannotOpen;
    QTest::newRow("write missing, not created") << Target::Missing << Op::Write << cannotOpen;
    QTest::newRow("read directory") << Target::Directory << Op::Read << cannotOpen;
    QTest::newRow("write directory") << Target::Directory << Op::Write << cannotOpen;
    QTest::newRow("read FIFO, no hang") << Target::Fifo << Op::Read << cannotOpen;
    QTest::newRow("write FIFO, no hang") << Target::Fifo << Op::Write << cannotOpen;
    QTest::newRow("read locked") << Target::Locked << Op::Read << cannotOpen;
    QTest::newRow("write locked") << Target::Locked << Op::Write << cannotOpen;
    QTest::newRow("read past the end") << Target::ShortFile << Op::Read
        << QStringLiteral("Cannot read byte 14068 of file %1: the file is too short");
    QTest::newRow("write past the end, not lengthened") << Target::ShortFile << Op::Write
        << QStringLiteral("Cannot write byte 14068 of file %1: the file is too short");
}

void TestFunctions::failures()
{
    QFETCH(Target, target);
    QFETCH(Op, op);
    QFETCH(QString, message);

    SaveStateFixture file(target == Target::ShortFile ? 14068 : 16 * 1024);
    QString path = file.path();
    std::unique_ptr<LockHolder> lock;
    switch (target) {
    case Target::Missing:
        path = QDir(file.dir()).filePath(QStringLiteral("missing.ss0"));
        break;
    case Target::Directory:
        path = file.dir();
        break;
    case Target::Fifo:
        path = QDir(file.dir()).filePath(QStringLiteral("pipe.ss0"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Target::Locked:
        lock = std::make_unique<LockHolder>(path);
        QVERIFY(lock->holds());
        break;
    case Target::ShortFile:
        break;
    }
    const QByteArray before = file.bytes();

    try {
        if (op == Op::Read)
            ReadByteAt(14068, path);
        else
            WriteByteAt(14068, path, 42);
        QFAIL("no error raised");
    } catch (const EStreamError &error) {
        QCOMPARE(error.message(), message.arg(path));
        if (op == Op::Read)
            QVERIFY(dynamic_cast<const EReadError *>(&error) || dynamic_cast<const EFOpenError *>(&error));
        else
            QVERIFY(dynamic_cast<const EWriteError *>(&error) || dynamic_cast<const EFOpenError *>(&error));
    }
    QCOMPARE(file.bytes(), before);
    if (target == Target::Missing)
        QVERIFY(!QFile::exists(path));
}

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
        QCOMPARE(error.message(), QStringLiteral("Cannot open file %1").arg(file.path()));
    }
    QCOMPARE(ReadByteAt(1875, file.path()), static_cast<unsigned char>(before[1875]));
    QCOMPARE(file.bytes(), before);
}

void TestFunctions::nameWithSpacesAndNonAsciiLetters()
{
    SaveStateFixture file(16 * 1024, QStringLiteral("Mário – fase 3 (cópia).ss1"));
    QByteArray expected = file.bytes();
    expected[1891] = 6;
    WriteByteAt(1891, file.path(), 6);
    QCOMPARE(ReadByteAt(1891, file.path()), 6);
    QCOMPARE(file.bytes(), expected);
}

QTEST_GUILESS_MAIN(TestFunctions)
#include "tst_functions.moc"
