// SPDX-License-Identifier: GPL-3.0-or-later
// The editor beside another program (the emulator) that writes the same save
// state, in place or through a new file renamed over the old one.
#include "EditorFixture.h"
#include "FceuxStates.h"
#include "OtherPrograms.h"
#include "SaveStateFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

enum class Write { InPlace, ThroughNewFile };

void writeAsAnotherProgram(SaveStateFixture &file, Write how, const QByteArray &content)
{
    if (how == Write::InPlace)
        file.write(content);
    else
        saveThroughNewFile(file.path(), content);
}

QString notRead(const QString &path)
{
    return QStringLiteral("Not read from %1: Save leaves this byte as it is").arg(path);
}

} // namespace

Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(QList<Write>)
Q_DECLARE_METATYPE(RecordLockHolder::Kind)
Q_DECLARE_METATYPE(RecordLockHolder::Lock)

class TestLiveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveKeepsWhatAnotherProgramWrote_data();
    void saveKeepsWhatAnotherProgramWrote();
    void windowFollowsTheFile_data();
    void windowFollowsTheFile();
    void watchMovesOnWhileTheOldFileIsHeldOpen();
    void refreshKeepsTheSelection_data();
    void refreshKeepsTheSelection();
    void refreshThatFailsMarksWhatItCouldNotRead();
    void changeElsewhereInTheFolderReadsNothing();
    void refreshWaitsForTheCommand();
    void recordLockedFileIsRefused_data();
    void recordLockedFileIsRefused();
    void compressedStateFollowsTheEmulator_data();
    void compressedStateFollowsTheEmulator();
    void stateCaughtWhileWrittenIsReadOnceWhole();
};

void TestLiveFile::saveKeepsWhatAnotherProgramWrote_data()
{
    QTest::addColumn<Write>("how");
    QTest::addColumn<bool>("sameField");
    QTest::newRow("in place, the user edits another field") << Write::InPlace << false;
    QTest::newRow("through a new file, the user edits another field") << Write::ThroughNewFile << false;
    QTest::newRow("in place, both change the lives") << Write::InPlace << true;
    QTest::newRow("through a new file, both change the lives") << Write::ThroughNewFile << true;
}

// The Save comes before the window could follow the change.
void TestLiveFile::saveKeepsWhatAnotherProgramWrote()
{
    QFETCH(Write, how);
    QFETCH(bool, sameField);
    SaveStateFixture file;
    QByteArray theirs = exampleState(file); // lives 5, item 1 None, coins 42
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    editor.userType(sameField ? "txtLives" : "txtCoins", QStringLiteral("77"));

    theirs[1875] = 3;  // lives
    theirs[14034] = 3; // item 1: Leaf
    writeAsAnotherProgram(file, how, theirs);
    editor.save();

    QByteArray expected = theirs;
    expected[sameField ? 1875 : 14068] = 77; // what the user set is written whatever the file holds
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(editor.box("txtLives")->text(), sameField ? QStringLiteral("77") : QStringLiteral("3"));
    QCOMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("Leaf"));
}

void TestLiveFile::windowFollowsTheFile_data()
{
    QTest::addColumn<Write>("how");
    QTest::addColumn<QList<Write>>("then"); // each changes item 1 once more
    QTest::newRow("in place") << Write::InPlace << QList<Write>{Write::InPlace};
    QTest::newRow("through a new file") << Write::ThroughNewFile << QList<Write>{Write::InPlace};
    // The watch has settled on the first file when a new one takes its place.
    QTest::newRow("in place, through a new file, in place again")
        << Write::InPlace << QList<Write>{Write::ThroughNewFile, Write::InPlace};
}

void TestLiveFile::windowFollowsTheFile()
{
    QFETCH(Write, how);
    QFETCH(QList<Write>, then);
    SaveStateFixture file;
    QByteArray theirs = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    editor.userType("txtCoins", QStringLiteral("77"));
    // The lives box has the focus, its cursor at the start, and nothing typed.
    Editor::focus(editor.box("txtLives"));
    QLineEdit *lives = editor.box("txtLives")->findChild<QLineEdit *>();
    lives->setCursorPosition(0);

    theirs[1875] = 35;
    theirs[14034] = 3;  // item 1: Leaf
    theirs[14068] = 10; // coins, which the user has set
    writeAsAnotherProgram(file, how, theirs);

    QTRY_COMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("Leaf"));
    QCOMPARE(lives->text(), QStringLiteral("35"));
    QCOMPARE(lives->cursorPosition(), 0);
    QVERIFY(editor.box("txtLives")->hasFocus());
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("77"));
    QCOMPARE(editor.errors, QStringList());

    // Then the next saves: after one through a new file, the watch has moved to
    // the file that took the old one's place.
    const char next[] = {8, 12}; // P-Wing, Whistle
    for (int i = 0; i < then.size(); ++i) {
        theirs[14034] = next[i];
        writeAsAnotherProgram(file, then[i], theirs);
        QTRY_COMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(),
                     QString::fromLatin1(i == 0 ? "P-Wing" : "Whistle"));
    }
    QCOMPARE(editor.errors, QStringList());
}

// Another program still has the replaced file open, so the watch on it lives on
// under the same name; the window must still follow the file that took its place.
void TestLiveFile::watchMovesOnWhileTheOldFileIsHeldOpen()
{
    SaveStateFixture file;
    QByteArray theirs = exampleState(file);
    Editor editor;
    editor.load(file.path());
    const OpenElsewhere reader(file.path());
    QVERIFY(reader.holds());

    theirs[1875] = 35;
    saveThroughNewFile(file.path(), theirs);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("35"));

    theirs[14034] = 8; // item 1: P-Wing
    file.write(theirs); // in place, into the new file
    QTRY_COMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("P-Wing"));
    theirs[14068] = 12; // and once more
    file.write(theirs);
    QTRY_COMPARE(editor.box("txtCoins")->text(), QStringLiteral("12"));
    QCOMPARE(editor.errors, QStringList());
}

void TestLiveFile::refreshKeepsTheSelection_data()
{
    QTest::addColumn<bool>("tabIn"); // else the last digit, selected with Shift+Left
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("typed"); // after the refresh, with 7
    QTest::newRow("all of it, as Tab leaves it") << true << QStringLiteral("35") << QStringLiteral("7");
    QTest::newRow("the last digit") << false << QStringLiteral("5") << QStringLiteral("37");
}

// On the X server's keyboard: the selection in the box being edited outlives a
// refresh, so the next digit replaces what is selected rather than joining it.
void TestLiveFile::refreshKeepsTheSelection()
{
    QFETCH(bool, tabIn);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    SaveStateFixture file;
    QByteArray theirs = exampleState(file);
    theirs[1875] = 15;
    file.write(theirs);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    QLineEdit *lives = editor.box("txtLives")->findChild<QLineEdit *>();
    if (tabIn) {
        Editor::focus(editor.get(QStringLiteral("cmdAbout")));
        QVERIFY(XServer::keyClick(XServer::Key::Tab));
        QTRY_VERIFY(editor.box("txtLives")->hasFocus());
        QCOMPARE(lives->selectedText(), QStringLiteral("15"));
    } else {
        Editor::focus(editor.box("txtLives"));
        QVERIFY(XServer::keyClick(XServer::Key::End));
        QVERIFY(XServer::keyClick(XServer::Key::Left, Qt::ShiftModifier));
        QCOMPARE(lives->selectedText(), QStringLiteral("5"));
    }

    theirs[1875] = 35;
    theirs[14034] = 3; // item 1: Leaf
    file.write(theirs);
    QTRY_COMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("Leaf"));
    QCOMPARE(lives->text(), QStringLiteral("35"));
    QCOMPARE(lives->selectedText(), selected);
    QVERIFY(XServer::keyClick(XServer::Key::Char('7')));
    QCOMPARE(lives->text(), typed);

    editor.save();
    theirs[1875] = static_cast<char>(typed.toInt());
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), theirs);
}

void TestLiveFile::refreshThatFailsMarksWhatItCouldNotRead()
{
    SaveStateFixture file;
    exampleState(file);
    Editor editor;
    editor.load(file.path());

    // Cut before the items, cards and coins: no longer a state the editor can read.
    QByteArray cut = file.bytes().left(14000);
    cut[1875] = 8;
    file.write(cut);

    QTRY_COMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(), notRead(file.path()));
    QCOMPARE(editor.errors, QStringList()); // no box
    for (const QString &name : {QStringLiteral("txtCoins"), QStringLiteral("cbSuit"), QStringLiteral("cbCard1"),
                                QStringLiteral("cbItem28")})
        QCOMPARE(editor.get(name)->toolTip(), notRead(file.path()));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));

    editor.save(); // refused before any byte: the file holds no whole status
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Cannot read file %1: at 14000 bytes it is too short to be a "
                                                       "save state Quillborne can edit: a NESten state holds at least "
                                                       "14069 bytes.")
                                            .arg(file.path())});
    QCOMPARE(file.bytes(), cut);
}

// The emulator writing another slot beside the loaded one reads nothing of it.
void TestLiveFile::changeElsewhereInTheFolderReadsNothing()
{
    SaveStateFixture file;
    exampleState(file);
    Editor editor;
    editor.load(file.path());
    int reads = 0;
    TransferSeam seam([&](Transfer transfer, qint64) { reads += transfer == Transfer::Read; });

    QFile otherSlot(QDir(file.dir()).filePath(QStringLiteral("Super Mario Bros 3.ss1")));
    QVERIFY(otherSlot.open(QIODevice::WriteOnly));
    QCOMPARE(otherSlot.write(QByteArray(16 * 1024, '\x02')), 16 * 1024);
    otherSlot.close();
    QTest::qWait(600); // three quiet times
    QCOMPARE(reads, 0);

    file.setByte(1875, 9);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
    QCOMPARE(reads, 34);
}

// The file changes while the Load dialog is open: the window follows once the
// user has cancelled it, not under the dialog.
void TestLiveFile::refreshWaitsForTheCommand()
{
    SaveStateFixture file;
    QByteArray theirs = exampleState(file);
    Editor editor;
    editor.load(file.path());
    int reads = 0;
    int readsUnderTheDialog = -1;
    TransferSeam seam([&](Transfer transfer, qint64) { reads += transfer == Transfer::Read; });
    const HookGuard dialog(&TOpenDialog::SetExecuteHook, TOpenDialog::ExecuteHook([&](TOpenDialog &) {
        theirs[1875] = 9;
        file.write(theirs);
        QTest::qWait(600); // the user takes a while to choose
        readsUnderTheDialog = reads;
        return false;
    }));
    editor.click("cmdLoad");
    QCOMPARE(readsUnderTheDialog, 0);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
    QCOMPARE(reads, 34);
}

void TestLiveFile::recordLockedFileIsRefused_data()
{
    QTest::addColumn<RecordLockHolder::Kind>("kind");
    QTest::addColumn<RecordLockHolder::Lock>("lock");
    QTest::newRow("POSIX lock") << RecordLockHolder::Posix << RecordLockHolder::Write;
    QTest::newRow("open file description lock") << RecordLockHolder::Ofd << RecordLockHolder::Write;
    QTest::newRow("POSIX read lock") << RecordLockHolder::Posix << RecordLockHolder::Read;
    QTest::newRow("open file description read lock") << RecordLockHolder::Ofd << RecordLockHolder::Read;
}

// A writer's lock keeps out Save and Load; a reader's keeps out Save only.
void TestLiveFile::recordLockedFileIsRefused()
{
    QFETCH(RecordLockHolder::Kind, kind);
    QFETCH(RecordLockHolder::Lock, lock);
    SaveStateFixture file;
    const QByteArray before = exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("77"));

    const RecordLockHolder holder(file.path(), kind, lock);
    QVERIFY(holder.holds());
    editor.save();
    editor.load(file.path());
    const QString held = cannotOpen(file.path(), "Another program holds it or has locked it.");
    QStringList refused{held};
    if (lock == RecordLockHolder::Write)
        refused << held;
    QCOMPARE(editor.errors, refused);
    QCOMPARE(editor.box("txtLives")->text(), lock == RecordLockHolder::Write ? QStringLiteral("77") : QStringLiteral("5"));
    QCOMPARE(file.bytes(), before);
}

void TestLiveFile::compressedStateFollowsTheEmulator_data()
{
    QTest::addColumn<Write>("how");
    QTest::addColumn<bool>("compressed"); // what the emulator saves
    QTest::newRow("through a new file, as FCEUX saves a slot") << Write::ThroughNewFile << true;
    QTest::newRow("in place") << Write::InPlace << true;
    QTest::newRow("uncompressed, as a Lua script saves") << Write::ThroughNewFile << false;
}

// The window shows what the emulator saved; the user's edit of another field goes
// on top of it, in the form the emulator saved it in.
void TestLiveFile::compressedStateFollowsTheEmulator()
{
    QFETCH(Write, how);
    QFETCH(bool, compressed);
    SaveStateFixture file(0, QStringLiteral("Super Mario Bros 3.fc0"));
    file.write(Fceux::file(Fceux::payload(), true));
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    QCOMPARE(editor.errors, QStringList());
    editor.userType("txtCoins", QStringLiteral("77"));

    QByteArray theirs = Fceux::payload();
    theirs[41 + 0x736] = 3;     // lives
    theirs[4450 + 0x1D80] = 3;  // item 1: Leaf
    theirs[4450 + 0x100] = 'E'; // a byte of the game's own
    writeAsAnotherProgram(file, how, Fceux::file(theirs, compressed));
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("3"));
    QCOMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("Leaf"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("77"));
    QCOMPARE(editor.get(QStringLiteral("cmdSave"))->toolTip(),
             QStringLiteral("Saves into %1 (FCEUX, %2 save state)")
                 .arg(file.path(), QLatin1String(compressed ? "compressed" : "uncompressed")));

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QByteArray expected = theirs;
    expected[4450 + 0x1DA2] = 77;
    const QByteArray saved = file.bytes();
    QCOMPARE(Fceux::payloadOf(saved), expected);
    QCOMPARE(Fceux::u32At(saved, 12) != 0xFFFFFFFFu, compressed);
}

// Loaded while the emulator is still writing it: the Load fails with a word to try
// again, and once the emulator has written the rest the window shows the state
// and Save's tooltip no longer speaks of the failure.
void TestLiveFile::stateCaughtWhileWrittenIsReadOnceWhole()
{
    SaveStateFixture file(0, QStringLiteral("Super Mario Bros 3.fc0"));
    const QByteArray whole = Fceux::file(Fceux::payload(), true);
    file.write(whole.left(700));
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    const QString failure = QStringLiteral("Cannot read file %1: not a valid FCEUX save state (the header gives %2 "
                                           "compressed bytes, the file holds 684; the emulator may still be writing "
                                           "it: try again in a moment)")
                                .arg(file.path())
                                .arg(whole.size() - 16);
    QCOMPARE(editor.errors, QStringList{failure});
    QWidget *save = editor.get(QStringLiteral("cmdSave"));
    QCOMPARE(save->toolTip(), QStringLiteral("Saves into %1\nThe last Load failed: %2").arg(file.path(), failure));

    file.write(whole);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(save->toolTip(), QStringLiteral("Saves into %1 (FCEUX, compressed save state)").arg(file.path()));
    QCOMPARE(editor.errors, QStringList{failure}); // the refresh reports nothing
}

QUILLBORNE_TEST_MAIN(TestLiveFile)
#include "tst_livefile.moc"
