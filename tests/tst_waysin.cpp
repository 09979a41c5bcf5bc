// SPDX-License-Identifier: GPL-3.0-or-later
// The ways into the editor besides the buttons: files dropped on the window and
// the keyboard shortcuts.
#include "EditorFixture.h"
#include "GradientCaption.h"
#include "OtherPrograms.h"
#include "SaveStateFixture.h"

#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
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

class TestWaysIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropOfOneFileIsAConfirmedLoad_data();
    void dropOfOneFileIsAConfirmedLoad();
    void dropRefusedWhileDragging_data();
    void dropRefusedWhileDragging();
    void dropOpensTheFileTheSystemMeans_data();
    void dropOpensTheFileTheSystemMeans();
    void shortcutsLoadAndSave();
    void saveShortcutOnlyWhileSaveIsEnabled();
    void quitShortcutCloses();
};

namespace {

// One drag over the editor as the window system hands it to the window: enter,
// one move, then a drop only if asked. Shift held, as a user asking for a move.
// Gives whether the window took the drag and which action it chose.
struct Dragged
{
    bool entered = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

Dragged drag(Editor &editor, QWidget *over, const QMimeData &data, Qt::DropActions actions, bool drop)
{
    QWindow *window = editor.form.windowHandle();
    const QPoint pos = over->mapTo(&editor.form, over->rect().center());
    Dragged result;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &enter);
    result.entered = enter.isAccepted();
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &move);
    result.entered = result.entered && move.isAccepted();
    if (drop) {
        QDropEvent dropped(pos, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(window, &dropped);
        result.dropped = dropped.isAccepted();
        result.action = dropped.dropAction();
    } else {
        result.action = move.dropAction();
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
    }
    return result;
}

} // namespace

void TestWaysIn::dropOfOneFileIsAConfirmedLoad_data()
{
    QTest::addColumn<QString>("over");
    QTest::newRow("the window's empty part") << QStringLiteral("Client");
    QTest::newRow("the Lives box") << QStringLiteral("txtLives");
    QTest::newRow("a disabled item list") << QStringLiteral("cbItem15");
}

void TestWaysIn::dropOfOneFileIsAConfirmedLoad()
{
    QFETCH(QString, over);
    SaveStateFixture file(16 * 1024, QStringLiteral("dropped state.ss4"));
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    // As file managers offer it: the address, and the path as text besides.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.path())});
    data.setText(file.path());

    // Offered as a move, taken as a copy: the file must stay where it is.
    const Dragged result = drag(editor, editor.get(over), data, Qt::CopyAction | Qt::MoveAction, true);
    QVERIFY(result.entered);
    QVERIFY(result.dropped);
    QCOMPARE(result.action, Qt::CopyAction);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QVERIFY(editor.get(QStringLiteral("cbItem15"))->isEnabled());
    QCOMPARE(editor.box("txtLives")->findChild<QLineEdit *>()->text(), QStringLiteral("5")); // no text dropped in
    QCOMPARE(file.bytes(), expected);

    // Save and the next Load dialog follow from the dropped file.
    editor.type("txtCoins", QStringLiteral("17"));
    expected[14068] = 17;
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
}

enum class Refused { TwoFiles, RemoteFile, FileOnAnotherHost, PlainText, Folder, MoveOnly };
Q_DECLARE_METATYPE(Refused)

void TestWaysIn::dropRefusedWhileDragging_data()
{
    QTest::addColumn<Refused>("kind");
    QTest::newRow("two files") << Refused::TwoFiles;
    QTest::newRow("a remote file") << Refused::RemoteFile;
    QTest::newRow("a file on another host") << Refused::FileOnAnotherHost;
    QTest::newRow("a path as plain text") << Refused::PlainText;
    QTest::newRow("a folder") << Refused::Folder;
    QTest::newRow("a file that may only be moved") << Refused::MoveOnly;
}

void TestWaysIn::dropRefusedWhileDragging()
{
    QFETCH(Refused, kind);
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    SaveStateFixture other(16 * 1024, QStringLiteral("other.ss1"));
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));

    QMimeData data;
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    switch (kind) {
    case Refused::TwoFiles:
        data.setUrls({QUrl::fromLocalFile(file.path()), QUrl::fromLocalFile(other.path())});
        break;
    case Refused::RemoteFile:
        data.setUrls({QUrl(QStringLiteral("https://example.org/saves/World%201.ss0"))});
        break;
    case Refused::FileOnAnotherHost: // would read as the local file under /server
        data.setUrls({QUrl(QStringLiteral("file://server") + file.path())});
        break;
    case Refused::PlainText:
        data.setText(file.path());
        break;
    case Refused::Folder:
        data.setUrls({QUrl::fromLocalFile(file.dir())});
        break;
    case Refused::MoveOnly:
        data.setUrls({QUrl::fromLocalFile(file.path())});
        actions = Qt::MoveAction;
        break;
    }
    for (const QString &over : {QStringLiteral("Client"), QStringLiteral("txtLives")}) {
        const Dragged result = drag(editor, editor.get(over), data, actions, false);
        QVERIFY2(!result.entered, qPrintable(over));
    }
    // A source that drops all the same opens nothing either.
    const Dragged result = drag(editor, editor.get(QStringLiteral("Client")), data, actions, true);
    QVERIFY(!result.dropped);
    QTest::qWait(50);
    QVERIFY(!editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
}

void TestWaysIn::dropOpensTheFileTheSystemMeans_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::newRow("through a link and ..") << true;
    QTest::newRow("not UTF-8, a look-alike beside it") << false;
}

// A dropped address is taken as it is: "lnk/.." is left for the system to resolve
// after the link, and a name that is no UTF-8 is refused rather than read with loss.
void TestWaysIn::dropOpensTheFileTheSystemMeans()
{
    QFETCH(bool, utf8);
    SaveStateFixture target; // lnk leads to sub/deep, so lnk/.. is sub
    QByteArray expected = exampleState(target);
    const QDir top(target.dir());
    QVERIFY(top.mkpath(QStringLiteral("sub/deep")));
    QVERIFY(QFile::rename(target.path(), top.filePath(QStringLiteral("sub/target.ss0"))));
    QVERIFY(QFile::link(QStringLiteral("sub/deep"), top.filePath(QStringLiteral("lnk"))));
    // Where cleaning the path or reading the name with loss would lead.
    const QString decoy = top.filePath(utf8 ? QStringLiteral("target.ss0") : QStringLiteral("bad\uFFFD.ss0"));
    QVERIFY(QFile::copy(top.filePath(QStringLiteral("sub/target.ss0")), decoy));
    const QByteArray decoyBytes = readAll(decoy);
    const OpenWatch decoyOpens(decoy);
    const QByteArray topUrl = QUrl::fromLocalFile(top.path()).toEncoded();
    const QUrl url = QUrl::fromEncoded(topUrl + (utf8 ? "/lnk/../target.ss0" : "/bad%FF.ss0"));

    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    QMimeData data;
    data.setUrls({url});
    const Dragged result = drag(editor, editor.get(QStringLiteral("Client")), data, Qt::CopyAction, true);
    QCOMPARE(result.entered, utf8);
    QCOMPARE(result.dropped, utf8);
    if (utf8) {
        QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
        editor.type("txtLives", QStringLiteral("12"));
        expected[1875] = 12;
        editor.save();
    } else {
        QTest::qWait(50);
        QVERIFY(!editor.get(QStringLiteral("cmdSave"))->isEnabled());
    }
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(decoyOpens.opens(), 0); // before the reading below
    QCOMPARE(readAll(top.filePath(QStringLiteral("sub/target.ss0"))), expected);
    QCOMPARE(readAll(decoy), decoyBytes);
}

void TestWaysIn::shortcutsLoadAndSave()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    QCOMPARE(editor.get<QPushButton>(QStringLiteral("cmdLoad"))->text(), QStringLiteral("Load"));
    QCOMPARE(editor.get<QPushButton>(QStringLiteral("cmdSave"))->text(), QStringLiteral("Save"));
    QCOMPARE(editor.get<QPushButton>(QStringLiteral("cmdClose"))->text(), QStringLiteral("Close"));

    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(file.path()));
        QTest::keyClick(&editor.form, Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    }

    // From inside a number box, which refuses every other letter.
    QLineEdit *lives = editor.box("txtLives")->findChild<QLineEdit *>();
    lives->setFocus();
    QTRY_VERIFY(lives->hasFocus());
    lives->setText(QStringLiteral("64"));
    expected[1875] = 64;
    QTest::keyClick(lives, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(file.bytes(), expected);
    QCOMPARE(lives->text(), QStringLiteral("64"));

    // And from a list.
    editor.list(QStringLiteral("cbItem2"))->setFocus();
    editor.list(QStringLiteral("cbItem2"))->SetItemIndex(13);
    expected[14035] = 13;
    QTest::keyClick(editor.list(QStringLiteral("cbItem2")), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(file.bytes(), expected);
    QCOMPARE(editor.errors, QStringList());
}

void TestWaysIn::saveShortcutOnlyWhileSaveIsEnabled()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    QSignalSpy saves(editor.get<QPushButton>(QStringLiteral("cmdSave")), &QPushButton::clicked);
    QSignalSpy loads(editor.get<QPushButton>(QStringLiteral("cmdLoad")), &QPushButton::clicked);
    QTest::keyClick(&editor.form, Qt::Key_S, Qt::ControlModifier);
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog());
        QTest::keyClick(&editor.form, Qt::Key_O, Qt::ControlModifier);
        // The buttons click a moment after the key, as a pressed button shows.
        QTRY_COMPARE(loads.count(), 1);
    }
    QTest::qWait(200);
    QCOMPARE(saves.count(), 0);
    QCOMPARE(editor.errors, QStringList());
}

void TestWaysIn::quitShortcutCloses()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("1")); // not saved

    QTimer::singleShot(0, &editor.form, [&editor] {
        QTest::keyClick(&editor.form, Qt::Key_Q, Qt::ControlModifier);
    });
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!editor.form.isVisible());
    QCOMPARE(file.bytes(), bytes);
}

QUILLBORNE_TEST_MAIN(TestWaysIn)
#include "tst_waysin.moc"
