// SPDX-License-Identifier: GPL-3.0-or-later
// Load, Save and Close: what reaches the file and the window, and what a failure
// leaves behind.
#include "CopiesFolder.h"
#include "EditorFixture.h"
#include "FceuxStates.h"
#include "GradientCaption.h"
#include "ModalAnswer.h"
#include "OtherPrograms.h"
#include "SaveStateFixture.h"
#include "ServedFormats.h"
#include "TemporaryHome.h"

#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <optional>

#include <sys/stat.h>

namespace {

// Runs load while another program cuts fixture right before the coins, once the
// pass has found it a whole state and read the lives. Returns the bytes left.
template<typename Load>
QByteArray cutBeforeTheCoins(SaveStateFixture &fixture, Load load)
{
    const QByteArray cut = fixture.bytes().left(14068);
    TransferSeam seam([&](Transfer transfer, qint64 offset) {
        if (transfer == Transfer::Read && offset == 14068)
            fixture.write(cut);
    });
    load();
    return cut;
}

} // namespace

class TestLoadSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadShowsEveryField();
    void unshowableBytes_data();
    void unshowableBytes();
    void saveRightAfterLoadChangesNothing();
    void saveWritesOnlyTheFieldsThenShowsTheFile();
    void failingLoadStopsAtTheFailingField();
    void passOrders();
    void failingWriteEndsThePass();
    void failedLoadThenSave_data();
    void failedLoadThenSave();
    void fieldsNotReadSaySo();
    void fileShrunkBeforeSaveGetsNothing();
    void aFileSwappedInDuringTheSave_data();
    void aFileSwappedInDuringTheSave();
    void failureStopsWhereTheButtonIsConnected();
    void cancelledFirstLoadChangesNothing();
    void loadOnAnotherFilterReadsAndWritesNothing();
    void loadOfMissingFileEnablesAndReports();
    void saveGoesToLastConfirmedFile();
    void saveFailures_data();
    void saveFailures();
    void whatIsNoStateIsNeitherReadNorWritten();
    void anotherGamesStatusIsWrittenOnlyOnYes_data();
    void anotherGamesStatusIsWrittenOnlyOnYes();
    void theQuestionIsPlainAndSaysNoByDefault();
    void nameWithSpacesAndNonAsciiLetters();
    void closeEndsWithoutPrompt();
    void dialogListsEachEmulatorsStates();
    void dialogStartsWhereTheStatesAre_data();
    void dialogStartsWhereTheStatesAre();
    void dialogOffersTheCopies();
    void fceuxStatesLoadAndSave_data();
    void fceuxStatesLoadAndSave();
};

void TestLoadSave::loadShowsEveryField()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());

    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QCOMPARE(editor.list(QStringLiteral("cbCard1"))->currentText(), QStringLiteral("Mushroom"));
    QCOMPARE(editor.list(QStringLiteral("cbCard2"))->currentText(), QStringLiteral("None"));
    QCOMPARE(editor.list(QStringLiteral("cbCard3"))->currentText(), QStringLiteral("Star"));
    for (int n = 1; n <= 28; ++n)
        QCOMPARE(editor.list(QStringLiteral("cbItem%1").arg(n))->currentText(), itemTexts[(n - 1) % 14]);
    QCOMPARE(file.bytes(), bytes);
}

void TestLoadSave::unshowableBytes_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("shown");    // box value or list index
    QTest::addColumn<int>("afterSave"); // the byte once saved

    QTest::newRow("lives 200 shows and saves 99") << qint64(1875) << 200 << QStringLiteral("txtLives") << 99 << 99;
    QTest::newRow("coins 255 shows and saves 99") << qint64(14068) << 255 << QStringLiteral("txtCoins") << 99 << 99;
    QTest::newRow("suit 7 unselected, kept") << qint64(1891) << 7 << QStringLiteral("cbSuit") << -1 << 7;
    QTest::newRow("card 4 unselected, kept") << qint64(14063) << 4 << QStringLiteral("cbCard2") << -1 << 4;
    QTest::newRow("item 5 byte 20 kept") << qint64(14038) << 20 << QStringLiteral("cbItem5") << -1 << 20;
    QTest::newRow("item 28 byte 255 kept") << qint64(14061) << 255 << QStringLiteral("cbItem28") << -1 << 255;
}

void TestLoadSave::unshowableBytes()
{
    QFETCH(qint64, offset);
    QFETCH(int, stored);
    QFETCH(QString, control);
    QFETCH(int, shown);
    QFETCH(int, afterSave);
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    file.setByte(offset, stored);
    expected[offset] = static_cast<char>(afterSave);

    Editor editor;
    editor.load(file.path());
    QWidget *widget = editor.get(control);
    const auto value = [widget] {
        if (auto *box = qobject_cast<TSpinEdit *>(widget))
            return box->Value();
        return qobject_cast<TComboBox *>(widget)->ItemIndex();
    };
    QCOMPARE(value(), shown);

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(value(), shown);
}

void TestLoadSave::saveRightAfterLoadChangesNothing()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
}

void TestLoadSave::saveWritesOnlyTheFieldsThenShowsTheFile()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    editor.load(file.path());

    editor.type("txtLives", QStringLiteral("99"));
    editor.list(QStringLiteral("cbItem3"))->SetItemIndex(8); // P-Wing
    editor.list(QStringLiteral("cbSuit"))->SetItemIndex(6);
    editor.list(QStringLiteral("cbCard3"))->SetItemIndex(0);
    editor.type("txtCoins", QStringLiteral("1.5")); // no whole number: counts as 0
    expected[1875] = 99;
    expected[14036] = 8;
    expected[1891] = 6;
    expected[14064] = 0;
    expected[14068] = 0;

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
    // The window shows what the file holds now, not what was typed.
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("0"));
    QCOMPARE(editor.list(QStringLiteral("cbItem3"))->currentText(), QStringLiteral("P-Wing"));

    editor.save(); // a second press writes the same bytes again
    QCOMPARE(file.bytes(), expected);
}

// A file that another program cuts right before the coins while the Load reads it:
// lives and suit lie inside it.
void TestLoadSave::failingLoadStopsAtTheFailingField()
{
    SaveStateFixture full;
    exampleState(full);
    SaveStateFixture cut(16 * 1024, QStringLiteral("cut.ss0"));
    cut.setByte(1875, 7);
    cut.setByte(1891, 1);

    Editor editor;
    editor.load(full.path());
    const QByteArray cutBytes = cutBeforeTheCoins(cut, [&] { editor.load(cut.path()); });
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Cannot read byte 14068 of file %1: the file is too short.")
                                            .arg(cut.path())});
    QCOMPARE(editor.captions, QStringList{QStringLiteral("Quillborne")});
    // Lives were read, then the coins failed: the suit, read after them, keeps its value.
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("7"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QCOMPARE(cut.bytes(), cutBytes);
}

// The order of every transfer of a Save: the check, the writes, then the reload.
void TestLoadSave::passOrders()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    QList<QPair<Transfer, qint64>> seen;
    TransferSeam seam([&seen](Transfer transfer, qint64 offset) { seen.append({transfer, offset}); });

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);

    QList<QPair<Transfer, qint64>> expected = {{Transfer::Check, 1875}, {Transfer::Write, 1875},
                                               {Transfer::Write, 1891}, {Transfer::Write, 14068}};
    for (qint64 card = 14062; card <= 14064; ++card)
        expected.append({Transfer::Write, card});
    for (qint64 item = 14034; item <= 14061; ++item)
        expected.append({Transfer::Write, item});
    expected << QPair<Transfer, qint64>{Transfer::Read, 1875} << QPair<Transfer, qint64>{Transfer::Read, 14068}
             << QPair<Transfer, qint64>{Transfer::Read, 1891};
    for (qint64 card = 14062; card <= 14064; ++card)
        expected.append({Transfer::Read, card});
    for (qint64 item = 14034; item <= 14061; ++item)
        expected.append({Transfer::Read, item});
    QCOMPARE(seen, expected);
}

// A write that fails after the check passed (the file changed in between) ends the
// pass there: the bytes before it stay written, no reload runs.
void TestLoadSave::failingWriteEndsThePass()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    const QByteArray before = expected;
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("9"));
    editor.list(QStringLiteral("cbSuit"))->SetItemIndex(5);
    editor.type("txtCoins", QStringLiteral("10"));
    editor.list(QStringLiteral("cbItem1"))->SetItemIndex(13);
    expected[1875] = 9;
    expected[1891] = 5;

    int writes = 0;
    TransferSeam seam([&writes, &file](Transfer transfer, qint64) {
        if (transfer == Transfer::Write && ++writes == 3)
            throw EWriteError(QStringLiteral("Stream write error\nwhile writing %1: No space left on device")
                                  .arg(file.path()));
    });
    editor.save();
    QCOMPARE(editor.errors.size(), 1);
    QCOMPARE(copyNamedAfter(editor.errors[0],
                            QStringLiteral("Stream write error\nwhile writing %1: No space left on device").arg(file.path()),
                            QStringLiteral("Lives, Suit")),
             before);
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("10")); // no reload
    QCOMPARE(editor.list(QStringLiteral("cbItem1"))->ItemIndex(), 13);
}

enum class LoadTrouble { Locked, SharedLocked, TooShort };
Q_DECLARE_METATYPE(LoadTrouble)

void TestLoadSave::failedLoadThenSave_data()
{
    QTest::addColumn<LoadTrouble>("trouble");
    QTest::addColumn<bool>("edit");
    QTest::newRow("locked, nothing edited") << LoadTrouble::Locked << false;
    QTest::newRow("locked, lives and an item edited") << LoadTrouble::Locked << true;
    QTest::newRow("shared lock, lives and an item edited") << LoadTrouble::SharedLocked << true;
    QTest::newRow("too short, nothing edited") << LoadTrouble::TooShort << false;
    QTest::newRow("too short, lives and an item edited") << LoadTrouble::TooShort << true;
}

// Load A, then a Load of B that fails: the window still shows A's values, and Save
// must not write them into B.
void TestLoadSave::failedLoadThenSave()
{
    QFETCH(LoadTrouble, trouble);
    QFETCH(bool, edit);
    SaveStateFixture a;
    const QByteArray aBytes = exampleState(a);
    // B ends right before the coins when too short: too short to hold a status.
    SaveStateFixture b(trouble == LoadTrouble::TooShort ? 14068 : 16 * 1024, QStringLiteral("b.ss0"));
    b.setByte(1875, 7);
    b.setByte(1891, 1);
    QByteArray expected = b.bytes();
    const QByteArray bBytes = expected;

    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(a.path());
    {
        std::unique_ptr<LockHolder> lock;
        if (trouble != LoadTrouble::TooShort) {
            lock = std::make_unique<LockHolder>(
                b.path(), trouble == LoadTrouble::Locked ? LockHolder::Exclusive : LockHolder::Shared);
            QVERIFY(lock->holds());
        }
        editor.load(b.path());
    }
    QCOMPARE(editor.errors.size(), 1);
    editor.errors.clear();
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42")); // still A's

    if (edit) {
        editor.userType("txtLives", QStringLiteral("12"));
        editor.userPick(QStringLiteral("cbItem4"), 2); // from A's "Leaf" to "Tanooki"
        expected[1875] = 12;
        expected[14037] = 5;
    }
    editor.save();
    if (trouble == LoadTrouble::TooShort) { // no state the editor can write: refused before any byte
        QCOMPARE(editor.errors.size(), 1);
        expected = bBytes;
    } else {
        QCOMPARE(editor.errors, QStringList());
    }
    QCOMPARE(b.bytes(), expected);
    QCOMPARE(a.bytes(), aBytes);
}

void TestLoadSave::fieldsNotReadSaySo()
{
    SaveStateFixture a;
    exampleState(a);
    SaveStateFixture cut(16 * 1024, QStringLiteral("cut.ss0"));
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(a.path());
    for (const QString &name : statusControls)
        QCOMPARE(editor.get(name)->toolTip(), QString());

    cutBeforeTheCoins(cut, [&] { editor.load(cut.path()); }); // lives read, then the coins fail
    const QString note = QStringLiteral("Not read from %1: Save leaves this byte as it is").arg(cut.path());
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(), QString());
    for (const QString &name : {QStringLiteral("txtCoins"), QStringLiteral("cbSuit"), QStringLiteral("cbItem28")}) {
        QCOMPARE(editor.get(name)->toolTip(), note);
        QCOMPARE(editor.get(name)->accessibleDescription(), note);
    }

    // Typing, stepping and picking each make a field the user's own.
    editor.userType("txtCoins", QStringLiteral("3"));
    editor.userStep("txtCoins", XServer::Key::Up);
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("4"));
    editor.userPick(QStringLiteral("cbCard1"), 1);
    for (const QString &name : {QStringLiteral("txtCoins"), QStringLiteral("cbCard1")}) {
        QCOMPARE(editor.get(name)->toolTip(), QString());
        QCOMPARE(editor.get(name)->accessibleDescription(), QString());
    }
    // Code setting a value is no user edit.
    editor.list(QStringLiteral("cbSuit"))->SetItemIndex(2);
    QCOMPARE(editor.get(QStringLiteral("cbSuit"))->toolTip(), note);

    // Stepping from the keyboard counts too.
    SaveStateFixture other(100, QStringLiteral("other.ss0"));
    editor.load(other.path());
    editor.userStep("txtLives", XServer::Key::Down);
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(), QString());
}

void TestLoadSave::fileShrunkBeforeSaveGetsNothing()
{
    SaveStateFixture file;
    exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("77"));
    QByteArray shrunk = file.bytes().left(14000);
    file.write(shrunk);

    editor.save();
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Cannot read file %1: at 14000 bytes it is too short to be a "
                                                       "save state Quillborne can edit: a NESten state holds at least "
                                                       "14069 bytes.")
                                            .arg(file.path())});
    QCOMPARE(file.bytes(), shrunk);
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("77"));
}

namespace {

// An edit made from code: a box's number, or the entry a list selects.
struct Edit
{
    const char *control;
    int value;
};

// A byte the Save is to have written into the file it began with.
struct KeptByte
{
    qint64 offset;
    int value;
};

// What another program puts where the file was, the old file kept under another name.
enum class Swap { NewFile, Fifo };

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(QList<Edit>)
Q_DECLARE_METATYPE(KeptByte)
Q_DECLARE_METATYPE(QList<KeptByte>)
Q_DECLARE_METATYPE(Transfer)
Q_DECLARE_METATYPE(Swap)

void TestLoadSave::aFileSwappedInDuringTheSave_data()
{
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<Transfer>("transfer"); // the swap comes right before this transfer opens the file
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<Swap>("swap");
    QTest::addColumn<QString>("message"); // %1: the path
    // For a Save stopped half-way, the fields it had written: then message is the
    // first sentence, and the copy the rest names must hold the state as it was.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QList<KeptByte>>("kept"); // the old file: the example state with these bytes

    // The suit's byte still reaches the file the pass began with; the coins' would
    // reach the new file.
    QTest::newRow("new file before the suit's write")
        << QList<Edit>{{"txtLives", 66}, {"cbSuit", 0}, {"txtCoins", 11}} << Transfer::Write << qint64(1891)
        << Swap::NewFile << QStringLiteral("Cannot write byte 14068 of file %1: another file has taken its place")
        << QStringLiteral("Lives, Suit") << QList<KeptByte>{{1875, 66}, {1891, 0}};
    // Found a file by the check, the path then names a FIFO: opening it would wait
    // for a writer.
    QTest::newRow("FIFO after the check") << QList<Edit>{{"txtLives", 55}} << Transfer::Check << qint64(1875)
                                          << Swap::Fifo
                                          << QStringLiteral("Cannot open file %1.\nIt is a named pipe (FIFO), not a file.")
                                          << QString() << QList<KeptByte>();
    // Every write reached the file the pass began with; the reload must not show
    // another file's values as if the edits had been lost.
    QTest::newRow("new file before the last write")
        << QList<Edit>{{"txtLives", 66}} << Transfer::Write << qint64(14061) << Swap::NewFile
        << QStringLiteral("Cannot read byte 1875 of file %1: another file has taken its place.") << QString()
        << QList<KeptByte>{{1875, 66}};
}

void TestLoadSave::aFileSwappedInDuringTheSave()
{
    QFETCH(QList<Edit>, edits);
    QFETCH(Transfer, transfer);
    QFETCH(qint64, offset);
    QFETCH(Swap, swap);
    QFETCH(QString, message);
    QFETCH(QString, written);
    QFETCH(QList<KeptByte>, kept);
    SaveStateFixture file;
    const QByteArray before = exampleState(file);
    QByteArray expected = before;
    for (const KeptByte &byte : kept)
        expected[byte.offset] = static_cast<char>(byte.value);
    const QByteArray newer(16 * 1024, '\x01');
    const QString keptPath = QDir(file.dir()).filePath(QStringLiteral("kept.ss0"));
    Editor editor;
    editor.load(file.path());
    for (const Edit &edit : edits) {
        if (auto *list = qobject_cast<TComboBox *>(editor.get(QLatin1String(edit.control))))
            list->SetItemIndex(edit.value);
        else
            editor.type(edit.control, QString::number(edit.value));
    }

    bool swapped = false;
    std::optional<OpenWatch> watch;
    TransferSeam seam([&](Transfer at, qint64 where) {
        if (swapped || at != transfer || where != offset)
            return;
        swapped = true;
        if (swap == Swap::Fifo) {
            replaceWithFifo(file.path(), keptPath);
            watch.emplace(file.path());
        } else {
            replaceFile(file.path(), keptPath, newer);
        }
    });
    editor.save();
    QVERIFY(swapped);
    if (written.isEmpty()) {
        QCOMPARE(editor.errors, QStringList{message.arg(file.path())});
    } else {
        QCOMPARE(editor.errors.size(), 1);
        QCOMPARE(copyNamedAfter(editor.errors[0], message.arg(file.path()), written), before);
    }
    QCOMPARE(readAll(keptPath), expected);
    if (swap == Swap::Fifo) {
        QCOMPARE(watch->opens(), 0);
        struct stat status = {};
        QVERIFY(::lstat(QFile::encodeName(file.path()).constData(), &status) == 0);
        QVERIFY(S_ISFIFO(status.st_mode)); // as the other program left it
    } else {
        QCOMPARE(file.bytes(), newer);
    }
    // The edits stay on screen: no reload shows another file's values.
    for (const Edit &edit : edits) {
        if (const auto *list = qobject_cast<TComboBox *>(editor.get(QLatin1String(edit.control))))
            QCOMPARE(list->ItemIndex(), edit.value);
        else
            QCOMPARE(editor.box(edit.control)->text(), QString::number(edit.value));
    }
}

// Without an event around it: the connection itself must catch and report.
void TestLoadSave::failureStopsWhereTheButtonIsConnected()
{
    SaveStateFixture file;
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("gone.ss0"));
    Editor editor;
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(missing));
        Q_EMIT editor.get<QPushButton>(QStringLiteral("cmdLoad"))->clicked();
    }
    Q_EMIT editor.get<QPushButton>(QStringLiteral("cmdSave"))->clicked();
    QCOMPARE(editor.errors, (QStringList{cannotOpen(missing, "There is no such file."),
                                         cannotOpen(missing, "There is no such file.")}));
}

void TestLoadSave::cancelledFirstLoadChangesNothing()
{
    Editor editor;
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog());
        editor.click("cmdLoad");
    }
    QVERIFY(!editor.get(QStringLiteral("cmdSave"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(!editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.errors, QStringList());
}

// A file confirmed on a filter the dialog does not list enables the window, but
// neither Load nor Save touches it.
void TestLoadSave::loadOnAnotherFilterReadsAndWritesNothing()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    {
        // Past the last entry: one for each format, then all save states and all files.
        const int pastTheLast = int(Served::formats().size()) + 3;
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(file.path(), pastTheLast));
        editor.click("cmdLoad");
    }
    QCOMPARE(editor.errors, QStringList());
    QVERIFY(editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QVERIFY(editor.get(QStringLiteral("lblItems"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("0")); // the file holds 5
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->ItemIndex(), -1);

    editor.type("txtLives", QStringLiteral("9"));
    editor.list(QStringLiteral("cbItem1"))->SetItemIndex(8);
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9")); // nothing read back either
}

void TestLoadSave::loadOfMissingFileEnablesAndReports()
{
    SaveStateFixture file;
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("typed name.ss0"));
    Editor editor;
    editor.load(missing);

    QCOMPARE(editor.errors, QStringList{cannotOpen(missing, "There is no such file.")});
    QCOMPARE(editor.captions, QStringList{QStringLiteral("Quillborne")});
    QVERIFY(editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QVERIFY(editor.get(QStringLiteral("lblItems"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("0"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->ItemIndex(), -1);
    QVERIFY(!QFile::exists(missing));
}

void TestLoadSave::saveGoesToLastConfirmedFile()
{
    SaveStateFixture first;
    QByteArray expected = exampleState(first);
    Editor editor;
    editor.load(first.path());
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog()); // a second Load, cancelled
        editor.click("cmdLoad");
    }
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));

    editor.type("txtLives", QStringLiteral("3"));
    expected[1875] = 3;
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(first.bytes(), expected);
}

enum class SaveTrouble { ReadOnly, Deleted, Locked };
Q_DECLARE_METATYPE(SaveTrouble)

void TestLoadSave::saveFailures_data()
{
    QTest::addColumn<SaveTrouble>("trouble");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only") << SaveTrouble::ReadOnly << QStringLiteral("You have no permission to write to it.");
    QTest::newRow("deleted after load") << SaveTrouble::Deleted << QStringLiteral("There is no such file.");
    QTest::newRow("locked by another holder") << SaveTrouble::Locked
                                              << QStringLiteral("Another program holds it or has locked it.");
}

void TestLoadSave::saveFailures()
{
    QFETCH(SaveTrouble, trouble);
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("77"));

    std::unique_ptr<LockHolder> lock;
    std::optional<ReadOnlyFile> readOnly;
    switch (trouble) {
    case SaveTrouble::ReadOnly:
        readOnly.emplace(file.path());
        QUILLBORNE_SKIP_UNLESS_READ_ONLY(*readOnly);
        break;
    case SaveTrouble::Deleted:
        QVERIFY(QFile::remove(file.path()));
        break;
    case SaveTrouble::Locked:
        lock = std::make_unique<LockHolder>(file.path());
        QVERIFY(lock->holds());
        break;
    }

    editor.save();
    QFETCH(QString, why);
    QCOMPARE(editor.errors, QStringList{cannotOpen(file.path(), why.toUtf8().constData())});
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("77")); // no reload
    if (trouble == SaveTrouble::Deleted)
        QVERIFY(!QFile::exists(file.path())); // not created again
    else
        QCOMPARE(file.bytes(), bytes);
}

// A BizHawk state is a zip archive: Load says what it is, and Save, even of a
// field the user set, writes nothing into it.
void TestLoadSave::whatIsNoStateIsNeitherReadNorWritten()
{
    SaveStateFixture zip(20000, QStringLiteral("Super Mario Bros 3.State"));
    QByteArray bytes = zip.bytes();
    bytes.replace(0, 4, QByteArray("PK\x03\x04", 4));
    zip.write(bytes);
    const QString refusal = QStringLiteral("Cannot read file %1: it is a zip archive (a zipped ROM, or a BizHawk save state?), not a "
                                           "save state Quillborne can edit.")
                                .arg(zip.path());
    Editor editor;
    editor.load(zip.path());
    QCOMPARE(editor.errors, QStringList{refusal});
    editor.errors.clear();
    editor.userType("txtLives", QStringLiteral("9"));
    editor.save();
    QCOMPARE(editor.errors, QStringList{refusal});
    QCOMPARE(zip.bytes(), bytes);
}

void TestLoadSave::anotherGamesStatusIsWrittenOnlyOnYes_data()
{
    QTest::addColumn<bool>("thisGames"); // the example status, else the fixture's pattern
    QTest::addColumn<bool>("yes");
    QTest::newRow("another game's, No") << false << false;
    QTest::newRow("another game's, Yes") << false << true;
    QTest::newRow("this game's: no question") << true << false;
}

// The command line refuses without --force a file 25 or more of whose 32 coded bytes
// are no code of the game; the window asks, and writes only on Yes.
void TestLoadSave::anotherGamesStatusIsWrittenOnlyOnYes()
{
    QFETCH(bool, thisGames);
    QFETCH(bool, yes);
    SaveStateFixture file;
    if (thisGames)
        exampleState(file);
    QByteArray expected = file.bytes();
    Editor editor;
    editor.writeAnyway = yes;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("12"));
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    if (thisGames)
        QCOMPARE(editor.questions, QStringList());
    else
        QCOMPARE(editor.questions,
                 QStringList{QStringLiteral("%1 does not look like a Super Mario Bros 3 save state: 29 of its 32 suit, "
                                            "card and item bytes are no code of the game. Write into it anyway?")
                                 .arg(QDir::toNativeSeparators(file.path()))});
    if (thisGames || yes)
        expected[1875] = 12;
    if (!thisGames && yes) {
        QCOMPARE(expected[14068], char(128));
        expected[14068] = 99; // the coins, shown and saved as the most a box holds
    }
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("12")); // kept, or read back
}

// The question itself: the file's name as plain text, whatever it holds, and No
// for Enter.
void TestLoadSave::theQuestionIsPlainAndSaysNoByDefault()
{
    SaveStateFixture file(16 * 1024, QStringLiteral("<b>Hack<i>.ss0"));
    const QByteArray before = file.bytes();
    Editor editor;
    TfrmSMB3::SetQuestionHook({});
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("12"));
    QString text;
    bool plain = false;
    bool noByDefault = false;
    const AnswerModal<QMessageBox> answer([&](QMessageBox &box) {
        text = box.text();
        plain = box.textFormat() == Qt::PlainText;
        noByDefault = box.defaultButton() == box.button(QMessageBox::No);
        QTest::keyClick(&box, Qt::Key_Return);
    });
    editor.save();
    QVERIFY(answer.answeredInTime());
    QVERIFY(text.startsWith(QDir::toNativeSeparators(file.path()) + QStringLiteral(" does not look like")));
    QVERIFY(plain);
    QVERIFY(noByDefault);
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), before);
}

void TestLoadSave::nameWithSpacesAndNonAsciiLetters()
{
    SaveStateFixture file(16 * 1024, QStringLiteral("Mário 3 – mundo 8 (cópia).ss2"));
    QByteArray expected = exampleState(file);
    Editor editor;
    editor.load(file.path());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    editor.list(QStringLiteral("cbItem28"))->SetItemIndex(11);
    expected[14061] = 11;
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
}

void TestLoadSave::closeEndsWithoutPrompt()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("1")); // not saved

    // Run the event loop as the program does: closing the window must end it.
    QTimer::singleShot(0, &editor.form, [&editor] { editor.click("cmdClose"); });
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(1); }); // a prompt would stop here
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!editor.form.isVisible());
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
}

// NESten's entry first; the dialog starts on the entry of all save states, the
// one before All files. A file picked under any entry is read by what it holds.
void TestLoadSave::dialogListsEachEmulatorsStates()
{
    SaveStateFixture file(0, QStringLiteral("slot.fc0"));
    file.write(Fceux::file(Fceux::payload(), true));
    Editor editor;
    QStringList filters;
    QString selected;
    const AnswerModal<QFileDialog> answer([&](QFileDialog &shown) {
        filters = shown.nameFilters();
        selected = shown.selectedNameFilter();
        shown.selectNameFilter(QStringLiteral("All files (*)"));
        auto *name = shown.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(file.path());
        QTest::keyClick(name, Qt::Key_Return);
    });
    editor.click("cmdLoad");
    QVERIFY(answer.answeredInTime());
    // Each format's entry, then one with all their patterns.
    QStringList expectedFilters;
    QStringList servedPatterns;
    for (const ServedFormat &format : Served::formats()) {
        expectedFilters << format.filter;
        servedPatterns << format.filter.section(QLatin1Char('('), -1).chopped(1);
    }
    const QString allStates = QStringLiteral("All save states (%1)").arg(servedPatterns.join(QLatin1Char(' ')));
    QCOMPARE(filters, expectedFilters + QStringList({allStates, QStringLiteral("All files (*)")}));
    QCOMPARE(selected, allStates);

    // What each entry lists, as Qt matches the patterns in its parentheses: a
    // screenshot or a name that is no slot's shows only under All files.
    QStringList expectedListed;
    QStringList served;
    for (const ServedFormat &format : Served::formats()) {
        expectedListed << format.dialogShows.join(QLatin1Char(' '));
        served << format.dialogShows;
    }
    QStringList names = served + QStringList{QStringLiteral("c.mcb"), QStringLiteral("d.state1.png"),
                                             QStringLiteral("d.state100"), QStringLiteral("g.mss.png")};
    served.sort();
    names.sort();
    expectedListed << served.join(QLatin1Char(' ')) << names.join(QLatin1Char(' '));
    for (const QString &name : names) {
        QFile empty(QDir(file.dir()).filePath(name));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    QStringList listed;
    for (const QString &filter : filters) {
        const QString patterns = filter.section(QLatin1Char('('), -1).chopped(1);
        QStringList entries = QDir(file.dir()).entryList(patterns.split(QLatin1Char(' ')), QDir::Files, QDir::Name);
        entries.removeOne(QStringLiteral("slot.fc0"));
        listed << entries.join(QLatin1Char(' '));
    }
    QCOMPARE(listed, expectedListed);
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.list(QStringLiteral("cbItem28"))->currentText(), QStringLiteral("Music Box"));
}

void TestLoadSave::dialogStartsWhereTheStatesAre_data()
{
    QTest::addColumn<QStringList>("made"); // in the home folder
    QTest::addColumn<QString>("start");    // where the first Load opens, in it
    QTest::addColumn<QStringList>("places"); // what the side bar adds, in it
    QTest::newRow("no emulator") << QStringList() << QString() << QStringList();
    QTest::newRow("RetroArch alone") << QStringList{QStringLiteral(".config/retroarch/states")}
                                     << QStringLiteral(".config/retroarch/states")
                                     << QStringList{QStringLiteral(".config/retroarch/states")};
    QTest::newRow("Mednafen, RetroArch and Mesen 2: Mednafen's first")
        << QStringList{QStringLiteral(".config/Mesen2/SaveStates"), QStringLiteral(".config/retroarch/states"),
                       QStringLiteral(".mednafen/mcs")}
        << QStringLiteral(".mednafen/mcs")
        << QStringList{QStringLiteral(".mednafen/mcs"), QStringLiteral(".config/retroarch/states"),
                       QStringLiteral(".config/Mesen2/SaveStates")};
    QTest::newRow("FCEUX and Mesen") << QStringList{QStringLiteral("Mesen/SaveStates"), QStringLiteral(".fceux/fcs")}
                                     << QStringLiteral(".fceux/fcs")
                                     << QStringList{QStringLiteral(".fceux/fcs"), QStringLiteral("Mesen/SaveStates")};
}

// The first Load opens in the state folder of the first emulator found, else in
// the home folder, with every emulator's folder in the side bar; the next in the
// folder of the state loaded.
void TestLoadSave::dialogStartsWhereTheStatesAre()
{
    QFETCH(QStringList, made);
    QFETCH(QString, start);
    QFETCH(QStringList, places);
    const TemporaryHome home;
    for (const QString &folder : made)
        QVERIFY(home.make(folder));
    SaveStateFixture file(0, QStringLiteral("slot.fc0"));
    file.write(Fceux::file(Fceux::payload(), true));
    Editor editor;

    for (const bool second : {false, true}) {
        QString folder;
        QList<QUrl> urls;
        const AnswerModal<QFileDialog> answer([&](QFileDialog &shown) {
            folder = shown.directory().absolutePath();
            urls = shown.sidebarUrls();
            auto *name = shown.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(file.path());
            QTest::keyClick(name, Qt::Key_Return);
        });
        editor.click("cmdLoad");
        QVERIFY(answer.answeredInTime());
        QCOMPARE(folder, second ? QDir(file.dir()).absolutePath() : QDir::cleanPath(home.path(start)));
        // The side bar's entries inside the home folder, the home folder itself left out.
        QStringList inside;
        for (const QUrl &url : urls) {
            if (url.toLocalFile().startsWith(home.path(QString())))
                inside << url.toLocalFile().mid(home.path(QString()).size());
        }
        QCOMPARE(inside, places);
    }
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
}

// Once a Save has kept a copy, the side bar offers the copies' folder, below the
// emulators' folders; the dialog still starts in the emulator's.
void TestLoadSave::dialogOffersTheCopies()
{
    const TemporaryHome home;
    QVERIFY(home.make(QStringLiteral(".fceux/fcs")));
    const TemporaryCopies kept;
    QVERIFY(kept.set);
    const QString copies = kept.path;
    SaveStateFixture file;
    exampleState(file);
    Editor editor;
    QList<QList<QUrl>> seen;
    QStringList starts;
    for (int load = 0; load < 2; ++load) {
        const AnswerModal<QFileDialog> answer([&](QFileDialog &shown) {
            seen << shown.sidebarUrls();
            starts << shown.directory().absolutePath();
            shown.reject();
        });
        editor.click("cmdLoad");
        QVERIFY(answer.answeredInTime());
        if (load == 0) {
            editor.load(file.path());
            editor.type("txtLives", QStringLiteral("9"));
            editor.save();
        }
    }
    QCOMPARE(editor.errors, QStringList());
    QVERIFY(QFileInfo(copies).isDir());
    QCOMPARE(seen.size(), 2);
    const QUrl fceux = QUrl::fromLocalFile(home.path(QStringLiteral(".fceux/fcs")));
    QVERIFY(seen[0].contains(fceux) && !seen[0].contains(QUrl::fromLocalFile(copies)));
    QCOMPARE(seen[1].mid(seen[1].indexOf(fceux)), (QList<QUrl>{fceux, QUrl::fromLocalFile(copies)}));
    QCOMPARE(starts[0], QDir::cleanPath(home.path(QStringLiteral(".fceux/fcs"))));
}

void TestLoadSave::fceuxStatesLoadAndSave_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<int>("entry"); // of the Load dialog
    QTest::newRow("compressed, on the FCEUX entry") << true << 2;
    QTest::newRow("compressed, on the NESten entry") << true << 1;
    QTest::newRow("uncompressed, on All save states") << false << 8;
    QTest::newRow("uncompressed, on All files") << false << 9;
}

// The file says what it is, whichever entry of the dialog it was chosen on; Save
// writes the fields the user changed in the emulator's own form.
void TestLoadSave::fceuxStatesLoadAndSave()
{
    QFETCH(bool, compressed);
    QFETCH(int, entry);
    SaveStateFixture file(0, QStringLiteral("Super Mario Bros 3.fc0"));
    const QByteArray payload = Fceux::payload();
    const QByteArray original = Fceux::file(payload, compressed);
    file.write(original);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(file.path(), entry));
        editor.click("cmdLoad");
    }
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QCOMPARE(editor.list(QStringLiteral("cbCard3"))->currentText(), QStringLiteral("Star"));
    QCOMPARE(editor.list(QStringLiteral("cbItem14"))->currentText(), QStringLiteral("Music Box"));
    QCOMPARE(editor.get(QStringLiteral("cmdSave"))->toolTip(),
             QStringLiteral("Saves into %1 (FCEUX, %2 save state)")
                 .arg(file.path(), QLatin1String(compressed ? "compressed" : "uncompressed")));

    editor.save(); // nothing changed: the file stays as it was
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), original);

    editor.userType("txtLives", QStringLiteral("9"));
    editor.userPick(QStringLiteral("cbItem3"), 6); // Flower to P-Wing
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QByteArray expected = payload;
    expected[41 + 0x736] = 9;
    expected[4450 + 0x1D82] = 8;
    const QByteArray saved = file.bytes();
    if (compressed) {
        QCOMPARE(saved.left(12), original.left(12));
        QCOMPARE(Fceux::u32At(saved, 12), quint32(saved.size() - 16));
        QCOMPARE(Fceux::inflated(saved.mid(16)), expected);
    } else {
        QCOMPARE(saved, original.left(16) + expected);
    }
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
    QCOMPARE(editor.list(QStringLiteral("cbItem3"))->currentText(), QStringLiteral("P-Wing"));
}

QUILLBORNE_TEST_MAIN(TestLoadSave)
#include "tst_loadsave.moc"
