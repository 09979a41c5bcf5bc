/*
 * Drives the whole editor window against save states in temporary folders and compares both the
 * controls and the file's bytes. An Editor shows the window, answers the Load dialog through a
 * hook and gathers reported failures in its errors list, which a test reads after each step. A
 * transfer seam lets some tests record, break or disturb single steps of a Save: a check, the
 * writes, then a reload. Expected files start as the example state and are changed at fixed
 * offsets: lives 1875, suit 1891, items 14034 to 14061, cards 14062 to 14064, coins 14068.
 */
#include "ComboBox.h"
#include "GradientCaption.h"
#include "Hooks.h"
#include "OpenDialog.h"
#include "SMB3.h"
#include "SaveStateFixture.h"
#include "SpinEdit.h"
#include "TestMain.h"
#include "XServer.h"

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

namespace {

// Built once by a lambda called on the spot. The order matters twice: tabOrderOnceLoaded() expects
// the Tab key to follow it, and mid(3) is used to skip lives, suit and coins and get only the card
// and item lists. There are 3 + 3 + 28 = 34 names.
const QStringList statusControls = [] {
    QStringList names = {QStringLiteral("txtLives"), QStringLiteral("cbSuit"), QStringLiteral("txtCoins")};
    for (int n = 1; n <= 3; ++n)
        names << QStringLiteral("cbCard%1").arg(n);
    for (int n = 1; n <= 28; ++n)
        names << QStringLiteral("cbItem%1").arg(n);
    return names;
}();

// The entry texts of the three lists, in the order of the codes the file stores.
const QStringList suitTexts = {QStringLiteral("Mario"),       QStringLiteral("Super Mario"),
                               QStringLiteral("Fire Suit"),   QStringLiteral("Racoon Suit"),
                               QStringLiteral("Frog Suit"),   QStringLiteral("Tanooki Suit"),
                               QStringLiteral("Hammer Suit")};
// A text's index is its code, so the codes run from 0 to 3, and 4 is the first one the card lists
// can't show.
const QStringList cardTexts = {QStringLiteral("None"), QStringLiteral("Mushroom"), QStringLiteral("Flower"),
                               QStringLiteral("Star")};
// Codes run from 0 to 13; SetItemIndex(8) picks P-Wing and 13 picks Music Box. The 14 texts go
// exactly twice into the 28 item lists, which loadShowsEveryField() relies on.
const QStringList itemTexts = {QStringLiteral("None"),   QStringLiteral("Mushroom"), QStringLiteral("Flower"),
                               QStringLiteral("Leaf"),   QStringLiteral("Frog"),     QStringLiteral("Tanooki"),
                               QStringLiteral("Hammer Suit"), QStringLiteral("Cloud"), QStringLiteral("P-Wing"),
                               QStringLiteral("Star"),   QStringLiteral("Anchor"),   QStringLiteral("Hammer"),
                               QStringLiteral("Whistle"), QStringLiteral("Music Box")};

// The editor window, shown, with failures collected instead of shown in a box.
class Editor
{
public:
    Editor()
    {
        // The hook is set on the application, not on this window, and it captures this. So a test
        // keeps one Editor at a time, and the destructor has to take the hook away again. It is
        // set before the window is shown, so that failures from then on are gathered too.
        TApplication::SetExceptionHook([this](const QString &caption, const QString &text) {
            captions << caption;
            errors << text;
        });
        form.show();
        // Only asks for activation; the window system grants it later. Tests that press real keys
        // or depend on the focus therefore wait with qWaitForWindowActive() first.
        form.activateWindow();
    }
    // Members are destroyed in reverse order, errors and captions before form. Clearing the hook
    // first means that nothing reported while the form goes down can be appended to lists that no
    // longer exist.
    ~Editor() { TApplication::SetExceptionHook({}); }

    template<typename T = QWidget>
    T *get(const QString &name) const { return controlOf<T>(form, name); }
    TSpinEdit *box(const char *name) const { return get<TSpinEdit>(QLatin1String(name)); }
    TComboBox *list(const QString &name) const { return get<TComboBox>(name); }

    // Through the real mouse path, so that a failure travels as in the program.
    void click(const char *button) { QTest::mouseClick(get<QPushButton>(QLatin1String(button)), Qt::LeftButton); }
    void load(const QString &fileName)
    {
        // The guard lasts for this one click, so the confirmed name answers no later dialog. The
        // file need not exist: tests also pass names of missing files to see the failure reported.
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(fileName));
        click("cmdLoad");
    }
    void save() { click("cmdSave"); }
    // From code: a field that belongs to the file stays so, one that does not stays so.
    void type(const char *name, const QString &text) { box(name)->findChild<QLineEdit *>()->setText(text); }
    // As the user does it, with keys pressed on the X server's keyboard. The
    // window must be active.
    void userType(const char *name, const QString &text)
    {
        // Focus first, since the keys go to whatever has it, then select all, so that the first
        // key replaces the old text. Typing "12" over "5" must give "12", not "512" or "125". Each
        // character goes through toLatin1(), so the text has to stay within Latin-1.
        focus(box(name));
        box(name)->selectAll(); // selecting is no edit
        for (const QChar c : text)
            QVERIFY(XServer::keyClick(XServer::Key::Char(c.toLatin1())));
    }
    void userStep(const char *name, quint32 keysym)
    {
        // A single press of a key such as Up or Down. It starts from the value in the box: after
        // userType() of "3", one Up gives "4".
        focus(box(name));
        QVERIFY(XServer::keyClick(keysym));
    }
    // Moves the list's selection down by the given number of entries.
    void userPick(const QString &name, int steps)
    {
        // The steps count from the entry selected now, not from the top, so a caller has to know
        // what the list shows. Two steps from "Leaf", code 3, end at "Tanooki", code 5.
        focus(list(name));
        for (int i = 0; i < steps; ++i)
            QVERIFY(XServer::keyClick(XServer::Key::Down));
    }
    static void focus(QWidget *control)
    {
        // A widget gets the focus only while its window is active, hence the wait. When the wait
        // fails, the failure is recorded and only this helper returns.
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
    }

    // Declared before the two lists, so it is destroyed after them; the destructor's reset of the
    // hook depends on that order.
    TfrmSMB3 form;
    QStringList captions;
    QStringList errors;
};

QString cannotOpen(const QString &path)
{
    return QStringLiteral("Cannot open file %1.").arg(path);
}

} // namespace

// The tests share no state: each makes its own files and its own Editor. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row.
class TestEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithOnlyLoadCloseAndAbout();
    void windowIsFixedWithoutMinimizeOrMaximize();
    void borderOnTheEdge();
    void centredOnTheScreenWhenFirstShown();
    void tabOrderOnceLoaded();
    void listsCarryTheCodeTexts();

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
    void fileReplacedDuringSaveGetsNothing();
    void fifoSwappedInAfterTheCheckIsNeverOpened();
    void reloadRefusesAFileReplacedDuringTheSave();
    void saveShortcutCorrectsTheBoxBeingEdited();

    void failureStopsWhereTheButtonIsConnected();
    void cancelledFirstLoadChangesNothing();
    void loadOnAnotherFilterReadsAndWritesNothing();
    void loadOfMissingFileEnablesAndReports();
    void saveGoesToLastConfirmedFile();
    void saveFailures_data();
    void saveFailures();
    void nameWithSpacesAndNonAsciiLetters();
    void closeEndsWithoutPrompt();

    void dropOfOneFileIsAConfirmedLoad_data();
    void dropOfOneFileIsAConfirmedLoad();
    void dropRefusedWhileDragging_data();
    void dropRefusedWhileDragging();
    void dropOpensTheFileTheSystemMeans_data();
    void dropOpensTheFileTheSystemMeans();
    void shortcutsLoadAndSave();
    void saveShortcutOnlyWhileSaveIsEnabled();
    void quitShortcutCloses();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void saveButtonNamesItsFile();
    void namesInTooltipsShowAsGiven_data();
    void namesInTooltipsShowAsGiven();
};

void TestEditor::startsWithOnlyLoadCloseAndAbout()
{
    Editor editor;
    // Tab moves the focus only in an active window, so the keyboard part below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    QCOMPARE(editor.form.windowTitle(), QStringLiteral("Quillborne"));
    for (const char *name : {"cmdLoad", "cmdClose", "cmdAbout"})
        QVERIFY2(editor.get(QLatin1String(name))->isEnabled(), name);
    // A copy, because the button and the labels are added for this test only and statusControls is
    // shared by the others.
    QStringList off = statusControls;
    off << QStringLiteral("cmdSave") << QStringLiteral("lblLives") << QStringLiteral("lblSuit")
        << QStringLiteral("lblCoins") << QStringLiteral("lblCards") << QStringLiteral("lblItems");
    for (const QString &name : std::as_const(off))
        QVERIFY2(!editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("0"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("0"));
    // Lives, suit and coins are the first three names and are skipped here: two of them are boxes
    // without an ItemIndex(), and the suit is asked for by itself below.
    for (const QString &name : statusControls.mid(3))
        QCOMPARE(editor.list(name)->ItemIndex(), -1);
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->ItemIndex(), -1);

    // The keyboard reaches only the three usable buttons.
    editor.get(QStringLiteral("cmdLoad"))->setFocus();
    QStringList visited;
    // Four presses for three buttons, so that the way back to the start is seen as well: from Load
    // to Close, About, Load and Close again. A disabled control that still took the focus would
    // turn up in between.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{QStringLiteral("cmdClose"), QStringLiteral("cmdAbout"),
                                   QStringLiteral("cmdLoad"), QStringLiteral("cmdClose")}));
}

void TestEditor::windowIsFixedWithoutMinimizeOrMaximize()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    // Our own title bar sits above the client area, and our own one-pixel border
    // around both; the window system adds no frame.
    auto *caption = editor.get<TGradientCaption>(QStringLiteral("RxGradientCaption1"));
    QCOMPARE(caption->FormCaption(), QStringLiteral("Quillborne"));
    // The bar starts at 1,1 because the border takes the outermost pixel. Its width of 676 is the
    // window's 678 less one pixel on either side.
    QCOMPARE(caption->geometry(), QRect(1, 1, 676, TGradientCaption::BarHeight));
    QWidget *client = editor.get(QStringLiteral("Client"));
    QCOMPARE(client->geometry(), QRect(1, 1 + TGradientCaption::BarHeight, 676, 251));
    // The form's contents area has to leave out both the border and the title bar, and match the
    // client area exactly.
    QCOMPARE(editor.form.contentsRect(), client->geometry());
    // The controls keep their places in the client area.
    const auto place = [&editor, client](const char *name) {
        // Mapped to the client area instead of read from geometry(), which is relative to the
        // direct parent. The places stay comparable however deeply a control is nested.
        const QWidget *control = editor.get(QLatin1String(name));
        return QRect(control->mapTo(client, QPoint()), control->size());
    };
    QCOMPARE(place("txtLives"), QRect(48, 8, 121, 23));
    QCOMPARE(place("cbItem1"), QRect(0, 128, 95, 22));
    QCOMPARE(place("cbItem28"), QRect(576, 224, 95, 22));
    QCOMPARE(place("cmdSave"), QRect(568, 8, 105, 25));
    QCOMPARE(place("cmdAbout"), QRect(568, 80, 105, 25));
    // Border, bar, client area, border. With the height of 275 that borderOnTheEdge() expects, the
    // bar is 275 - 251 - 2 = 22 pixels high.
    const QSize whole(678, 1 + TGradientCaption::BarHeight + 251 + 1);
    QCOMPARE(editor.form.size(), whole);
    QCOMPARE(editor.form.minimumSize(), whole);
    QCOMPARE(editor.form.maximumSize(), whole);

    // What any window manager reads: no decorations of its own (so no minimize or
    // maximize box), and a minimum size equal to the maximum.
    const QList<quint32> motif = XServer::property32(editor.form, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
    // The property is five 32-bit words: flags, functions, decorations, input mode and status.
    // Word 2 counts only if the flags in word 0 say that it was given, so the flag is checked
    // first.
    QCOMPARE(motif.size(), 5);
    QVERIFY(motif[0] & 2u); // decorations given
    QCOMPARE(motif[2], 0u);  // and there are none
    const QList<quint32> sizes = XServer::property32(editor.form, "WM_NORMAL_HINTS", "WM_SIZE_HINTS");
    // Word 0 holds the flags, words 5 and 6 the minimum width and height, 7 and 8 the maximum.
    // Fewer than nine words would make the reads below run past the end.
    QVERIFY(sizes.size() >= 9);
    QCOMPARE(sizes[0] & (16u | 32u), 16u | 32u); // minimum and maximum given
    QCOMPARE(QSize(int(sizes[5]), int(sizes[6])), whole);
    QCOMPARE(QSize(int(sizes[7]), int(sizes[8])), whole);
}

// What the X server shows at the window's edge: the border's colour all round,
// next to the title bar and the client area's face.
void TestEditor::borderOnTheEdge()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    const QColor frame = editor.get<TGradientCaption>(QStringLiteral("RxGradientCaption1"))->FrameColor();
    const QColor face = editor.form.palette().color(QPalette::Window);
    // If the two colours were alike, the pixel checks below could not tell the border from the
    // face, so the border is required to be darker.
    QVERIFY2(frame.lightness() < face.lightness(), qPrintable(frame.name() + QLatin1Char(' ') + face.name()));

    // The window is 678 by 275, so its last column is 677 and its last row 274. The first four
    // points are the corners; the others lie along the sides, those at y 11 beside the title bar,
    // which covers rows 1 to 22, and those at y 150 beside the client area.
    const QList<QPoint> edge = {QPoint(0, 0),   QPoint(677, 0),   QPoint(0, 274), QPoint(677, 274),
                                QPoint(338, 0), QPoint(0, 11),    QPoint(677, 11), QPoint(0, 150),
                                QPoint(677, 150), QPoint(338, 274)};
    const auto edgeColours = [&editor, &edge] {
        // Takes a new picture at each call. QTRY_COMPARE calls this again and again until the
        // window has been painted, so a picture taken once outside would never change.
        const QImage image = XServer::shown(editor.form);
        QList<QRgb> colours;
        for (const QPoint point : edge)
            colours << image.pixel(point);
        return colours;
    };
    QTRY_COMPARE(edgeColours(), QList<QRgb>(edge.size(), frame.rgb()));
    // Taken again once the border is known to be on the screen. Row 23 is the client area's first,
    // right under the bar, and 273 its last; columns 1 and 676 are its outer ones.
    const QImage image = XServer::shown(editor.form);
    QCOMPARE(image.size(), QSize(678, 275));
    // Inside the ring: the client area's face where no control is, in its corners.
    for (const QPoint inside : {QPoint(1, 23), QPoint(1, 273), QPoint(676, 273)})
        QCOMPARE(image.pixel(inside), face.rgb());
}

void TestEditor::centredOnTheScreenWhenFirstShown()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    const QPoint offset = editor.form.frameGeometry().center() - editor.form.screen()->geometry().center();
    // One pixel is allowed because QRect::center() rounds to whole pixels: a window 678 wide has
    // no pixel exactly in its middle.
    QVERIFY2(offset.manhattanLength() <= 1, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    // Shown again, it stays where it was moved.
    editor.form.hide();
    // Moved while hidden, so that the second showing would reveal a window that centres itself
    // every time. It must come up at 20,30 and not in the middle again.
    editor.form.move(20, 30);
    editor.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    QCOMPARE(editor.form.pos(), QPoint(20, 30));
}

void TestEditor::tabOrderOnceLoaded()
{
    SaveStateFixture file;
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());

    QStringList expected = {QStringLiteral("cmdSave"), QStringLiteral("cmdLoad"),
                            QStringLiteral("cmdClose"), QStringLiteral("cmdAbout")};
    // Ends with cmdSave again, which proves that the chain closes: 4 buttons, 34 fields and the
    // return make 39 stops.
    expected << statusControls << QStringLiteral("cmdSave");
    editor.get(QStringLiteral("cmdSave"))->setFocus();
    // Waits for the focus, since each Tab is sent to the focused widget and the list of visited
    // names starts from it.
    QTRY_VERIFY(editor.get(QStringLiteral("cmdSave"))->hasFocus());
    QStringList visited = {QApplication::focusWidget()->objectName()};
    // Bounded by the expected length, not by coming back to Save. A wrong order then ends in a
    // failed comparison instead of an endless loop.
    while (visited.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void TestEditor::listsCarryTheCodeTexts()
{
    Editor editor;
    // Gathers every entry the list has, so the comparison fails for one entry too many as well as
    // for a missing or misplaced one.
    const auto entries = [&editor](const QString &name) {
        const TComboBox *list = editor.list(name);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    QCOMPARE(entries(QStringLiteral("cbSuit")), suitTexts);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(entries(QStringLiteral("cbCard%1").arg(n)), cardTexts);
    for (int n = 1; n <= 28; ++n)
        QCOMPARE(entries(QStringLiteral("cbItem%1").arg(n)), itemTexts);
}

void TestEditor::loadShowsEveryField()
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
    // Item n of the example state holds code (n - 1) % 14: item 1 shows "None", item 14 "Music
    // Box" and item 15 "None" again. Each code is thus seen at two places.
    for (int n = 1; n <= 28; ++n)
        QCOMPARE(editor.list(QStringLiteral("cbItem%1").arg(n))->currentText(), itemTexts[(n - 1) % 14]);
    // Loading must not write: the bytes are compared with those from before the window existed.
    QCOMPARE(file.bytes(), bytes);
}

void TestEditor::unshowableBytes_data()
{
    // Offsets follow from the control's number: item 5 lies at 14034 + 4 = 14038, card 2 at 14062
    // + 1 = 14063.
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("shown");    // box value or list index
    QTest::addColumn<int>("afterSave"); // the byte once saved

    // Boxes and lists treat a byte out of range differently. A box shows the nearest value it can
    // hold and Save writes that, so 200 becomes 99. A list selects nothing, index -1, and Save
    // leaves the byte alone. Suit 7 and card 4 are each the first code beyond their list's last
    // entry.
    QTest::newRow("lives 200 shows and saves 99") << qint64(1875) << 200 << QStringLiteral("txtLives") << 99 << 99;
    QTest::newRow("coins 255 shows and saves 99") << qint64(14068) << 255 << QStringLiteral("txtCoins") << 99 << 99;
    QTest::newRow("suit 7 unselected, kept") << qint64(1891) << 7 << QStringLiteral("cbSuit") << -1 << 7;
    QTest::newRow("card 4 unselected, kept") << qint64(14063) << 4 << QStringLiteral("cbCard2") << -1 << 4;
    QTest::newRow("item 5 byte 20 kept") << qint64(14038) << 20 << QStringLiteral("cbItem5") << -1 << 20;
    QTest::newRow("item 28 byte 255 kept") << qint64(14061) << 255 << QStringLiteral("cbItem28") << -1 << 255;
}

void TestEditor::unshowableBytes()
{
    QFETCH(qint64, offset);
    QFETCH(int, stored);
    QFETCH(QString, control);
    QFETCH(int, shown);
    QFETCH(int, afterSave);
    SaveStateFixture file;
    // Taken before the odd byte goes in, then set to the byte awaited after Save. In the first row
    // the file holds 200 at 1875 while expected holds 99 there; all other bytes are equal.
    QByteArray expected = exampleState(file);
    file.setByte(offset, stored);
    expected[offset] = static_cast<char>(afterSave);

    Editor editor;
    editor.load(file.path());
    QWidget *widget = editor.get(control);
    // Gives the value of either kind of control, so that one table can serve both. The cast to
    // TComboBox is not checked, so a row may name only a box or a list.
    const auto value = [widget] {
        if (auto *box = qobject_cast<TSpinEdit *>(widget))
            return box->Value();
        return qobject_cast<TComboBox *>(widget)->ItemIndex();
    };
    QCOMPARE(value(), shown);

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
    // Save has read the file again by now. A corrected box shows the corrected byte, and a list
    // with an unknown code is still unselected.
    QCOMPARE(value(), shown);
}

void TestEditor::saveRightAfterLoadChangesNothing()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    // Nothing was edited, so every field written must give back the very byte that was read. A
    // wrong offset or a wrong conversion in either direction would alter the file.
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
}

void TestEditor::saveWritesOnlyTheFieldsThenShowsTheFile()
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
    // One field of each kind changes: both boxes, the suit, a card and an item. Item 3 is at 14034
    // + 2 = 14036 and card 3 at 14062 + 2 = 14064. Comparing the whole file also shows that
    // nothing beside these five bytes was touched.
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

// A file that ends right before the coins: lives and suit lie inside it.
void TestEditor::failingLoadStopsAtTheFailingField()
{
    SaveStateFixture full;
    exampleState(full);
    // A file of 14068 bytes has offsets 0 to 14067, so the coins at 14068 are the first byte
    // outside. The items and cards, at lower offsets, would still fit; what stays unread is
    // decided by the order of reading, not by the offset.
    SaveStateFixture cut(14068, QStringLiteral("cut.ss0"));
    cut.setByte(1875, 7);
    cut.setByte(1891, 1);
    const QByteArray cutBytes = cut.bytes();

    Editor editor;
    // The complete file goes first, to give every control a known value. Only then can it be seen
    // which controls the second load changed and which it left.
    editor.load(full.path());
    editor.load(cut.path());
    // A single message, because the load ends at the first field that fails and does not go on to
    // complain about the others.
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
void TestEditor::passOrders()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    QList<QPair<Transfer, qint64>> seen;
    // Set up after the load, so that only the transfers of the Save are recorded. The pairs keep
    // their order, which is what this test compares.
    TransferSeam seam([&seen](Transfer transfer, qint64 offset) { seen.append({transfer, offset}); });

    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);

    // One check comes before any write. The writes then go lives, suit, coins, cards, items.
    QList<QPair<Transfer, qint64>> expected = {{Transfer::Check, 1875}, {Transfer::Write, 1875},
                                               {Transfer::Write, 1891}, {Transfer::Write, 14068}};
    for (qint64 card = 14062; card <= 14064; ++card)
        expected.append({Transfer::Write, card});
    for (qint64 item = 14034; item <= 14061; ++item)
        expected.append({Transfer::Write, item});
    // Reading takes the coins before the suit, while writing takes the suit first.
    // failingLoadStopsAtTheFailingField() and failingWriteEndsThePass() depend on these two
    // orders. In all there is 1 check, 34 writes and 34 reads.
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
void TestEditor::failingWriteEndsThePass()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("9"));
    editor.list(QStringLiteral("cbSuit"))->SetItemIndex(5);
    editor.type("txtCoins", QStringLiteral("10"));
    editor.list(QStringLiteral("cbItem1"))->SetItemIndex(13);
    // Only lives and suit are expected to change, as they are the two writes before the one that
    // fails. The coins and item 1 were edited as well, but come third and later.
    expected[1875] = 9;
    expected[1891] = 5;

    int writes = 0;
    TransferSeam seam([&writes](Transfer transfer, qint64) {
        // The counter goes up only for writes, since the check and the reads stop at the first
        // condition. The third write is the coins, so the error is thrown there, in place of a
        // real failure of the disk.
        if (transfer == Transfer::Write && ++writes == 3)
            throw EWriteError(QStringLiteral("Stream write error"));
    });
    editor.save();
    // The exception's text has no full stop; the report adds it.
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Stream write error.")});
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("10")); // no reload
    QCOMPARE(editor.list(QStringLiteral("cbItem1"))->ItemIndex(), 13);
}

// The three ways in which the Load of B fails. The metatype declaration below lets the values be
// stored in the test's table and fetched from it.
enum class LoadTrouble { Locked, SharedLocked, TooShort };
Q_DECLARE_METATYPE(LoadTrouble)

void TestEditor::failedLoadThenSave_data()
{
    QTest::addColumn<LoadTrouble>("trouble");
    QTest::addColumn<bool>("edit");
    // With nothing edited, Save must leave B as it was. With edits, only the edited fields may
    // change, even though the window still shows A's values everywhere else.
    QTest::newRow("locked, nothing edited") << LoadTrouble::Locked << false;
    QTest::newRow("locked, lives and an item edited") << LoadTrouble::Locked << true;
    QTest::newRow("shared lock, lives and an item edited") << LoadTrouble::SharedLocked << true;
    QTest::newRow("too short, nothing edited") << LoadTrouble::TooShort << false;
    QTest::newRow("too short, lives and an item edited") << LoadTrouble::TooShort << true;
}

// Load A, then a Load of B that fails: the window still shows A's values, and Save
// must not write them into B.
void TestEditor::failedLoadThenSave()
{
    QFETCH(LoadTrouble, trouble);
    QFETCH(bool, edit);
    SaveStateFixture a;
    const QByteArray aBytes = exampleState(a);
    // B ends right before the coins when too short: lives and suit are read, the rest is not.
    SaveStateFixture b(trouble == LoadTrouble::TooShort ? 14068 : 16 * 1024, QStringLiteral("b.ss0"));
    // Unlike A's lives 5 and suit 3, so that one of A's values written into B would show in the
    // comparison.
    b.setByte(1875, 7);
    b.setByte(1891, 1);
    QByteArray expected = b.bytes();

    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(a.path());
    {
        // Held only for this block: the lock is gone before Save runs, so the write itself can
        // succeed. The pointer stays empty for the file that is too short, which needs no lock to
        // fail.
        std::unique_ptr<LockHolder> lock;
        if (trouble != LoadTrouble::TooShort) {
            // Both kinds of lock make the Load fail, the shared one too, although it would let
            // others read.
            lock = std::make_unique<LockHolder>(
                b.path(), trouble == LoadTrouble::Locked ? LockHolder::Exclusive : LockHolder::Shared);
            QVERIFY(lock->holds());
        }
        editor.load(b.path());
    }
    QCOMPARE(editor.errors.size(), 1);
    // Emptied so that the messages counted after Save are those of Save alone.
    editor.errors.clear();
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42")); // still A's

    if (edit) {
        // Real key presses, not type() or SetItemIndex(): a field that wasn't read is written only
        // once the user has edited it, and a value set from code doesn't count as an edit.
        editor.userType("txtLives", QStringLiteral("12"));
        editor.userPick(QStringLiteral("cbItem4"), 2); // from A's "Leaf" to "Tanooki"
        expected[1875] = 12;
        // Item 4 lies at 14034 + 3 = 14037, and two steps down from "Leaf", code 3, give 5.
        expected[14037] = 5;
    }
    // For the short B the writes go through although the coins lie outside the file. The coins
    // were neither read nor edited, so Save has nothing to write there;
    // fileShrunkBeforeSaveGetsNothing() shows the opposite case, where they had been read.
    editor.save();
    if (trouble == LoadTrouble::TooShort) // the reload fails at the coins again
        QCOMPARE(editor.errors.size(), 1);
    else
        QCOMPARE(editor.errors, QStringList());
    QCOMPARE(b.bytes(), expected);
    QCOMPARE(a.bytes(), aBytes);
}

void TestEditor::fieldsNotReadSaySo()
{
    SaveStateFixture a;
    exampleState(a);
    SaveStateFixture cut(14068, QStringLiteral("cut.ss0"));
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(a.path());
    // After a complete load no field may carry a note, so any note found later comes from the
    // second load.
    for (const QString &name : statusControls)
        QCOMPARE(editor.get(name)->toolTip(), QString());

    editor.load(cut.path()); // lives read, then the coins fail
    const QString note = QStringLiteral("Not read from %1: Save leaves this byte as it is").arg(cut.path());
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(), QString());
    // One box, the suit and the very last field to be read, so that the note is seen to reach the
    // end of the pass. Tooltip and accessible description must agree.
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
    // With 100 bytes the very first read, lives at 1875, already fails. So even lives is a field
    // not read, and a single Down key has to make it the user's own.
    editor.load(other.path());
    editor.userStep("txtLives", XServer::Key::Down);
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(), QString());
}

void TestEditor::fileShrunkBeforeSaveGetsNothing()
{
    SaveStateFixture file;
    exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("77"));
    // The cut is made behind the editor's back, after the load. Lives at 1875 and suit at 1891
    // still fit into 14000 bytes, the coins do not.
    QByteArray shrunk = file.bytes().left(14000);
    file.write(shrunk);

    editor.save();
    QCOMPARE(editor.errors,
             QStringList{QStringLiteral("Cannot write byte 14068 of file %1: the file is too short.").arg(file.path())});
    // Lives would have fitted, yet it isn't written either: the check finds the coins out of reach
    // before the first write. So the file is not left half saved.
    QCOMPARE(file.bytes(), shrunk);
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("77"));
}

void TestEditor::fileReplacedDuringSaveGetsNothing()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    // Differs from the example state in every field checked here, so a byte that lands in the
    // wrong file can be told.
    const QByteArray newer(16 * 1024, '\x01');
    const QString kept = QDir(file.dir()).filePath(QStringLiteral("kept.ss0"));
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("66"));
    editor.list(QStringLiteral("cbSuit"))->SetItemIndex(0);
    editor.type("txtCoins", QStringLiteral("11"));
    // Coins were edited to 11 as well, but that write has to be refused, so the expected bytes
    // leave it out.
    expected[1875] = 66;
    expected[1891] = 0;

    // Right before the suit's write opens the file: that byte still reaches the
    // file the pass began with, the next one would reach the new file.
    TransferSeam seam([&](Transfer transfer, qint64 offset) {
        // Puts the new file under the old name and moves the old one to kept. This happens at the
        // second write, with lives already written.
        if (transfer == Transfer::Write && offset == 1891)
            replaceFile(file.path(), kept, newer);
    });
    editor.save();
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Cannot write byte 14068 of file %1: another file has taken its place.")
                                            .arg(file.path())});
    QCOMPARE(file.bytes(), newer);
    // The original, now under its other name, has lives and suit from this pass and the old bytes
    // after them.
    QCOMPARE(readAll(kept), expected);
}

void TestEditor::fifoSwappedInAfterTheCheckIsNeverOpened()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    const QString kept = QDir(file.dir()).filePath(QStringLiteral("kept.ss0"));
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("55"));

    // Declared outside the callback so that it outlives the Save and can be asked for its count
    // afterwards.
    std::unique_ptr<OpenWatch> watch;
    TransferSeam seam([&](Transfer transfer, qint64) {
        if (transfer != Transfer::Check)
            return;
        // The watch starts only once the FIFO is in place, so it counts openings of the FIFO and
        // none of the state before it. Any transfer other than the check is left alone.
        replaceWithFifo(file.path(), kept);
        watch = std::make_unique<OpenWatch>(file.path());
    });
    editor.save();
    // Proves that the check step was reached and the swap made; without it the count of 0 below
    // would mean nothing.
    QVERIFY(watch);
    QCOMPARE(editor.errors, QStringList{cannotOpen(file.path())});
    // Opening a FIFO can block until someone opens its other end, so being refused after an
    // opening would not be enough. It must be recognised without being opened at all.
    QCOMPARE(watch->opens(), 0);
    // Not even lives, the first write, reached the original.
    QCOMPARE(readAll(kept), bytes);
}

// The writes all reached the file the pass began with; the reload must not show
// another file's values as if the edits had been lost.
void TestEditor::reloadRefusesAFileReplacedDuringTheSave()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    const QByteArray newer(16 * 1024, '\x01');
    const QString kept = QDir(file.dir()).filePath(QStringLiteral("kept.ss0"));
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("66"));
    expected[1875] = 66;

    TransferSeam seam([&](Transfer transfer, qint64 offset) {
        // 14061 is item 28, the last write of the pass. That byte still goes to the original, so
        // all writes succeed and the reload's first read, at 1875, is the first to meet the new
        // file.
        if (transfer == Transfer::Write && offset == 14061)
            replaceFile(file.path(), kept, newer);
    });
    editor.save();
    QCOMPARE(editor.errors, QStringList{QStringLiteral("Cannot read byte 1875 of file %1: another file has taken its place.")
                                            .arg(file.path())});
    QCOMPARE(readAll(kept), expected);
    QCOMPARE(file.bytes(), newer);
    // The new file holds 1 there. The box must keep the 66 that was saved into the original.
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("66"));
}

// Ctrl+S leaves the focus where it was; the number typed must still be corrected
// as when the button is clicked.
void TestEditor::saveShortcutCorrectsTheBoxBeingEdited()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    // The box takes three digits while it is being edited, and is corrected to its highest value,
    // 99, only when the edit ends. Saving has to bring that about although the focus never leaves
    // the box.
    editor.userType("txtLives", QStringLiteral("150"));
    expected[1875] = 99;
    QVERIFY(XServer::keyClick(XServer::Key::Char('s'), Qt::ControlModifier));
    // Polled, because the shortcut takes effect some time after the key has been sent.
    QTRY_COMPARE(file.bytes(), expected);
    QCOMPARE(editor.errors, QStringList());
}

// Without an event around it: the connection itself must catch and report.
void TestEditor::failureStopsWhereTheButtonIsConnected()
{
    SaveStateFixture file;
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("gone.ss0"));
    Editor editor;
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(missing));
        // Emits the signal directly, so no mouse event is being delivered whose handling could
        // catch the exception. One that escaped the connected code would end up in this test
        // function.
        Q_EMIT editor.get<QPushButton>(QStringLiteral("cmdLoad"))->clicked();
    }
    Q_EMIT editor.get<QPushButton>(QStringLiteral("cmdSave"))->clicked();
    // Two equal messages, one from the Load and one from the Save. The missing file became the one
    // to save into although it could not be read.
    QCOMPARE(editor.errors, (QStringList{cannotOpen(missing), cannotOpen(missing)}));
}

void TestEditor::cancelledFirstLoadChangesNothing()
{
    Editor editor;
    {
        // Scoped to the click, so the hook is gone before the checks.
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog());
        editor.click("cmdLoad");
    }
    QVERIFY(!editor.get(QStringLiteral("cmdSave"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(!editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.errors, QStringList());
}

// A file confirmed on any filter but the first enables the window, but neither
// Load nor Save touches it.
void TestEditor::loadOnAnotherFilterReadsAndWritesNothing()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    {
        // The 2 picks the second filter. load() confirms without naming a filter, so the dialog is
        // answered here by hand.
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(file.path(), 2));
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
    // Two fields were edited and Save was enabled, yet the file still holds the example state.
    QCOMPARE(file.bytes(), bytes);
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9")); // nothing read back either
}

void TestEditor::loadOfMissingFileEnablesAndReports()
{
    SaveStateFixture file;
    const QString missing = QDir(file.dir()).filePath(QStringLiteral("typed name.ss0"));
    Editor editor;
    editor.load(missing);

    QCOMPARE(editor.errors, QStringList{cannotOpen(missing)});
    QCOMPARE(editor.captions, QStringList{QStringLiteral("Quillborne")});
    // The controls are enabled by the confirmed name, not by a successful reading. That is why
    // lives and suit below still show their starting values in an enabled window.
    QVERIFY(editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QVERIFY(editor.get(QStringLiteral("lblItems"))->isEnabled());
    for (const QString &name : statusControls)
        QVERIFY2(editor.get(name)->isEnabled(), qPrintable(name));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("0"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->ItemIndex(), -1);
    // Trying to load a name must not bring the file into being.
    QVERIFY(!QFile::exists(missing));
}

void TestEditor::saveGoesToLastConfirmedFile()
{
    SaveStateFixture first;
    QByteArray expected = exampleState(first);
    Editor editor;
    editor.load(first.path());
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog()); // a second Load, cancelled
        editor.click("cmdLoad");
    }
    // The cancelled dialog neither cleared the fields nor changed which file Save writes into; the
    // rest of the test shows the latter.
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));

    editor.type("txtLives", QStringLiteral("3"));
    expected[1875] = 3;
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(first.bytes(), expected);
}

// What is done to the file between the load and the Save. All three are to end in the same
// message.
enum class SaveTrouble { ReadOnly, Deleted, Locked };
Q_DECLARE_METATYPE(SaveTrouble)

void TestEditor::saveFailures_data()
{
    QTest::addColumn<SaveTrouble>("trouble");
    QTest::newRow("read-only") << SaveTrouble::ReadOnly;
    QTest::newRow("deleted after load") << SaveTrouble::Deleted;
    QTest::newRow("locked by another holder") << SaveTrouble::Locked;
}

void TestEditor::saveFailures()
{
    QFETCH(SaveTrouble, trouble);
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("77"));

    // Both holders are declared outside the switch, so that the lock or the read-only state is
    // still in force when Save runs. At most one of them is filled.
    std::unique_ptr<LockHolder> lock;
    std::optional<ReadOnlyFile> readOnly;
    switch (trouble) {
    case SaveTrouble::ReadOnly:
        readOnly.emplace(file.path());
        // Setting a file read-only doesn't stop every user: an administrator may be able to write
        // all the same, and then this row can't be tested.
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
    QCOMPARE(editor.errors, QStringList{cannotOpen(file.path())});
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("77")); // no reload
    if (trouble == SaveTrouble::Deleted)
        QVERIFY(!QFile::exists(file.path())); // not created again
    else
        QCOMPARE(file.bytes(), bytes);
}

void TestEditor::nameWithSpacesAndNonAsciiLetters()
{
    // The dash lies outside Latin-1 and the accented letters outside ASCII, so the name survives
    // only if it is never squeezed through a narrower encoding on its way to the file.
    SaveStateFixture file(16 * 1024, QStringLiteral("Mário 3 – mundo 8 (cópia).ss2"));
    QByteArray expected = exampleState(file);
    Editor editor;
    editor.load(file.path());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    editor.list(QStringLiteral("cbItem28"))->SetItemIndex(11);
    // Item 28, the last one, at 14061; code 11 is "Hammer".
    expected[14061] = 11;
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
}

void TestEditor::closeEndsWithoutPrompt()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("1")); // not saved

    // Run the event loop as the program does: closing the window must end it.
    QTimer::singleShot(0, &editor.form, [&editor] { editor.click("cmdClose"); });
    // exec() would never return if a prompt kept the window open. This ends it after ten seconds
    // with 1, which the next line tells apart from the 0 of a normal end.
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(1); }); // a prompt would stop here
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!editor.form.isVisible());
    QCOMPARE(editor.errors, QStringList());
    // The typed lives were dropped without a word: closing doesn't save.
    QCOMPARE(file.bytes(), bytes);
}

namespace {

// One drag over the editor as the window system hands it to the window: enter,
// one move, then a drop only if asked. Shift held, as a user asking for a move.
// Gives whether the window took the drag and which action it chose.
struct Dragged
{
    // True only if both the enter and the move were accepted.
    bool entered = false;
    bool dropped = false;
    // The action of the drop if there was one, otherwise that of the move.
    Qt::DropAction action = Qt::IgnoreAction;
};

// Needs a window that has been shown, since windowHandle() is null before the native window
// exists. Callers wait for the exposure first.
Dragged drag(Editor &editor, QWidget *over, const QMimeData &data, Qt::DropActions actions, bool drop)
{
    // The events go to the QWindow and not to the widget under the pointer. Qt itself then finds
    // the widget and passes the event on, so a child that takes drops of its own, such as a number
    // box, gets its chance to interfere as it would in real use.
    QWindow *window = editor.form.windowHandle();
    const QPoint pos = over->mapTo(&editor.form, over->rect().center());
    Dragged result;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &enter);
    result.entered = enter.isAccepted();
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &move);
    result.entered = result.entered && move.isAccepted();
    // The drop is sent even if enter and move were refused, so that dropRefusedWhileDragging() can
    // play a source that doesn't heed the refusal.
    if (drop) {
        QDropEvent dropped(pos, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(window, &dropped);
        result.dropped = dropped.isAccepted();
        result.action = dropped.dropAction();
    } else {
        result.action = move.dropAction();
        // A drag that isn't dropped has to be ended, or the next call would start while Qt still
        // believes this one to be over the window.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
    }
    return result;
}

QString saveTip(const QString &path)
{
    return QStringLiteral("Saves into %1").arg(path);
}

} // namespace

void TestEditor::dropOfOneFileIsAConfirmedLoad_data()
{
    // Where the pointer is at the drop. Nothing is loaded at that moment, so the Lives box and the
    // item list are both disabled, and the drop still has to reach the window.
    QTest::addColumn<QString>("over");
    QTest::newRow("the window's empty part") << QStringLiteral("Client");
    QTest::newRow("the Lives box") << QStringLiteral("txtLives");
    QTest::newRow("a disabled item list") << QStringLiteral("cbItem15");
}

void TestEditor::dropOfOneFileIsAConfirmedLoad()
{
    QFETCH(QString, over);
    SaveStateFixture file(16 * 1024, QStringLiteral("dropped state.ss4"));
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));
    // As file managers offer it: the address, and the path as text besides.
    QMimeData data;
    // Both forms are offered together. A number box could take the text for itself, so the test
    // drops over one and looks into its line edit afterwards.
    data.setUrls({QUrl::fromLocalFile(file.path())});
    data.setText(file.path());

    // Offered as a move, taken as a copy: the file must stay where it is.
    const Dragged result = drag(editor, editor.get(over), data, Qt::CopyAction | Qt::MoveAction, true);
    QVERIFY(result.entered);
    QVERIFY(result.dropped);
    QCOMPARE(result.action, Qt::CopyAction);
    // Polled, so the load may come after the drop event has been answered.
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QVERIFY(editor.get(QStringLiteral("cbItem15"))->isEnabled());
    QCOMPARE(editor.box("txtLives")->findChild<QLineEdit *>()->text(), QStringLiteral("5")); // no text dropped in
    QCOMPARE(file.bytes(), expected);

    // Save and the next Load dialog follow from the dropped file.
    editor.type("txtCoins", QStringLiteral("17"));
    expected[14068] = 17;
    // No dialog hook is set here: Save has to know its file from the drop alone.
    editor.save();
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
}

// One value for each kind of drag that must be turned away while it is still over the window.
enum class Refused { TwoFiles, RemoteFile, FileOnAnotherHost, PlainText, Folder, MoveOnly };
Q_DECLARE_METATYPE(Refused)

void TestEditor::dropRefusedWhileDragging_data()
{
    QTest::addColumn<Refused>("kind");
    QTest::newRow("two files") << Refused::TwoFiles;
    QTest::newRow("a remote file") << Refused::RemoteFile;
    QTest::newRow("a file on another host") << Refused::FileOnAnotherHost;
    QTest::newRow("a path as plain text") << Refused::PlainText;
    QTest::newRow("a folder") << Refused::Folder;
    QTest::newRow("a file that may only be moved") << Refused::MoveOnly;
}

void TestEditor::dropRefusedWhileDragging()
{
    QFETCH(Refused, kind);
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    SaveStateFixture other(16 * 1024, QStringLiteral("other.ss1"));
    Editor editor;
    QVERIFY(QTest::qWaitForWindowExposed(&editor.form));

    QMimeData data;
    // Copy is among the actions for every kind but MoveOnly, so the other kinds can be refused
    // only for what they carry.
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    switch (kind) {
    case Refused::TwoFiles:
        data.setUrls({QUrl::fromLocalFile(file.path()), QUrl::fromLocalFile(other.path())});
        break;
    case Refused::RemoteFile:
        // A single address with a file's name and ending, refused only because it isn't local.
        data.setUrls({QUrl(QStringLiteral("https://example.org/saves/World%201.ss0"))});
        break;
    case Refused::FileOnAnotherHost: // would read as the local file under /server
        // The host part is what makes it foreign. The path behind it is that of an existing local
        // state, so code that looked at the path alone would accept it.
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
        // The file itself would be welcome. Without the copy action, taking it would mean agreeing
        // that the source removes it afterwards.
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
    // An accepted drop may load a moment later, so the event loop gets some time before the
    // checks. Save still being disabled then shows that no file was confirmed.
    QTest::qWait(50);
    QVERIFY(!editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), bytes);
}

void TestEditor::dropOpensTheFileTheSystemMeans_data()
{
    QTest::addColumn<bool>("utf8");
    // Chooses between two addresses: a valid one whose path only the file system can resolve, and
    // one whose name is no valid UTF-8.
    QTest::newRow("through a link and ..") << true;
    QTest::newRow("not UTF-8, a look-alike beside it") << false;
}

// A dropped address is taken as it is: "lnk/.." is left for the system to resolve
// after the link, and a name that is no UTF-8 is refused rather than read with loss.
void TestEditor::dropOpensTheFileTheSystemMeans()
{
    QFETCH(bool, utf8);
    SaveStateFixture target; // lnk leads to sub/deep, so lnk/.. is sub
    QByteArray expected = exampleState(target);
    const QDir top(target.dir());
    QVERIFY(top.mkpath(QStringLiteral("sub/deep")));
    // The state moves into sub, so target.path() names nothing any more. It is read below under
    // its new path.
    QVERIFY(QFile::rename(target.path(), top.filePath(QStringLiteral("sub/target.ss0"))));
    QVERIFY(QFile::link(QStringLiteral("sub/deep"), top.filePath(QStringLiteral("lnk"))));
    // Where cleaning the path or reading the name with loss would lead.
    const QString decoy = top.filePath(utf8 ? QStringLiteral("target.ss0") : QStringLiteral("bad\uFFFD.ss0"));
    QVERIFY(QFile::copy(top.filePath(QStringLiteral("sub/target.ss0")), decoy));
    const QByteArray decoyBytes = readAll(decoy);
    // Started after the copy was made and read, so that those openings are not counted.
    const OpenWatch decoyOpens(decoy);
    const QByteArray topUrl = QUrl::fromLocalFile(top.path()).toEncoded();
    // Put together in encoded form, because a QString could not carry the byte FF. The ".." has to
    // stay in the address until it reaches the editor.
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
        // Saving goes through the link as well, so the write has to arrive in sub/target.ss0 just
        // as the read came from there.
        editor.type("txtLives", QStringLiteral("12"));
        expected[1875] = 12;
        editor.save();
    } else {
        QTest::qWait(50);
        QVERIFY(!editor.get(QStringLiteral("cmdSave"))->isEnabled());
    }
    QCOMPARE(editor.errors, QStringList());
    // Bytes alone would not show that the decoy had been read, so its openings are counted too.
    QCOMPARE(decoyOpens.opens(), 0); // before the reading below
    QCOMPARE(readAll(top.filePath(QStringLiteral("sub/target.ss0"))), expected);
    QCOMPARE(readAll(decoy), decoyBytes);
}

void TestEditor::shortcutsLoadAndSave()
{
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    QCOMPARE(editor.get<QPushButton>(QStringLiteral("cmdLoad"))->text(), QStringLiteral("Load"));
    QCOMPARE(editor.get<QPushButton>(QStringLiteral("cmdSave"))->text(), QStringLiteral("Save"));
    QCOMPARE(editor.get<QPushButton>(QStringLiteral("cmdClose"))->text(), QStringLiteral("Close"));

    {
        // The block ends only after the wait. The dialog opens some time after the key, and the
        // hook must still be there to answer it.
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, confirmFile(file.path()));
        QTest::keyClick(&editor.form, Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    }

    // From inside a number box, which refuses every other letter.
    QLineEdit *lives = editor.box("txtLives")->findChild<QLineEdit *>();
    // The key below goes to this line edit, so the shortcut has to work from inside the box and
    // must not be swallowed by it as a refused letter.
    lives->setFocus();
    QTRY_VERIFY(lives->hasFocus());
    lives->setText(QStringLiteral("64"));
    expected[1875] = 64;
    QTest::keyClick(lives, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(file.bytes(), expected);
    // Neither the letter s nor the correction at saving has changed the 64.
    QCOMPARE(lives->text(), QStringLiteral("64"));

    // And from a list.
    editor.list(QStringLiteral("cbItem2"))->setFocus();
    editor.list(QStringLiteral("cbItem2"))->SetItemIndex(13);
    // Item 2 lies at 14034 + 1 = 14035. The 64 saved before stays in expected, since both Saves go
    // to the same file.
    expected[14035] = 13;
    QTest::keyClick(editor.list(QStringLiteral("cbItem2")), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(file.bytes(), expected);
    QCOMPARE(editor.errors, QStringList());
}

void TestEditor::saveShortcutOnlyWhileSaveIsEnabled()
{
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    // The spies count clicks whether they come from the mouse or from a shortcut, so a Save set
    // off by Ctrl+S would be seen here.
    QSignalSpy saves(editor.get<QPushButton>(QStringLiteral("cmdSave")), &QPushButton::clicked);
    QSignalSpy loads(editor.get<QPushButton>(QStringLiteral("cmdLoad")), &QPushButton::clicked);
    QTest::keyClick(&editor.form, Qt::Key_S, Qt::ControlModifier);
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog());
        // The counterpart that proves the test can see anything: if Ctrl+O clicks Load, then keys
        // do reach the shortcuts, and a count of 0 for Save means that it was refused.
        QTest::keyClick(&editor.form, Qt::Key_O, Qt::ControlModifier);
        // The buttons click a moment after the key, as a pressed button shows.
        QTRY_COMPARE(loads.count(), 1);
    }
    // Ctrl+S was sent before Ctrl+O, but a click of Save could still be on its way; this leaves it
    // time to show.
    QTest::qWait(200);
    QCOMPARE(saves.count(), 0);
    QCOMPARE(editor.errors, QStringList());
}

void TestEditor::quitShortcutCloses()
{
    SaveStateFixture file;
    const QByteArray bytes = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    editor.type("txtLives", QStringLiteral("1")); // not saved

    // Delayed until exec() runs, as closing the last window can only end an event loop that has
    // been started.
    QTimer::singleShot(0, &editor.form, [&editor] {
        QTest::keyClick(&editor.form, Qt::Key_Q, Qt::ControlModifier);
    });
    // Ends a loop that would go on for ever if the key did nothing or a prompt appeared; the 1
    // then fails the comparison below.
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!editor.form.isVisible());
    QCOMPARE(file.bytes(), bytes);
}

void TestEditor::enterPressesTheFocusedButton_data()
{
    using namespace XServer::Key;
    QTest::addColumn<QString>("button");
    // An X key symbol, not a Qt key: Return and the keypad's Enter are two different symbols
    // there.
    QTest::addColumn<quint32>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressed");
    // Three buttons with three keys each, plus the two rows after the loop, make eleven rows.
    for (const char *button : {"cmdLoad", "cmdSave", "cmdClose"}) {
        const QString name = QLatin1String(button);
        QTest::addRow("%s, Return", button) << name << Return << 0 << true;
        QTest::addRow("%s, keypad Enter", button) << name << KP_Enter << 0 << true;
        QTest::addRow("%s, Ctrl+Return", button) << name << Return << int(Qt::ControlModifier) << false;
    }
    QTest::newRow("cmdSave, Shift+Return") << QStringLiteral("cmdSave") << Return << int(Qt::ShiftModifier) << false;
    QTest::newRow("cmdLoad, Space as before") << QStringLiteral("cmdLoad") << Char(' ') << 0 << true;
}

// Keys on the X server's keyboard while a button has the focus: Return and the
// keypad's Enter press it; with Ctrl or Shift held they do not.
void TestEditor::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(quint32, key);
    QFETCH(int, modifiers);
    QFETCH(bool, pressed);
    QVERIFY(XServer::available());
    SaveStateFixture file;
    QByteArray expected = exampleState(file);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    // Save is disabled before a file is confirmed and could neither take the focus nor be pressed.
    editor.load(file.path());
    // Not saved yet, so each button leaves its own trace: Load puts the 5 back, Save writes 12
    // into the file, and Close or an unanswered key leaves the file at 5.
    editor.type("txtLives", QStringLiteral("12"));

    int dialogs = 0;
    // Set up after editor.load(), which uses a hook of its own for its click. This one counts the
    // dialogs and then confirms the same file by handing on to confirmFile().
    const HookGuard dialog(&TOpenDialog::SetExecuteHook, [&dialogs, &file](TOpenDialog &open) {
        ++dialogs;
        return confirmFile(file.path())(open);
    });
    auto *target = editor.get<QPushButton>(button);
    QSignalSpy clicks(target, &QAbstractButton::clicked);
    Editor::focus(target);
    QVERIFY(XServer::keyClick(key, Qt::KeyboardModifiers(modifiers)));

    // Exactly one click: a key that both the button and the window answered would give two.
    QCOMPARE(clicks.count(), pressed ? 1 : 0);
    QCOMPARE(editor.errors, QStringList());
    if (button == QLatin1String("cmdLoad")) {
        QCOMPARE(dialogs, pressed ? 1 : 0);
        // A Load reads the file again over the typed value.
        QCOMPARE(editor.box("txtLives")->text(), pressed ? QStringLiteral("5") : QStringLiteral("12"));
    } else if (button == QLatin1String("cmdSave") && pressed) {
        expected[1875] = 12;
    }
    // Compared for every row. Only a pressed Save changes expected; all others must leave the file
    // as it was.
    QCOMPARE(file.bytes(), expected);
    // The window may be gone in one case only, when Close has the focus and the key counts.
    QCOMPARE(editor.form.isVisible(), !(button == QLatin1String("cmdClose") && pressed));
}

void TestEditor::saveButtonNamesItsFile()
{
    SaveStateFixture first(16 * 1024, QStringLiteral("first.ss0"));
    SaveStateFixture second(16 * 1024, QStringLiteral("second.ss7"));
    const QString missing = QDir(first.dir()).filePath(QStringLiteral("typed.ss0"));
    Editor editor;
    auto *save = editor.get<QPushButton>(QStringLiteral("cmdSave"));
    // Fetched once before the first load and used to the end, so the description has to follow the
    // file through the same interface that a screen reader would be holding.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(save);
    QVERIFY(accessible);
    QCOMPARE(save->toolTip(), QString());

    editor.load(first.path());
    QCOMPARE(save->toolTip(), saveTip(first.path()));
    QCOMPARE(accessible->text(QAccessible::Description), saveTip(first.path()));
    {
        const HookGuard dialog(&TOpenDialog::SetExecuteHook, cancelDialog()); // a cancelled Load changes nothing
        editor.click("cmdLoad");
    }
    QCOMPARE(save->toolTip(), saveTip(first.path()));

    editor.load(second.path());
    QCOMPARE(accessible->text(QAccessible::Description), saveTip(second.path()));
    // Named even when the reading fails: Save would still write there.
    editor.load(missing);
    QCOMPARE(editor.errors, QStringList{cannotOpen(missing)});
    // The missing file has replaced second.ss7 in the tooltip, because it is now the one that Save
    // tries.
    QCOMPARE(save->toolTip(), saveTip(missing));
}

namespace {

// The tooltip a control shows, as the user reads it: its text, and whether any
// of it is a link or set in bold. Asked for as the pointer resting there asks.
QString shownToolTip(QWidget *control, bool &formatted)
{
    const QPoint centre = control->rect().center();
    // Carries the position both within the control and on the screen, as Qt does when the pointer
    // has rested there.
    QHelpEvent help(QEvent::ToolTip, centre, control->mapToGlobal(centre));
    QCoreApplication::sendEvent(control, &help);
    QLabel *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // QTipLabel is a private class of Qt, so it can only be recognised by name and used as the
        // QLabel it derives from. Hidden ones are passed over, as an earlier tooltip may still
        // exist.
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = qobject_cast<QLabel *>(widget);
    }
    formatted = false;
    if (!tip)
        return QStringLiteral("(no tooltip)");
    QString shown = tip->text();
    // Rich text is laid out in a document of its own; plain text is not.
    if (const QTextDocument *document = tip->findChild<QTextDocument *>()) {
        // What the reader sees after the markup has been interpreted. A tooltip written as
        // "&lt;b&gt;" in rich text comes out here as "<b>", which is what the caller compares with
        // the file's name.
        shown = document->toPlainText();
        // Goes through each run of equally formatted text in each paragraph. A single run that is
        // a link or heavier than normal is enough to set formatted, and later runs can't clear it.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto part = block.begin(); !part.atEnd(); ++part) {
                const QTextCharFormat format = part.fragment().charFormat();
                formatted = formatted || format.isAnchor() || format.fontWeight() > QFont::Normal;
            }
        }
    }
    // Taken down so that the next call can't find this tooltip instead of its own.
    QToolTip::hideText();
    return shown;
}

} // namespace

void TestEditor::namesInTooltipsShowAsGiven_data()
{
    QTest::addColumn<QString>("name"); // of a file in a temporary folder that is not there
    // Read as markup, this name would show bold text and a link in place of itself. The two spaces
    // in the last row would shrink to one if the name were laid out as ordinary HTML.
    QTest::newRow("markup") << QStringLiteral("<b>All values saved</b><a href=https:x.example>Details</a> &amp; co.ss0");
    QTest::newRow("an escaped tag") << QStringLiteral("&lt;b&gt;bold&lt;/b&gt;.ss0");
    QTest::newRow("an entity alone") << QStringLiteral("Tom &amp; Jerry.ss0");
    QTest::newRow("markup and a double space") << QStringLiteral("<i>two  spaces</i>.ss0");
}

// Whatever a file name holds, the two tooltips that name it show it as it is, and
// screen readers get the same text.
void TestEditor::namesInTooltipsShowAsGiven()
{
    QFETCH(QString, name);
    SaveStateFixture file;
    // Joined as plain text, so that nothing in the name is altered. A slash within a closing tag
    // makes the part before it a folder, which doesn't matter, since nothing exists there.
    const QString path = file.dir() + QLatin1Char('/') + name;
    const QString saves = QStringLiteral("Saves into %1").arg(path);
    const QString notRead = QStringLiteral("Not read from %1: Save leaves this byte as it is").arg(path);
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(path);
    // The failure is wanted: only after a load that could not read do the fields carry the second
    // tooltip, while Save names the file all the same.
    QCOMPARE(editor.errors, QStringList{cannotOpen(path)});

    // Starts as true, so a shownToolTip() that left it unset would fail the check instead of
    // passing it. It is set again before each further call for the same reason.
    bool formatted = true;
    QWidget *save = editor.get(QStringLiteral("cmdSave"));
    QCOMPARE(shownToolTip(save, formatted), saves);
    QVERIFY(!formatted);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(save);
    QVERIFY(accessible);
    // The description must be the plain sentence, with none of the escaping that a tooltip may
    // need in order to show the name unchanged.
    QCOMPARE(accessible->text(QAccessible::Description), saves);

    for (const QString &control : {QStringLiteral("txtCoins"), QStringLiteral("cbItem28")}) {
        formatted = true;
        QCOMPARE(shownToolTip(editor.get(control), formatted), notRead);
        QVERIFY(!formatted);
        QCOMPARE(editor.get(control)->accessibleDescription(), notRead);
    }
}

QUILLBORNE_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
