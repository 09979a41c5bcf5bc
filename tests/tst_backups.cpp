// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of a save state that a Save keeps before it changes the file.
#include "Backups.h"
#include "FceuxStates.h"
#include "SaveStateFixture.h"
#include "StatusFile.h"
#include "StatusSave.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const Status::Field &lives()
{
    return Status::fields()[0];
}

// The example status in a NESten state and in a compressed FCEUX one.
QByteArray nestenState()
{
    SaveStateFixture made;
    return exampleState(made);
}

QByteArray compressedState()
{
    return Fceux::file(Fceux::payload(), true);
}

void saveLives(const QString &path, int value, bool backup = true)
{
    StatusFile file(path);
    StatusSave::Options options;
    options.backup = backup;
    StatusSave::Save(file, {{&lives(), value, std::nullopt}}, options);
}

// Oldest first, by the count in their names ("… #12 2026-…").
QStringList copiesIn(const QString &folder)
{
    QStringList copies = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const auto number = [](const QString &name) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" #(\\d+) ")).match(name);
        return m.hasMatch() ? m.captured(1).toULongLong() : 0;
    };
    std::stable_sort(copies.begin(), copies.end(),
                     [&](const QString &a, const QString &b) { return number(a) < number(b); });
    return copies;
}

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void keepsTheStateAsItWas_data();
    void keepsTheStateAsItWas();
    void keepsTheReplacedFileItself();
    void keepsTheNewestTwenty();
    void nothingChangedKeepsNothing();
    void noBackupKeepsNothing();
    void aFolderThatCannotBeWrittenStopsTheSave_data();
    void aFolderThatCannotBeWrittenStopsTheSave();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_folder;
};

void TestBackups::init()
{
    m_home = std::make_unique<QTemporaryDir>();
#ifdef Q_OS_WIN
    QVERIFY(qputenv("LOCALAPPDATA", QDir::toNativeSeparators(m_home->path()).toUtf8()));
    m_folder = m_home->path() + QStringLiteral("/Quillborne/backups");
#else
    QVERIFY(qputenv("XDG_STATE_HOME", QFile::encodeName(m_home->path())));
    m_folder = m_home->path() + QStringLiteral("/quillborne/backups");
#endif
    QCOMPARE(BackupFolder(), m_folder);
}

void TestBackups::cleanup()
{
    m_home.reset();
}

void TestBackups::keepsTheStateAsItWas_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("folder"); // where the state lies; empty: a folder of its own
    QTest::newRow("NESten, in place") << nestenState() << QString();
    QTest::newRow("FCEUX, compressed") << compressedState() << QString();
    // Another file system than the copies': no second name, a copy. Under Wine,
    // /dev/shm is on drive Z:, the copies on the drive of the Wine prefix.
#ifdef Q_OS_WIN
    const QString otherFileSystem = QStringLiteral("Z:/dev/shm");
#else
    const QString otherFileSystem = QStringLiteral("/dev/shm");
#endif
    QTest::newRow("FCEUX, compressed, on another file system") << compressedState() << otherFileSystem;
}

void TestBackups::keepsTheStateAsItWas()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, folder);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        QSKIP(qPrintable(QStringLiteral("This system has no %1.").arg(folder)));
    QTemporaryDir own(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/tst_backups-XXXXXX")
                                       : folder + QStringLiteral("/tst_backups-XXXXXX"));
    const QString path = own.filePath(QStringLiteral("World 1.fc0"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(state);
    }
    try {
        saveLives(path, 9);
    } catch (const EStreamError &error) {
        QFAIL(qPrintable(error.message()));
    }
    const QStringList copies = copiesIn(m_folder);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies[0].startsWith(QStringLiteral("World 1.fc0 (")), qPrintable(copies[0]));
    QCOMPARE(readAll(m_folder + QLatin1Char('/') + copies[0]), state);
    QVERIFY(readAll(path) != state);
#ifdef Q_OS_UNIX // Windows keeps %LOCALAPPDATA% to its user
    // Only its owner reads the copies, whoever may read the state.
    QCOMPARE(QFileInfo(m_folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
#endif
}

// An emulator that still holds the old file open and writes into it after the
// Save has put the new one in place: what it wrote is in the copy.
void TestBackups::keepsTheReplacedFileItself()
{
#ifdef Q_OS_WIN
    QSKIP("Windows refuses the Save while another program holds the file (tst_windowsfiles).");
#endif
    SaveStateFixture fixture(0, QStringLiteral("World 1.fc0"));
    const QByteArray state = compressedState();
    fixture.write(state);
    QFile emulator(fixture.path());
    QVERIFY(emulator.open(QIODevice::ReadWrite));

    saveLives(fixture.path(), 9);
    QVERIFY(emulator.seek(0));
    QCOMPARE(emulator.write("late"), 4);
    emulator.close();

    const QStringList copies = copiesIn(m_folder);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readAll(m_folder + QLatin1Char('/') + copies[0]), "late" + state.mid(4));
}

void TestBackups::keepsTheNewestTwenty()
{
    // Another state of the same name elsewhere has a copy of its own.
    SaveStateFixture namesake;
    exampleState(namesake);
    saveLives(namesake.path(), 50);
    const QStringList other = copiesIn(m_folder);
    QCOMPARE(other.size(), 1);

    SaveStateFixture fixture;
    exampleState(fixture);
    QByteArray second;
    for (int n = 1; n <= 21; ++n) {
        if (n == 2)
            second = fixture.bytes(); // as the second Save found it: lives 1
        saveLives(fixture.path(), n);
    }
    QStringList own = copiesIn(m_folder);
    QVERIFY(own.removeOne(other.constFirst())); // the other state's copy stays
    QCOMPARE(own.size(), 20);
    // The oldest kept is the state the second Save changed, the newest the last.
    QCOMPARE(second[1875], char(1));
    QCOMPARE(readAll(m_folder + QLatin1Char('/') + own.constFirst()), second);
    QCOMPARE(readAll(m_folder + QLatin1Char('/') + own.constLast())[1875], char(20));
}

void TestBackups::nothingChangedKeepsNothing()
{
    SaveStateFixture fixture;
    exampleState(fixture);
    saveLives(fixture.path(), 5); // as it holds
    QCOMPARE(copiesIn(m_folder), QStringList());
}

void TestBackups::noBackupKeepsNothing()
{
    SaveStateFixture fixture(0, QStringLiteral("World 1.fc0"));
    fixture.write(compressedState());
    saveLives(fixture.path(), 9, false);
    QCOMPARE(copiesIn(m_folder), QStringList());
    QCOMPARE(QDir(m_home->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestBackups::aFolderThatCannotBeWrittenStopsTheSave_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("NESten, in place") << nestenState();
    QTest::newRow("FCEUX, compressed") << compressedState();
}

// Even for root: the folder's place is taken by a file.
void TestBackups::aFolderThatCannotBeWrittenStopsTheSave()
{
    QFETCH(QByteArray, state);
    QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/quillborne")));
    {
        QFile blocker(m_folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    SaveStateFixture fixture(0, QStringLiteral("World 1.fc0"));
    fixture.write(state);
    try {
        saveLives(fixture.path(), 9);
        QFAIL("saved without its copy");
    } catch (const EWriteError &error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot write file %1: its copy could not be kept in %2 (the folder "
                                                 "cannot be made), so nothing was written")
                                      .arg(fixture.path(), QDir::toNativeSeparators(m_folder)));
    }
    QCOMPARE(fixture.bytes(), state);
    QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("World 1.fc0")});
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
