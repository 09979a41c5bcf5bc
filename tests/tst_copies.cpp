// SPDX-License-Identifier: GPL-3.0-or-later
// The copies a Save keeps, and Saves on file systems that fail or lack what others
// have, made for real and run through the built program: after each, the whole
// state and the whole backups folder are compared.
#include "CopiesFolder.h"
#include "FceuxStates.h"
#include "MoreStates.h"
#include "ProgramRun.h"
#include "SaveStateFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a state holds its data, and so how a test reads what a Save wrote.
enum class Encoding { None, Fceux, Mesen2, Rzip };

struct Sample
{
    QByteArray bytes;
    Encoding encoding;
    qsizetype livesAt; // in the data, once decoded
};

// The states of the tests, by their rows' names. Where lives lie: the RAM chunk's
// data from byte 41 of an FCEUX payload, behind the file's 16-byte header where it
// is not compressed; Mesen's console RAM from byte 645; Mesen 2's from 2403 of the
// data; RetroArch's Nestopia state's from 72.
Sample sample(const QString &name)
{
    if (name == QLatin1String("Mesen"))
        return {More::fixture(QStringLiteral("mesen/status.mst")), Encoding::None, 645 + 0x736};
    if (name == QLatin1String("FCEUX, uncompressed"))
        return {Fceux::file(Fceux::payload(), false), Encoding::None, 16 + 41 + 0x736};
    if (name == QLatin1String("FCEUX, compressed"))
        return {Fceux::file(Fceux::payload(), true), Encoding::Fceux, 41 + 0x736};
    if (name == QLatin1String("Mesen 2"))
        return {More::fixture(QStringLiteral("mesen2/status.mss")), Encoding::Mesen2, 2403 + 0x736};
    if (name == QLatin1String("RetroArch, RZIP"))
        return {More::fixture(QStringLiteral("retroarch/status.state")), Encoding::Rzip, 72 + 0x736};
    qFatal("no sample %s", qPrintable(name));
}

QByteArray decoded(Encoding encoding, const QByteArray &bytes)
{
    switch (encoding) {
    case Encoding::None:
        return bytes;
    case Encoding::Fceux:
        return Fceux::payloadOf(bytes);
    case Encoding::Mesen2:
        return More::mesen2Parts(bytes).data;
    case Encoding::Rzip:
        return More::unrzipped(bytes);
    }
    return QByteArray();
}

// What the state holds once lives=9 is set: lives 5 before.
QByteArray withLives9(const Sample &s)
{
    QByteArray data = decoded(s.encoding, s.bytes);
    if (data.size() <= s.livesAt || data[s.livesAt] != 5)
        return "not the sample's layout";
    data[s.livesAt] = 9;
    return data;
}

// Everything a folder holds: a file's bytes, "-> target" for a link, "<folder>"
// for a folder; empty when there is no such folder.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &entry : folderEntries(folder)) {
        const QFileInfo info(folder + QLatin1Char('/') + entry);
        contents[entry] = info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
            : info.isDir()                 ? QByteArray("<folder>")
                                           : readAll(info.filePath());
    }
    return contents;
}

// The paths under folder, relative to it, in name order.
QStringList treeOf(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

// The name of a copy: prefix, "#N", the local time down to the millisecond with
// its offset from UTC, then the state's extension.
bool isCopyName(const QString &name, const QString &prefix, quint64 number,
                const QString &extension = QStringLiteral(".fc0"))
{
    return name.startsWith(prefix)
        && QRegularExpression(QStringLiteral("^#%1 \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}[+-]\\d{4}%2$")
                                  .arg(number)
                                  .arg(QRegularExpression::escape(extension)))
               .match(name.mid(prefix.size()))
               .hasMatch();
}

// The built program with no display, in folder, with the environment changed
// as environmentWith() does.
Run quillborne(const QStringList &arguments, const QStringList &environment, const QString &folder = QDir::tempPath())
{
    return runProgram(bytesOf(arguments),
                      environmentWith(QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                                  QStringLiteral("QT_QPA_PLATFORM=xcb")}
                                      + environment),
                      folder);
}

// A program's run to its end; -1 where it did not end by itself.
Run runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
    }
    return run;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Sets a file's time of writing seconds ago (negative: ahead).
bool setWritten(const QString &path, qint64 secondsAgo)
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct timespec times[2] = {{now.tv_sec - secondsAgo, 0}, {now.tv_sec - secondsAgo, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A folder in which names can be added but none removed or renamed
// (chattr +a), for as long as it lives, where the file system allows it.
class AppendOnlyFolder
{
public:
    explicit AppendOnlyFolder(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY))
    {
        int flags = 0;
        m_set = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_APPEND_FL, ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
        m_error = m_set ? 0 : errno;
    }
    ~AppendOnlyFolder()
    {
        int flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_APPEND_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isSet() const { return m_set; }
    QString error() const { return QString::fromLocal8Bit(std::strerror(m_error)); }

private:
    int m_fd;
    bool m_set = false;
    int m_error = 0;
};

// A FAT image mounted through Debian's FUSE driver, fusefat (this kernel may have
// no vfat module), for as long as it lives.
class FatImage
{
public:
    FatImage()
        : m_mount(m_dir.filePath(QStringLiteral("fat")))
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        m_unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount"));
        if (m_unmount.isEmpty())
            m_unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
        if (mkfs.isEmpty() || fusefat.isEmpty() || m_unmount.isEmpty()) {
            m_missing = QStringLiteral("mkfs.vfat, fusefat or fusermount is not installed "
                                       "(scripts/debian-packages.txt lists dosfstools and fusefat)");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_missing = QStringLiteral("/dev/fuse cannot be opened here");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("fat.img"));
        const Run made = runTool(mkfs, {QStringLiteral("-C"), image, QStringLiteral("4096")});
        if (made.exitCode != 0 || !QDir().mkdir(m_mount)) {
            m_missing = QStringLiteral("mkfs.vfat failed: ") + QString::fromLocal8Bit(made.err);
            return;
        }
        const Run mounted = runTool(fusefat, {QStringLiteral("-o"), QStringLiteral("rw+"), image, m_mount});
        m_mounted = mounted.exitCode == 0;
        if (!m_mounted)
            m_missing = QStringLiteral("fusefat could not mount the image: ") + QString::fromLocal8Bit(mounted.err);
    }
    ~FatImage()
    {
        if (m_mounted)
            runTool(m_unmount, {QStringLiteral("-u"), m_mount});
    }
    // Empty once mounted, else why not.
    QString missing() const { return m_missing; }
    QString folder() const { return m_mount; }

private:
    QTemporaryDir m_dir;
    QString m_mount;
    QString m_unmount;
    QString m_missing;
    bool m_mounted = false;
};

// In a test function: a FAT image mounted as fat, or the test skipped saying why;
// in CI (CI set) a failure.
#define NEED_FAT(fat)                                                                                                  \
    FatImage fat;                                                                                                      \
    if (!fat.missing().isEmpty()) {                                                                                    \
        if (qEnvironmentVariableIsSet("CI"))                                                                           \
            QFAIL(qPrintable(fat.missing()));                                                                          \
        QSKIP(qPrintable(fat.missing()));                                                                              \
    }                                                                                                                  \
    qInfo("FAT through fusefat, Debian's FUSE driver, in %s", qPrintable(fat.folder()))

} // namespace

class TestCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aSaveKeepsOneCopyOrNone_data();
    void aSaveKeepsOneCopyOrNone();
    void withoutAnAbsoluteStateHome_data();
    void withoutAnAbsoluteStateHome();
    void aSaveRefusedAtTheRenameKeepsNoCopy_data();
    void aSaveRefusedAtTheRenameKeepsNoCopy();
    void aNewFileKeepsTheOwnerAndGroup();
    void copiesNamedAheadLeaveTheNewOne_data();
    void copiesNamedAheadLeaveTheNewOne();
    void aLongName_data();
    void aLongName();
    void anExistingFolderKeepsItsMode_data();
    void anExistingFolderKeepsItsMode();
    void linksInsideTheFolderAreNotFollowed_data();
    void linksInsideTheFolderAreNotFollowed();
    void aFullDisk_data();
    void aFullDisk();
    void onFat_data();
    void onFat();
    void onFatStaleTemporariesGo();

private:
    // The state, made under name in a folder of its own (in folder, if given).
    QString makeState(const QByteArray &bytes, const QString &name = QStringLiteral("slot.fc0"),
                      const QString &folder = QString());
    // --set lives=9 and more arguments, the copies in m_stateHome.
    Run setLives(const QString &path, const QStringList &more = {});

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_stateHome; // XDG_STATE_HOME
    QString m_backups;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
};

void TestCopies::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_stateHome = m_home->filePath(QStringLiteral("state"));
    m_backups = m_stateHome + QStringLiteral("/quillborne/backups");
}

void TestCopies::cleanup()
{
    m_folders.clear();
    m_home.reset();
}

QString TestCopies::makeState(const QByteArray &bytes, const QString &name, const QString &folder)
{
    m_folders.push_back(std::make_unique<QTemporaryDir>(
        (folder.isEmpty() ? QDir::tempPath() : folder) + QStringLiteral("/tst_copies-XXXXXX")));
    const QString path = m_folders.back()->filePath(name);
    if (!writeFile(path, bytes))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

Run TestCopies::setLives(const QString &path, const QStringList &more)
{
    return quillborne(QStringList{QStringLiteral("--set"), QStringLiteral("lives=9")} + more + QStringList{path},
                      {QStringLiteral("XDG_STATE_HOME=") + m_stateHome});
}

void TestCopies::aSaveKeepsOneCopyOrNone_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("backup");
    // Mesen's state and an uncompressed FCEUX one are read whole and patched in
    // place; a compressed one is replaced through a new file.
    for (const char *state : {"Mesen", "FCEUX, uncompressed", "FCEUX, compressed"}) {
        QTest::addRow("%s", state) << QString::fromUtf8(state) << true;
        QTest::addRow("%s, --no-backup", state) << QString::fromUtf8(state) << false;
    }
}

void TestCopies::aSaveKeepsOneCopyOrNone()
{
    QFETCH(QString, state);
    QFETCH(bool, backup);
    const Sample s = sample(state);
    const QString path = makeState(s.bytes);
    const Run run = setLives(path, backup ? QStringList() : QStringList{QStringLiteral("--no-backup")});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(QFileInfo(path).path()), QStringList{QStringLiteral("slot.fc0")});
    if (!backup) {
        // Not even the folder.
        QCOMPARE(folderEntries(m_home->path()), QStringList());
        return;
    }
    const QMap<QString, QByteArray> copies = contentsOf(m_backups);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(isCopyName(copies.firstKey(), copyPrefix(QStringLiteral("slot.fc0"), path), 1),
             qPrintable(copies.firstKey()));
    QCOMPARE(copies.first(), s.bytes);
}

void TestCopies::withoutAnAbsoluteStateHome_data()
{
    QTest::addColumn<QString>("stateHome"); // empty: unset
    QTest::newRow("unset") << QString();
    QTest::newRow("relative") << QStringLiteral("rel/x"); // to be ignored
}

void TestCopies::withoutAnAbsoluteStateHome()
{
    QFETCH(QString, stateHome);
    const QString home = m_home->filePath(QStringLiteral("home"));
    const QString work = m_home->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(work));
    const Sample s = sample(QStringLiteral("FCEUX, compressed"));
    const QString path = makeState(s.bytes);
    const Run run = quillborne({QStringLiteral("--set"), QStringLiteral("lives=9"), path},
                               {QStringLiteral("HOME=") + home,
                                stateHome.isEmpty() ? QStringLiteral("XDG_STATE_HOME")
                                                    : QStringLiteral("XDG_STATE_HOME=") + stateHome},
                               work);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(work), QStringList());
    const QString backups = QStringLiteral(".local/state/quillborne/backups");
    const QStringList tree = treeOf(home);
    QCOMPARE(tree.size(), 5);
    QCOMPARE(tree.mid(0, 4), (QStringList{QStringLiteral(".local"), QStringLiteral(".local/state"),
                                          QStringLiteral(".local/state/quillborne"), backups}));
    const QString copy = tree[4].mid(backups.size() + 1);
    QVERIFY2(tree[4].startsWith(backups + QLatin1Char('/'))
                 && isCopyName(copy, copyPrefix(QStringLiteral("slot.fc0"), path), 1),
             qPrintable(tree[4]));
    QCOMPARE(readAll(home + QLatin1Char('/') + tree[4]), s.bytes);
}

void TestCopies::aSaveRefusedAtTheRenameKeepsNoCopy_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("FCEUX, compressed") << QStringLiteral("FCEUX, compressed");
    QTest::newRow("Mesen 2") << QStringLiteral("Mesen 2");
}

// The state's folder append-only: its new file can be made and named, but
// cannot take the state's place.
void TestCopies::aSaveRefusedAtTheRenameKeepsNoCopy()
{
    QFETCH(QString, state);
    const Sample s = sample(state);
    const QString path = makeState(s.bytes);
    const QString folder = QFileInfo(path).path();
    Run run;
    QStringList beside;
    {
        AppendOnlyFolder appendOnly(folder);
        if (!appendOnly.isSet())
            QSKIP(qPrintable(QStringLiteral("The folder cannot be made append-only here (chattr +a: %1)")
                                 .arg(appendOnly.error())));
        run = setLives(path);
        beside = folderEntries(folder);
    }
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Cannot write file %1: the new file could not take its place: Operation not permitted.\n")
                 .arg(path));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(readAll(path), s.bytes);
    QCOMPARE(contentsOf(m_backups), (QMap<QString, QByteArray>()));
    QCOMPARE(beside, QStringList{QStringLiteral("slot.fc0")});
}

// The suite runs as root: it can give the state to another user and group.
void TestCopies::aNewFileKeepsTheOwnerAndGroup()
{
    if (::geteuid() != 0)
        QSKIP("Only root gives a file to another user.");
    const Sample s = sample(QStringLiteral("FCEUX, compressed"));
    const QString path = makeState(s.bytes);
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(::chown(name.constData(), 12345, 23456) == 0);
    QVERIFY(::chmod(name.constData(), 0640) == 0);
    const Run run = setLives(path);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    struct stat st;
    QVERIFY(::stat(name.constData(), &st) == 0);
    QCOMPARE(st.st_uid, uid_t(12345));
    QCOMPARE(st.st_gid, gid_t(23456));
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(folderEntries(QFileInfo(path).path()), QStringList{QStringLiteral("slot.fc0")});
    const QMap<QString, QByteArray> copies = contentsOf(m_backups);
    QCOMPARE(copies.size(), 1);
    QVERIFY(isCopyName(copies.firstKey(), copyPrefix(QStringLiteral("slot.fc0"), path), 1));
    QCOMPARE(copies.first(), s.bytes);
}

void TestCopies::copiesNamedAheadLeaveTheNewOne_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("planted"); // after "NAME (HASH) ", oldest first
    QTest::addColumn<quint64>("number");      // the new copy's
    // The time in a name is for people: the clock may have been ahead.
    const auto names = [](const QString &form, quint64 first) {
        QStringList list;
        for (int i = 0; i < 25; ++i)
            list << form.arg(first + quint64(i)).arg(i + 10);
        return list;
    };
    for (const char *state : {"FCEUX, compressed", "FCEUX, uncompressed"}) {
        // Without a count, the older form: older than any counted copy.
        QTest::addRow("%s, older names, years ahead", state)
            << QString::fromUtf8(state) << names(QStringLiteral("2031-05-01 00.%1.%2.000Z"), 10) << quint64(1);
        QTest::addRow("%s, counted, years ahead", state)
            << QString::fromUtf8(state) << names(QStringLiteral("#%1 2031-05-01 00.00.%2.000Z"), 1) << quint64(26);
        QTest::addRow("%s, counted far ahead", state)
            << QString::fromUtf8(state) << names(QStringLiteral("#%1 2031-05-01 00.00.%2.000Z"), 999999999975)
            << quint64(1000000000000);
        // Past any count of Saves: no count of ours, as old as the older form.
        QTest::addRow("%s, counted past any Saves", state)
            << QString::fromUtf8(state)
            << names(QStringLiteral("#%1 2031-05-01 00.00.%2.000Z"), quint64(1) << 60) << quint64(1);
    }
}

// 25 copies of this state planted: the Save keeps its own, the newest, and the
// 19 newest planted ones.
void TestCopies::copiesNamedAheadLeaveTheNewOne()
{
    QFETCH(QString, state);
    QFETCH(QStringList, planted);
    QFETCH(quint64, number);
    const Sample s = sample(state);
    const QString path = makeState(s.bytes);
    const QString prefix = copyPrefix(QStringLiteral("slot.fc0"), path);
    QVERIFY(QDir().mkpath(m_backups));
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < planted.size(); ++i) {
        const QByteArray content = "planted " + QByteArray::number(i);
        QVERIFY(writeFile(m_backups + QLatin1Char('/') + prefix + planted[i], content));
        if (i >= planted.size() - 19)
            expected[prefix + planted[i]] = content;
    }
    // Another state's copy, of the same name, is not this state's to prune.
    const QString other = QStringLiteral("slot.fc0 (00000000) #1 2020-01-01 00.00.00.000Z");
    QVERIFY(writeFile(m_backups + QLatin1Char('/') + other, "another state"));
    expected[other] = "another state";

    const Run run = setLives(path);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(QFileInfo(path).path()), QStringList{QStringLiteral("slot.fc0")});
    QMap<QString, QByteArray> copies = contentsOf(m_backups);
    QString made;
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        if (!expected.contains(it.key()))
            made = it.key();
    }
    QVERIFY2(isCopyName(made, prefix, number), qPrintable(made));
    QCOMPARE(copies.take(made), s.bytes);
    QCOMPARE(copies, expected);
}

void TestCopies::aLongName_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("backup");
    // 250 bytes each: 246 of letters, then ".fc0". A letter of three bytes in UTF-8
    // is cut whole.
    const QString ascii = QString(246, QLatin1Char('a')) + QStringLiteral(".fc0");
    const QString threeBytes = QString(82, QChar(0x30DE)) + QStringLiteral(".fc0"); // マ
    QCOMPARE(ascii.toUtf8().size(), 250);
    QCOMPARE(threeBytes.toUtf8().size(), 250);
    for (const char *state : {"FCEUX, compressed", "FCEUX, uncompressed"}) {
        for (bool backup : {true, false}) {
            const char *copy = backup ? "" : ", --no-backup";
            QTest::addRow("%s, ASCII%s", state, copy) << QString::fromUtf8(state) << ascii << backup;
            QTest::addRow("%s, UTF-8%s", state, copy) << QString::fromUtf8(state) << threeBytes << backup;
        }
    }
}

void TestCopies::aLongName()
{
    QFETCH(QString, state);
    QFETCH(QString, name);
    QFETCH(bool, backup);
    const Sample s = sample(state);
    const QString path = makeState(s.bytes, name);
    QCOMPARE(readAll(path), s.bytes);
    const Run run = setLives(path, backup ? QStringList() : QStringList{QStringLiteral("--no-backup")});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(QFileInfo(path).path()), QStringList{name});
    if (!backup) {
        QCOMPARE(folderEntries(m_home->path()), QStringList());
        return;
    }
    const QMap<QString, QByteArray> copies = contentsOf(m_backups);
    QCOMPARE(copies.size(), 1);
    const QString copy = copies.firstKey();
    QCOMPARE(copies.first(), s.bytes);
    // The name cut short, between letters, with the whole path's tag.
    const QByteArray bytes = QFile::encodeName(copy);
    QVERIFY2(bytes.size() <= 255, bytes.constData());
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    const qsizetype tag = copy.indexOf(QStringLiteral(" ("));
    QVERIFY2(tag > 0 && tag < name.size() && name.startsWith(copy.left(tag)), qPrintable(copy));
    QVERIFY2(isCopyName(copy, copyPrefix(copy.left(tag), path), 1), qPrintable(copy));
}

void TestCopies::anExistingFolderKeepsItsMode_data()
{
    QTest::addColumn<bool>("link");  // the backups folder a link to another folder
    QTest::addColumn<uint>("mode");  // the folder's
    QTest::newRow("a link to a folder of mode 0755") << true << 0755u;
    QTest::newRow("the user's own, of mode 0500") << false << 0500u;
    QTest::newRow("the user's own, of mode 0750") << false << 0750u;
}

// The user's choice: the program makes its folder for its owner alone, but
// changes none that it finds. Root writes into a folder of mode 0500.
void TestCopies::anExistingFolderKeepsItsMode()
{
    QFETCH(bool, link);
    QFETCH(uint, mode);
    if (mode == 0500 && ::geteuid() != 0)
        QSKIP("Only root writes into a folder of mode 0500.");
    const QString folder = link ? m_home->filePath(QStringLiteral("elsewhere")) : m_backups;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode) == 0);
    if (link) {
        QVERIFY(QDir().mkpath(QFileInfo(m_backups).path()));
        QVERIFY(QFile::link(folder, m_backups));
    }
    const Sample s = sample(QStringLiteral("FCEUX, compressed"));
    const QString path = makeState(s.bytes);
    const Run run = setLives(path);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(QFileInfo(path).path()), QStringList{QStringLiteral("slot.fc0")});
    QCOMPARE(modeOf(folder), mode_t(mode));
    QCOMPARE(QFileInfo(m_backups).isSymLink(), link);
    const QMap<QString, QByteArray> copies = contentsOf(folder);
    QCOMPARE(copies.size(), 1);
    QVERIFY(isCopyName(copies.firstKey(), copyPrefix(QStringLiteral("slot.fc0"), path), 1));
    QCOMPARE(copies.first(), s.bytes);
}

void TestCopies::linksInsideTheFolderAreNotFollowed_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("FCEUX, compressed") << QStringLiteral("FCEUX, compressed");
    QTest::newRow("FCEUX, uncompressed") << QStringLiteral("FCEUX, uncompressed");
}

// Links named like twenty copies of the state, to a file outside: the Save counts
// them, prunes the oldest link itself, and writes nothing through any.
void TestCopies::linksInsideTheFolderAreNotFollowed()
{
    QFETCH(QString, state);
    const Sample s = sample(state);
    const QString path = makeState(s.bytes);
    const QString prefix = copyPrefix(QStringLiteral("slot.fc0"), path);
    const QString outside = m_home->filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(outside, "outside"));
    QVERIFY(QDir().mkpath(m_backups));
    QMap<QString, QByteArray> expected;
    for (int n = 1; n <= 20; ++n) {
        const QString name = prefix + QStringLiteral("#%1 2026-01-01 00.00.00.000Z").arg(n);
        QVERIFY(QFile::link(outside, m_backups + QLatin1Char('/') + name));
        if (n > 1)
            expected[name] = "-> " + QFile::encodeName(outside);
    }
    const Run run = setLives(path);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(QFileInfo(path).path()), QStringList{QStringLiteral("slot.fc0")});
    QCOMPARE(readAll(outside), QByteArray("outside"));
    QMap<QString, QByteArray> copies = contentsOf(m_backups);
    QString made;
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        if (!expected.contains(it.key()))
            made = it.key();
    }
    QVERIFY2(isCopyName(made, prefix, 21), qPrintable(made));
    QVERIFY(!QFileInfo(m_backups + QLatin1Char('/') + made).isSymLink());
    QCOMPARE(copies.take(made), s.bytes);
    QCOMPARE(copies, expected);
}

void TestCopies::aFullDisk_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("copiesOnIt"); // else the state
    QTest::newRow("the state's, FCEUX, compressed") << QStringLiteral("FCEUX, compressed") << false;
    QTest::newRow("the state's, Mesen 2") << QStringLiteral("Mesen 2") << false;
    QTest::newRow("the copies', FCEUX, compressed") << QStringLiteral("FCEUX, compressed") << true;
    QTest::newRow("the copies', FCEUX, uncompressed") << QStringLiteral("FCEUX, uncompressed") << true;
}

// A small tmpfs, filled, in a mount namespace of the Save's own: what it held
// afterwards is copied out.
void TestCopies::aFullDisk()
{
    QFETCH(QString, state);
    QFETCH(bool, copiesOnIt);
    const Sample s = sample(state);
    const QString disk = m_home->filePath(QStringLiteral("disk"));
    const QString out = m_home->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(disk));
    QVERIFY(QDir().mkpath(out + QStringLiteral("/disk")));
    const QString source = m_home->filePath(QStringLiteral("source"));
    QVERIFY(writeFile(source, s.bytes));
    // The state on the disk, or in a folder of its own elsewhere.
    const QString path = copiesOnIt ? makeState(s.bytes) : disk + QStringLiteral("/slot.fc0");
    const QString stateHome = copiesOnIt ? disk + QStringLiteral("/state") : m_stateHome;
    const QString backups = stateHome + QStringLiteral("/quillborne/backups");
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=%1k tmpfs \"$0\" || exit 99\n"
        "cp \"$1\" \"$2\" && mkdir -p \"$3\" || exit 98\n"
        "cat /dev/zero >\"$0/fill\" 2>/dev/null\n"
        "XDG_STATE_HOME=\"$4\" \"$5\" --set lives=9 \"$2\" 2>\"$6/err\"\n"
        "echo $? >\"$6/exit\"\n"
        "cp -a \"$0/.\" \"$6/disk/\"\n").arg((s.bytes.size() + 8191) / 1024);
    QProcess process;
    process.setProcessEnvironment(environmentWith(
        {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM=xcb")}));
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, disk, source, path,
                   backups, stateHome, QStringLiteral(QUILLBORNE_PROGRAM), out});
    QVERIFY(process.waitForFinished(30000));
    if (process.exitCode() == 99 || process.exitStatus() != QProcess::NormalExit)
        QSKIP(qPrintable(QStringLiteral("No tmpfs can be mounted here (root's rights and unshare are needed): ")
                         + QString::fromLocal8Bit(process.readAllStandardError())));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(readAll(out + QStringLiteral("/exit")), QByteArray("1\n"));
    const QString err = QString::fromUtf8(readAll(out + QStringLiteral("/err")));
    const QString seen = out + QStringLiteral("/disk");
    if (copiesOnIt) {
        QCOMPARE(err, QStringLiteral("Cannot write file %1: its copy could not be kept in %2 (the disk is full), so "
                                     "nothing was written.\n")
                          .arg(path, backups));
        QCOMPARE(readAll(path), s.bytes);
        QCOMPARE(folderEntries(QFileInfo(path).path()), QStringList{QStringLiteral("slot.fc0")});
        QCOMPARE(treeOf(seen), (QStringList{QStringLiteral("fill"), QStringLiteral("state"),
                                            QStringLiteral("state/quillborne"),
                                            QStringLiteral("state/quillborne/backups")}));
    } else {
        QCOMPARE(err, QStringLiteral("Cannot write file %1: the new file that would replace it could not be "
                                     "written: the disk is full.\n")
                          .arg(path));
        QCOMPARE(readAll(seen + QStringLiteral("/slot.fc0")), s.bytes);
        QCOMPARE(folderEntries(seen), (QStringList{QStringLiteral("fill"), QStringLiteral("slot.fc0")}));
        QCOMPARE(contentsOf(backups), (QMap<QString, QByteArray>()));
    }
}

void TestCopies::onFat_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("name");
    QTest::newRow("FCEUX, compressed") << QStringLiteral("FCEUX, compressed") << QStringLiteral("slot.fc0");
    QTest::newRow("Mesen 2") << QStringLiteral("Mesen 2") << QStringLiteral("slot.mss");
    QTest::newRow("RetroArch, RZIP") << QStringLiteral("RetroArch, RZIP") << QStringLiteral("slot.state");
    QTest::newRow("FCEUX, uncompressed") << QStringLiteral("FCEUX, uncompressed") << QStringLiteral("slot.fc0");
}

// No owners, no permissions, no hard links, no unnamed files, no swap of two
// names: a Save still replaces the state and keeps its copy.
void TestCopies::onFat()
{
    QFETCH(QString, state);
    QFETCH(QString, name);
    NEED_FAT(fat);
    const Sample s = sample(state);
    const QString path = fat.folder() + QLatin1Char('/') + name;
    QVERIFY(writeFile(path, s.bytes));
    const Run run = setLives(path);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(fat.folder()), QStringList{name});
    const QMap<QString, QByteArray> copies = contentsOf(m_backups);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(isCopyName(copies.firstKey(), copyPrefix(name, path), 1, name.mid(name.lastIndexOf(QLatin1Char('.')))),
             qPrintable(copies.firstKey()));
    QCOMPARE(copies.first(), s.bytes);
}

// With no unnamed files, a Save killed on its way leaves its named one: the next
// Save in the folder removes those a minute old, and leaves a fresh one be.
void TestCopies::onFatStaleTemporariesGo()
{
    NEED_FAT(fat);
    const Sample s = sample(QStringLiteral("FCEUX, compressed"));
    const QString path = fat.folder() + QStringLiteral("/slot.fc0");
    QVERIFY(writeFile(path, s.bytes));
    const QString stale = fat.folder() + QStringLiteral("/.slot.fc0.quillborne-AbCdEf");
    const QString fresh = fat.folder() + QStringLiteral("/.slot.fc0.quillborne-GhIjKl");
    const QString notOurs = fat.folder() + QStringLiteral("/.slot.fc0.other-MnOpQr");
    for (const QString &file : {stale, fresh, notOurs})
        QVERIFY(writeFile(file, "left by a Save"));
    QVERIFY(setWritten(stale, 120));
    QVERIFY(setWritten(notOurs, 120));
    const Run run = setLives(path);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(decoded(s.encoding, readAll(path)), withLives9(s));
    QCOMPARE(folderEntries(fat.folder()),
             (QStringList{QStringLiteral(".slot.fc0.other-MnOpQr"), QStringLiteral(".slot.fc0.quillborne-GhIjKl"),
                          QStringLiteral("slot.fc0")}));
    QCOMPARE(readAll(fresh), QByteArray("left by a Save"));
    const QMap<QString, QByteArray> copies = contentsOf(m_backups);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first(), s.bytes);
}

QTEST_GUILESS_MAIN(TestCopies)
#include "tst_copies.moc"
