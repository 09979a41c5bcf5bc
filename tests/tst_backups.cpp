// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of a save state that a Save keeps before it changes the file.
#include "Backups.h"
#include "Copies.h"
#include "CopiesFolder.h"
#include "FceuxStates.h"
#include "SaveStateFixture.h"
#include "StatusFile.h"
#include "StatusSave.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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

// Every file the folder holds, with its bytes.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // A FIFO is named, not read: reading it would wait for a writer.
    for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder + QLatin1Char('/') + entry;
        contents[entry] = QFileInfo(path).isFile() ? readAll(path) : QByteArray("not a file");
    }
    return contents;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The local time zone, for as long as it lives.
class TimeZone
{
public:
    explicit TimeZone(const QByteArray &zone)
        : m_was(qgetenv("TZ"))
        , m_set(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (m_set)
            qputenv("TZ", m_was);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_was;
    bool m_set;
};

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
    void aCopyIsNamedWithTheExtensionAndTheLocalTime_data();
    void aCopyIsNamedWithTheExtensionAndTheLocalTime();
    void copiesNamedInUtcStillCount_data();
    void copiesNamedInUtcStillCount();
    void copiesAreListedNewestFirst();
    void aCopyIsPutBack_data();
    void aCopyIsPutBack();
    void aCopyThatIsNotTheStatesIsRefused_data();
    void aCopyThatIsNotTheStatesIsRefused();
    void aCopyChangedWhileReadIsRefused();

private:
    std::unique_ptr<TemporaryCopies> m_home;
    QString m_folder;
};

void TestBackups::init()
{
    m_home = std::make_unique<TemporaryCopies>();
    QVERIFY(m_home->set);
    m_folder = m_home->path;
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
    QCOMPARE(QDir(m_home->home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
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
    QVERIFY(QDir().mkpath(m_home->home.path() + QStringLiteral("/quillborne")));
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

void TestBackups::aCopyIsNamedWithTheExtensionAndTheLocalTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("instant"); // UTC
    QTest::addColumn<int>("offset");      // the zone's then, in minutes
    QTest::addColumn<QString>("tail");    // after "NAME (HASH) "
    const QString winter = QStringLiteral("2026-12-17T23:22:42.153Z");
    QTest::newRow("Berlin, winter") << QStringLiteral("World 1.fc0") << QByteArray("Europe/Berlin") << winter << 60
                                    << QStringLiteral("#1 2026-12-18 00.22.42.153+0100.fc0");
    QTest::newRow("Berlin, summer") << QStringLiteral("World 1.fc0") << QByteArray("Europe/Berlin")
                                    << QStringLiteral("2026-07-01T10:00:00.000Z") << 120
                                    << QStringLiteral("#1 2026-07-01 12.00.00.000+0200.fc0");
    QTest::newRow("New York") << QStringLiteral("World 1.fc0") << QByteArray("America/New_York")
                              << QStringLiteral("2026-12-18T05:00:00.007Z") << -300
                              << QStringLiteral("#1 2026-12-18 00.00.00.007-0500.fc0");
    QTest::newRow("Kolkata") << QStringLiteral("World 1.ss3") << QByteArray("Asia/Kolkata") << winter << 330
                             << QStringLiteral("#1 2026-12-18 04.52.42.153+0530.ss3");
    QTest::newRow("RetroArch's two parts") << QStringLiteral("Game.state.auto") << QByteArray("Europe/Berlin")
                                           << winter << 60
                                           << QStringLiteral("#1 2026-12-18 00.22.42.153+0100.state.auto");
    QTest::newRow("RetroArch's slot") << QStringLiteral("Game.state12") << QByteArray("Europe/Berlin") << winter
                                      << 60 << QStringLiteral("#1 2026-12-18 00.22.42.153+0100.state12");
    QTest::newRow("no extension") << QStringLiteral("slot") << QByteArray("Europe/Berlin") << winter << 60
                                  << QStringLiteral("#1 2026-12-18 00.22.42.153+0100");
    QTest::newRow("a dot among words") << QStringLiteral("v1.2 final") << QByteArray("Europe/Berlin") << winter << 60
                                       << QStringLiteral("#1 2026-12-18 00.22.42.153+0100");
}

void TestBackups::aCopyIsNamedWithTheExtensionAndTheLocalTime()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, zone);
    QFETCH(QString, instant);
    QFETCH(int, offset);
    QFETCH(QString, tail);
    const TimeZone local(zone);
    const QDateTime when = QDateTime::fromString(instant, Qt::ISODateWithMs);
    QVERIFY(when.isValid());
    // Wine takes its time zone from the system, not from TZ: there the zone's
    // own time is not checked, the rest of the name is.
    const bool zoned = when.toLocalTime().offsetFromUtc() == offset * 60;
#ifndef Q_OS_WIN
    if (!zoned)
        QFAIL(qPrintable(QStringLiteral("No time zone %1 here (tzdata)").arg(QString::fromLatin1(zone))));
#endif
    const HookGuard clock(&SetCopyClock, [when] { return when; });
    SaveStateFixture fixture(16 * 1024, name);
    const QByteArray state = exampleState(fixture);
    saveLives(fixture.path(), 9);
    const QMap<QString, QByteArray> copies = contentsOf(m_folder);
    QCOMPARE(copies.size(), 1);
    const QString prefix = copyPrefix(name, fixture.path());
    if (zoned) {
        QCOMPARE(copies.firstKey(), prefix + tail);
    } else {
        const QString extension = tail.mid(QStringLiteral("#1 2026-12-18 00.22.42.153+0100").size());
        QVERIFY2(QRegularExpression(QStringLiteral("^%1#1 \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}[+-]\\d{4}%2$")
                                        .arg(QRegularExpression::escape(prefix), QRegularExpression::escape(extension)))
                     .match(copies.firstKey())
                     .hasMatch(),
                 qPrintable(copies.firstKey()));
    }
    QCOMPARE(copies.first(), state);
    // Listed with the time it was kept.
    const std::vector<KeptCopy> listed = CopiesOf(fixture.path());
    QCOMPARE(listed.size(), std::size_t(1));
    QCOMPARE(listed[0].kept.toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
    QCOMPARE(listed[0].number, quint64(1));
}

void TestBackups::copiesNamedInUtcStillCount_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("olderName"); // as copies in UTC shortened it
    QTest::newRow("a short name") << QStringLiteral("World 1.fc0") << QStringLiteral("World 1.fc0");
    // 250 bytes, cut to 197 in the older names, which added 58 to it.
    const QString longName = QString(246, QLatin1Char('a')) + QStringLiteral(".fc0");
    QTest::newRow("a long name") << longName << QString(197, QLatin1Char('a'));
}

// 21 copies named as before, in UTC and without the extension, one of them
// without its count: a Save takes the next count, and the oldest two go.
void TestBackups::copiesNamedInUtcStillCount()
{
    QFETCH(QString, name);
    QFETCH(QString, olderName);
    SaveStateFixture fixture(16 * 1024, name);
    const QByteArray state = exampleState(fixture);
    const QString prefix = copyPrefix(olderName, fixture.path());
    QVERIFY(QDir().mkpath(m_folder));
    QMap<QString, QByteArray> expected;
    QVERIFY(writeFile(m_folder + QLatin1Char('/') + prefix + QStringLiteral("2026-01-01 00.00.00.000Z"), "uncounted"));
    for (int n = 1; n <= 20; ++n) {
        // The clock was set back along the way: the counts say the order.
        const QString planted = prefix + QStringLiteral("#%1 2026-0%2-01 00.00.%3.000Z").arg(n).arg(n % 2 ? 9 : 1).arg(n, 2, 10, QLatin1Char('0'));
        QVERIFY(writeFile(m_folder + QLatin1Char('/') + planted, "copy " + QByteArray::number(n)));
        if (n > 1)
            expected[planted] = "copy " + QByteArray::number(n);
    }
    saveLives(fixture.path(), 9);
    QMap<QString, QByteArray> copies = contentsOf(m_folder);
    const QStringList made = QSet<QString>(copies.keyBegin(), copies.keyEnd())
                                 .subtract(QSet<QString>(expected.keyBegin(), expected.keyEnd()))
                                 .values();
    QCOMPARE(made.size(), 1);
    QVERIFY2(made[0].startsWith(copyPrefix(name.size() > 200 ? QString(189, QLatin1Char('a')) : name, fixture.path())
                                + QStringLiteral("#21 ")),
             qPrintable(made[0]));
    QVERIFY2(made[0].endsWith(QStringLiteral(".fc0")), qPrintable(made[0]));
    QCOMPARE(copies.take(made[0]), state);
    QCOMPARE(copies, expected);

    // Listed newest first, the older ones with their time in UTC.
    const std::vector<KeptCopy> listed = CopiesOf(fixture.path());
    QCOMPARE(listed.size(), std::size_t(20));
    QCOMPARE(listed[0].path, m_folder + QLatin1Char('/') + made[0]);
    for (std::size_t i = 1; i < listed.size(); ++i) {
        const int n = 21 - int(i);
        QCOMPARE(listed[i].number, quint64(n));
        QCOMPARE(listed[i].kept, QDateTime(QDate(2026, n % 2 ? 9 : 1, 1), QTime(0, 0, n), Qt::UTC));
    }
}

void TestBackups::copiesAreListedNewestFirst()
{
    SaveStateFixture fixture;
    const QByteArray state = exampleState(fixture); // lives 5, Racoon Suit, 42 coins
    for (int lives = 1; lives <= 3; ++lives)
        saveLives(fixture.path(), lives);
    const std::vector<Copies::Listed> listed = Copies::List(fixture.path());
    QCOMPARE(listed.size(), std::size_t(3));
    const int lives[] = {2, 1, 5}; // what each Save found
    for (std::size_t i = 0; i < listed.size(); ++i) {
        QCOMPARE(listed[i].copy.number, quint64(3 - i));
        QCOMPARE(listed[i].lives, std::optional<int>(lives[i]));
        QCOMPARE(listed[i].suit, std::optional<int>(3));
        QCOMPARE(listed[i].coins, std::optional<int>(42));
        QCOMPARE(listed[i].unreadable, QString());
        QByteArray expected = state;
        expected[1875] = char(lives[i]);
        QCOMPARE(readAll(listed[i].copy.path), expected);
    }
}

void TestBackups::aCopyIsPutBack_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("NESten, in place") << nestenState();
    QTest::newRow("FCEUX, compressed") << compressedState();
}

void TestBackups::aCopyIsPutBack()
{
    QFETCH(QByteArray, state);
    SaveStateFixture fixture(0, QStringLiteral("World 1.fc0"));
    fixture.write(state);
    saveLives(fixture.path(), 9);
    const QByteArray saved = fixture.bytes();
    QVERIFY(saved != state);
    const std::vector<KeptCopy> before = CopiesOf(fixture.path());
    QCOMPARE(before.size(), std::size_t(1));

    QString kept;
    try {
        kept = Copies::PutBack(before[0].path, fixture.path());
    } catch (const EStreamError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(fixture.bytes(), state);
    QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("World 1.fc0")});
    // The state it replaced is the newest copy; the one put back stays.
    const std::vector<KeptCopy> after = CopiesOf(fixture.path());
    QCOMPARE(after.size(), std::size_t(2));
    QCOMPARE(after[0].path, kept);
    QCOMPARE(after[0].number, quint64(2));
    QCOMPARE(readAll(kept), saved);
    QCOMPARE(readAll(after[1].path), state);

    // Put back once more: the state holds it already, and nothing is written.
    QCOMPARE(Copies::PutBack(after[1].path, fixture.path()), QString());
    QCOMPARE(fixture.bytes(), state);
    QCOMPARE(CopiesOf(fixture.path()).size(), std::size_t(2));
}

void TestBackups::aCopyThatIsNotTheStatesIsRefused_data()
{
    QTest::addColumn<QString>("copy"); // "other" a copy of another state, else a name after "NAME (HASH) "
    QTest::addColumn<QByteArray>("content"); // planted there; empty: none
    QTest::addColumn<QString>("why");
    QTest::newRow("a copy of another state") << QStringLiteral("other") << QByteArray()
                                             << QStringLiteral("it is not one of the copies kept of");
    QTest::newRow("no save state") << QStringLiteral("#7 2026-01-01 00.00.00.000+0000.ss0")
                                   << QByteArray("not a save state") << QStringLiteral("it is no save state");
    QTest::newRow("another format") << QStringLiteral("#7 2026-01-01 00.00.00.000+0000.ss0") << compressedState()
                                    << QStringLiteral("it is a FCEUX save state, and ");
    QTest::newRow("missing") << QStringLiteral("#7 2026-01-01 00.00.00.000+0000.ss0") << QByteArray()
                             << QStringLiteral("there is no such file");
#ifdef Q_OS_UNIX
    // Opened as a plain file, it would wait for a writer forever.
    QTest::newRow("a FIFO") << QStringLiteral("#7 2026-01-01 00.00.00.000+0000.ss0") << QByteArray("FIFO")
                            << QStringLiteral("it is no save state that can be read");
#endif
    QTest::newRow("the state itself") << QString() << QByteArray() << QStringLiteral("it is not one of the copies");
    // A copy opened from the folder and saved: its own copies' names start as the state's do.
    QTest::newRow("a copy of one of its copies") << QStringLiteral("copy of a copy") << QByteArray()
                                                 << QStringLiteral("it is not one of the copies kept of");
}

void TestBackups::aCopyThatIsNotTheStatesIsRefused()
{
    QFETCH(QString, copy);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    SaveStateFixture fixture;
    exampleState(fixture);
    saveLives(fixture.path(), 9);
    const QByteArray saved = fixture.bytes();
    QString path = fixture.path();
    if (copy == QLatin1String("other")) {
        SaveStateFixture namesake;
        exampleState(namesake);
        saveLives(namesake.path(), 50);
        path = CopiesOf(namesake.path()).at(0).path;
    } else if (copy == QLatin1String("copy of a copy")) {
        const QString ownCopy = CopiesOf(fixture.path()).at(0).path;
        saveLives(ownCopy, 50);
        path = CopiesOf(ownCopy).at(0).path;
        QCOMPARE(CopiesOf(fixture.path()).size(), std::size_t(1));
    } else if (!copy.isEmpty()) {
        path = m_folder + QLatin1Char('/') + copyPrefix(QFileInfo(fixture.path()).fileName(), fixture.path()) + copy;
        if (content == "FIFO") {
#ifdef Q_OS_UNIX
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        } else if (!content.isEmpty()) {
            QVERIFY(writeFile(path, content));
        }
    }
    const QMap<QString, QByteArray> copies = contentsOf(m_folder);
    try {
        Copies::PutBack(path, fixture.path());
        QFAIL("put back");
    } catch (const EWriteError &error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("Cannot put back %1: ").arg(QDir::toNativeSeparators(path)))
                     && error.message().contains(why) && error.message().endsWith(QStringLiteral(", so nothing was written")),
                 qPrintable(error.message()));
    }
    QCOMPARE(fixture.bytes(), saved);
    QCOMPARE(contentsOf(m_folder), copies);
    QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(fixture.path()).fileName()});
}

// Between the read as a state and the read of its bytes, another program writes
// into the copy: what it holds then was never read as a state.
void TestBackups::aCopyChangedWhileReadIsRefused()
{
    SaveStateFixture fixture;
    exampleState(fixture);
    saveLives(fixture.path(), 9);
    const QByteArray saved = fixture.bytes();
    const QString copy = CopiesOf(fixture.path()).at(0).path;
    QString message;
    {
        const HookGuard between(&Copies::SetBetweenReads, [&] { QVERIFY(writeFile(copy, "not a save state")); });
        try {
            Copies::PutBack(copy, fixture.path());
        } catch (const EWriteError &error) {
            message = error.message();
        }
    }
    QCOMPARE(message, QStringLiteral("Cannot put back %1: it changed while it was read, so nothing was written")
                          .arg(QDir::toNativeSeparators(copy)));
    QCOMPARE(fixture.bytes(), saved);
    QCOMPARE(contentsOf(m_folder).keys(), QStringList{QFileInfo(copy).fileName()});
    QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(fixture.path()).fileName()});
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
