// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComboBox.h"
#include "Fonts.h"
#include "SpinEdit.h"
#include "StatusFields.h"
#include "TestMain.h"
#include "XServer.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

namespace {

// Exposes where the style puts the spin buttons.
class ProbedSpinEdit : public TSpinEdit
{
public:
    using TSpinEdit::TSpinEdit;
    // Subclassing is needed because initStyleOption is protected in the spin box. The result is in
    // the box's own coordinates, which is what QTest::mouseClick expects.
    QPoint buttonCentre(QStyle::SubControl button) const
    {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, button, this).center();
    }
};

// A shown, active window with the number box and a second control to take the focus.
class SpinWindow
{
public:
    // The layout hands both controls to window as children, so they are destroyed with it and the
    // raw pointers stay valid as long as the SpinWindow does. The range 0 to 99 set here is what
    // the expected texts of the tests rest on.
    SpinWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        box = new ProbedSpinEdit;
        box->SetMinValue(0);
        box->SetMaxValue(99);
        box->SetValue(0);
        other = new QLineEdit;
        layout->addWidget(box);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Focus asked for here arrives only once the window is active, which is why ready() waits
        // for both.
        box->setFocus();
    }
    // Has to be checked before any key is sent, since keys through the X server go to whatever
    // holds the focus. Activation is awaited first, then focus, and a timeout of either gives
    // false.
    bool ready() { return QTest::qWaitForWindowActive(&window) && QTest::qWaitFor([this] { return box->hasFocus(); }); }
    // Writes into the inner line edit and so goes round SetValue and its clamping, which lets a
    // test start from "150" or an empty box. It also leaves the cursor at the end, so a cursor
    // position must be set afterwards.
    void setText(const QString &text) { box->findChild<QLineEdit *>()->setText(text); }

    QWidget window;
    ProbedSpinEdit *box;
    QLineEdit *other;
};

// One key press through the X server, with the modifiers held down around it.
struct Stroke
{
    quint32 keysym;
    // Empty by default, so that a plain key can be written as {Char('1')}.
    Qt::KeyboardModifiers modifiers = {};
};
using Strokes = QList<Stroke>;

// The texts of the key presses a widget receives, modifier keys left out.
class KeyTexts : public QObject
{
public:
    // The filter goes on the spin box and not on its line edit, because the box holds the focus
    // and is the first to receive the keys. Destroying this object removes the filter.
    explicit KeyTexts(QWidget *widget) { widget->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only presses count. A release carries text as well and would enter each key twice.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A stroke with Ctrl held also brings a press of the Ctrl key itself. Leaving it out
            // keeps one text per Stroke, so Ctrl+A then 7 gives two entries, not three.
            if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Alt)
                texts << key->text();
        }
        // False passes the event on, so the box still handles each key that is recorded.
        return false;
    }
};

// Stops at the first stroke that cannot be sent, leaving the rest unsent. The caller compares
// results straight afterwards without polling, so it counts on each click having been delivered by
// the time keyClick returns.
bool press(const Strokes &strokes)
{
    for (const Stroke &stroke : strokes) {
        if (!XServer::keyClick(stroke.keysym, stroke.modifiers))
            return false;
    }
    return true;
}

} // namespace

// Lets a test table have a column of Strokes. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Strokes)

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not
    // a test: it fills the table for the slot of the same name, which then runs once per row.
    void setValueClamps_data();
    void setValueClamps();
    void valueReadsText_data();
    void valueReadsText();
    void focusLossClampsOnlyNumbersOutOfRange_data();
    void focusLossClampsOnlyNumbersOutOfRange();
    void keysAsXDeliversThem_data();
    void keysAsXDeliversThem();
    void pasteTakesOnlyNumberText_data();
    void pasteTakesOnlyNumberText();
    void stepsAreClamped_data();
    void stepsAreClamped();

    void listStartsWithoutSelection();
    void listIndexOutsideEntriesClearsSelection_data();
    void listIndexOutsideEntriesClearsSelection();
    void openListEntriesAreItemHeightHigh_data();
    void openListEntriesAreItemHeightHigh();

    void wheelChangesOnlyTheFocusedControl_data();
    void wheelChangesOnlyTheFocusedControl();

    void labelTextFits_data();
    void labelTextFits();
};

void TestControls::setValueClamps_data()
{
    QTest::addColumn<int>("value");
    // Also gives the expected number, since setValueClamps converts it back: "99" stands for both
    // the text and the Value() of 99.
    QTest::addColumn<QString>("text");
    QTest::newRow("in range") << 42 << QStringLiteral("42");
    QTest::newRow("200 shows 99") << 200 << QStringLiteral("99");
    QTest::newRow("255, a full byte") << 255 << QStringLiteral("99");
    QTest::newRow("-5 shows 0") << -5 << QStringLiteral("0");
}

void TestControls::setValueClamps()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    TSpinEdit box;
    box.SetMinValue(0);
    box.SetMaxValue(99);
    box.SetValue(value);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.Value(), text.toInt());
}

void TestControls::valueReadsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << QStringLiteral("7") << 7;
    QTest::newRow("plus sign") << QStringLiteral("+7") << 7;
    QTest::newRow("negative, unclamped") << QStringLiteral("-3") << -3;
    QTest::newRow("above maximum, unclamped") << QStringLiteral("150") << 150;
    // The minimum is 0 in this test, so 0 is what text without a whole number reads as.
    QTest::newRow("empty reads the minimum") << QString() << 0;
    // Not cut down to 1: text counts as a number only if all of it is one.
    QTest::newRow("fraction reads the minimum") << QStringLiteral("1.5") << 0;
    QTest::newRow("two signs read the minimum") << QStringLiteral("--1") << 0;
}

void TestControls::valueReadsText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    TSpinEdit box;
    box.SetMinValue(0);
    box.SetMaxValue(99);
    box.SetValue(12); // a plain QSpinBox would go on reporting this
    // Set through the line edit because SetValue would clamp 150 to 99 before Value() could be
    // asked about it.
    box.findChild<QLineEdit *>()->setText(text);
    QCOMPARE(box.Value(), value);
}

void TestControls::focusLossClampsOnlyNumbersOutOfRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("value");
    QTest::newRow("150 becomes 99") << QStringLiteral("150") << QStringLiteral("99") << 99;
    QTest::newRow("-5 becomes 0") << QStringLiteral("-5") << QStringLiteral("0") << 0;
    QTest::newRow("in range stays") << QStringLiteral("42") << QStringLiteral("42") << 42;
    QTest::newRow("cleared stays empty, reads 0") << QString() << QString() << 0;
    // Only whole numbers are clamped, so "1.5" is left as typed although Value() reads it as the
    // minimum.
    QTest::newRow("fraction stays, reads 0") << QStringLiteral("1.5") << QStringLiteral("1.5") << 0;
}

void TestControls::focusLossClampsOnlyNumbersOutOfRange()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, value);
    SpinWindow w;
    QVERIFY(w.ready());
    // Gives the box something to delete, so the row with nothing typed tests a box that was
    // emptied by keys and not one that was never filled.
    w.setText(QStringLiteral("7"));
    QTest::keyClick(w.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.box, Qt::Key_Backspace);
    QTest::keyClicks(w.box, typed);
    // Nothing may be clamped while the box has the focus: "150" must still read "150" here and
    // turn into "99" only after the Tab below.
    QCOMPARE(w.box->text(), typed);

    QTest::keyClick(w.box, Qt::Key_Tab);
    // Clamping hangs on the loss of focus, so the move to the other control is awaited before the
    // text is compared.
    QTRY_VERIFY(w.other->hasFocus());
    QCOMPARE(w.box->text(), after);
    QCOMPARE(w.box->Value(), value);
}

void TestControls::keysAsXDeliversThem_data()
{
    using namespace XServer::Key;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Builds the list of expected texts, one per stroke. An empty string stands for a key that
    // sends no text, and it compares equal to the null QString such an event may carry.
    const auto sent = [](std::initializer_list<const char *> texts) {
        QStringList list;
        for (const char *text : texts)
            list << QString::fromLatin1(text);
        return list;
    };
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<Strokes>("keys");
    QTest::addColumn<QStringList>("texts"); // what X sends with each key
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");

    // Each character is judged by itself, not the text as a whole, so "12+-." is accepted without
    // a beep although it is no number.
    QTest::newRow("digits, signs and decimal point")
        << QString() << 0 << Strokes{{Char('1')}, {Char('2')}, {Char('+')}, {Char('-')}, {Char('.')}}
        << sent({"1", "2", "+", "-", "."}) << QStringLiteral("12+-.") << 0;
    // Cursor 1 lies between "1" and "2", so Delete takes the "2" and leaves "13", while Backspace
    // in the next row takes the "1" and leaves "23".
    QTest::newRow("Delete removes the character after the cursor")
        << QStringLiteral("123") << 1 << Strokes{{Delete}} << sent({"\x7f"}) << QStringLiteral("13") << 0;
    QTest::newRow("Backspace removes the character before it")
        << QStringLiteral("123") << 1 << Strokes{{BackSpace}} << sent({"\b"}) << QStringLiteral("23") << 0;
    QTest::newRow("Home, then Delete")
        << QStringLiteral("123") << 3 << Strokes{{Home}, {Delete}} << sent({"", "\x7f"}) << QStringLiteral("23") << 0;
    QTest::newRow("End, then Backspace")
        << QStringLiteral("123") << 0 << Strokes{{End}, {BackSpace}} << sent({"", "\b"}) << QStringLiteral("12") << 0;
    // The cursor goes 3, 2, 1 and back to 2, so Backspace removes the "2" and "13" remains.
    QTest::newRow("Left and Right move the cursor")
        << QStringLiteral("123") << 3 << Strokes{{Left}, {Left}, {Right}, {BackSpace}} << sent({"", "", "", "\b"})
        << QStringLiteral("13") << 0;
    QTest::newRow("Up adds 1") << QStringLiteral("5") << 1 << Strokes{{Up}} << sent({""}) << QStringLiteral("6") << 0;
    QTest::newRow("Ctrl+A selects all, a digit replaces it")
        << QStringLiteral("123") << 3 << Strokes{{Char('a'), ctrl}, {Char('7')}} << sent({"\x01", "7"})
        << QStringLiteral("7") << 0;
    // The cut empties the box, "1" is typed, and the "45" from the clipboard follows it: "145".
    // That is above the maximum but stays, since the focus has not left.
    QTest::newRow("Ctrl+X cuts, Ctrl+V pastes")
        << QStringLiteral("45") << 2 << Strokes{{Char('a'), ctrl}, {Char('x'), ctrl}, {Char('1')}, {Char('v'), ctrl}}
        << sent({"\x01", "\x18", "1", "\x16"}) << QStringLiteral("145") << 0;
    // End drops the selection and puts the cursor behind "45". Without it the paste would replace
    // the selected text and leave "45", which would not show that anything was copied.
    QTest::newRow("Ctrl+C copies")
        << QStringLiteral("45") << 2 << Strokes{{Char('a'), ctrl}, {Char('c'), ctrl}, {End}, {Char('v'), ctrl}}
        << sent({"\x01", "\x03", "", "\x16"}) << QStringLiteral("4545") << 0;
    // The start text is set by setText, which is not an undo step, so undo takes back the typed
    // "3" and no more.
    QTest::newRow("Ctrl+Z undoes typing")
        << QStringLiteral("12") << 2 << Strokes{{Char('3')}, {Char('z'), ctrl}} << sent({"3", "\x1a"})
        << QStringLiteral("12") << 0;
    // The refused "x" costs one beep and does not block the "2" after it.
    QTest::newRow("letter refused")
        << QStringLiteral("1") << 1 << Strokes{{Char('x')}, {Char('2')}} << sent({"x", "2"}) << QStringLiteral("12") << 1;
    QTest::newRow("space and symbol refused")
        << QStringLiteral("3") << 1 << Strokes{{Char(' ')}, {Char('#')}} << sent({" ", "#"}) << QStringLiteral("3") << 2;
    QTest::newRow("Return refused")
        << QStringLiteral("4") << 1 << Strokes{{Return}} << sent({"\r"}) << QStringLiteral("4") << 1;
    QTest::newRow("keypad Enter refused")
        << QStringLiteral("4") << 1 << Strokes{{KP_Enter}} << sent({"\r"}) << QStringLiteral("4") << 1;
}

// Keys pressed on the X server's keyboard, so that each arrives with the text X
// gives it, which for editing keys is a control character or nothing.
void TestControls::keysAsXDeliversThem()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(Strokes, keys);
    QFETCH(QStringList, texts);
    QFETCH(QString, after);
    QFETCH(int, beeps);
    QVERIFY(XServer::available());
    SpinWindow w;
    QVERIFY(w.ready());
    w.setText(start);
    // Must follow setText, which moves the cursor to the end.
    w.box->findChild<QLineEdit *>()->setCursorPosition(cursor);
    // The spies and the filter are attached after the box is set up, so they count only what the
    // strokes cause.
    QSignalSpy refused(w.box, &TSpinEdit::keyRefused);
    QSignalSpy finished(w.box, &QAbstractSpinBox::editingFinished);
    KeyTexts received(w.box);

    QVERIFY(press(keys));
    // Compared first, so that a key arriving with another text than the row assumes is reported as
    // such and not as a wrong result in the box.
    QCOMPARE(received.texts, texts);
    QCOMPARE(w.box->text(), after);
    QCOMPARE(refused.count(), beeps);
    QCOMPARE(finished.count(), 0); // Enter does not end the edit either
}

void TestControls::pasteTakesOnlyNumberText_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::newRow("digits") << QStringLiteral("42") << QStringLiteral("542");
    // "5-1" is not a number either. A paste is checked for its characters, as typing is, not for
    // what the box then holds.
    QTest::newRow("sign and digit") << QStringLiteral("-1") << QStringLiteral("5-1");
    QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("5");
    // A paste is taken whole or not at all: the "4" is not kept when the "a" is refused.
    QTest::newRow("digit and letter") << QStringLiteral("4a") << QStringLiteral("5");
    QTest::newRow("leading space") << QStringLiteral(" 4") << QStringLiteral("5");
    QTest::newRow("tab") << QStringLiteral("4\t") << QStringLiteral("5");
}

void TestControls::pasteTakesOnlyNumberText()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    QVERIFY(XServer::available());
    SpinWindow w;
    QVERIFY(w.ready());
    w.setText(QStringLiteral("5"));
    // Puts the cursor behind the "5", so accepted text is appended: "42" gives "542".
    w.box->findChild<QLineEdit *>()->setCursorPosition(1);
    QApplication::clipboard()->setText(clipboard);

    QVERIFY(XServer::keyClick(XServer::Key::Char('v'), Qt::ControlModifier));
    QCOMPARE(w.box->text(), after);
}

void TestControls::stepsAreClamped_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("after");
    QTest::newRow("Up adds 1") << QStringLiteral("5") << QStringLiteral("Up") << QStringLiteral("6");
    QTest::newRow("Down subtracts 1") << QStringLiteral("5") << QStringLiteral("Down") << QStringLiteral("4");
    QTest::newRow("Up stops at 99") << QStringLiteral("99") << QStringLiteral("Up") << QStringLiteral("99");
    QTest::newRow("Down stops at 0") << QStringLiteral("0") << QStringLiteral("Down") << QStringLiteral("0");
    // The step starts from the unclamped 150, and its result is brought down to 99.
    QTest::newRow("Up from text out of range") << QStringLiteral("150") << QStringLiteral("Up") << QStringLiteral("99");
    // An empty box reads as the minimum 0, and one step up makes that 1.
    QTest::newRow("Up from no number") << QString() << QStringLiteral("Up") << QStringLiteral("1");
    QTest::newRow("up button") << QStringLiteral("5") << QStringLiteral("button up") << QStringLiteral("6");
    QTest::newRow("down button stops at 0") << QStringLiteral("0") << QStringLiteral("button down") << QStringLiteral("0");
}

void TestControls::stepsAreClamped()
{
    QFETCH(QString, start);
    QFETCH(QString, how);
    QFETCH(QString, after);
    SpinWindow w;
    QVERIFY(w.ready());
    w.setText(start);
    // The row's word picks the input. Whatever is not "Up", "Down" or "button up" ends as a click
    // on the down button, so a new row needs one of the four spellings used in the table.
    if (how == QLatin1String("Up"))
        QTest::keyClick(w.box, Qt::Key_Up);
    else if (how == QLatin1String("Down"))
        QTest::keyClick(w.box, Qt::Key_Down);
    else
        QTest::mouseClick(w.box, Qt::LeftButton, {},
                          w.box->buttonCentre(how == QLatin1String("button up") ? QStyle::SC_SpinBoxUp
                                                                                 : QStyle::SC_SpinBoxDown));
    QCOMPARE(w.box->text(), after);
}

void TestControls::listStartsWithoutSelection()
{
    TComboBox list;
    list.SetItems(Status::codes(Status::Kind::Item));
    QCOMPARE(list.count(), 14);
    // A plain QComboBox selects its first entry when an empty list is filled, so -1 shows that
    // SetItems leaves nothing selected.
    QCOMPARE(list.ItemIndex(), -1);
    QCOMPARE(list.currentText(), QString());
    QVERIFY(!list.isEditable());
}

void TestControls::listIndexOutsideEntriesClearsSelection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("shows");
    // The suit list has seven entries, so 6 is the last valid index and 7 in the next row is the
    // first one outside.
    QTest::newRow("last entry") << 6 << 6 << QStringLiteral("Hammer Suit");
    QTest::newRow("number of entries") << 7 << -1 << QString();
    QTest::newRow("a byte far beyond") << 200 << -1 << QString();
    QTest::newRow("-1") << -1 << -1 << QString();
}

void TestControls::listIndexOutsideEntriesClearsSelection()
{
    QFETCH(int, index);
    QFETCH(int, reads);
    QFETCH(QString, shows);
    TComboBox list;
    list.SetItems(Status::codes(Status::Kind::Suit));
    list.SetItemIndex(3); // a selection to be removed
    list.SetItemIndex(index);
    QCOMPARE(list.ItemIndex(), reads);
    QCOMPARE(list.currentText(), shows);
}

void TestControls::openListEntriesAreItemHeightHigh_data()
{
    // The kind travels as an int and is cast back in the test, so the enum needs no metatype of
    // its own.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("itemHeight"); // 0 leaves the list's own
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("height");
    QTest::newRow("suit list") << int(Status::Kind::Suit) << 0 << 7 << 14;
    QTest::newRow("card list") << int(Status::Kind::Card) << 0 << 4 << 14;
    QTest::newRow("item list") << int(Status::Kind::Item) << 0 << 14 << 14;
    QTest::newRow("item list, 18 set") << int(Status::Kind::Item) << 18 << 14 << 18;
}

// Opened from the keyboard (Alt+Down), in the editor's font: every entry of the
// list is as high as the list says and follows the one before without a gap.
void TestControls::openListEntriesAreItemHeightHigh()
{
    QFETCH(int, kind);
    QFETCH(int, itemHeight);
    QFETCH(int, entries);
    QFETCH(int, height);
    QVERIFY(XServer::available());
    QWidget window;
    // Set on the window before the list is created, which inherits it as a child. The expected
    // heights belong to this font.
    window.setFont(PixelFont(QStringLiteral("Arial"), 11));
    auto *list = new TComboBox(&window);
    list->setGeometry(8, 8, 95, 22);
    list->SetItems(Status::codes(Status::Kind(kind)));
    if (itemHeight)
        list->SetItemHeight(itemHeight);
    window.resize(200, 60);
    window.show();
    window.activateWindow();
    list->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(list->hasFocus());

    QVERIFY(XServer::keyClick(XServer::Key::Down, Qt::AltModifier));
    // The view is also the sign that the list has opened: it becomes visible with the popup, which
    // is awaited before any entry is measured.
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(list->count(), entries);
    // Tops are measured from the first entry, so a margin or frame above it does not matter. With
    // a height of 14, row 3 must start 42 pixels below it.
    const QRect first = view->visualRect(list->model()->index(0, 0));
    for (int row = 0; row < entries; ++row) {
        const QRect entry = view->visualRect(list->model()->index(row, 0));
        QCOMPARE(entry.height(), height);
        QCOMPARE(entry.top() - first.top(), row * height);
        QCOMPARE(view->sizeHintForRow(row), height);
    }
    // Closed, and seen to be closed, before the window and its list are destroyed at the end of
    // the test.
    list->hidePopup();
    QTRY_VERIFY(!view->isVisible());
}

void TestControls::wheelChangesOnlyTheFocusedControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("focused");
    // Positive notches raise the number, 5 + 2 = 7. Negative ones go down the list, from index 2
    // to index 4, "Tanooki". The unfocused rows expect the starting value.
    QTest::addColumn<int>("notches");
    QTest::addColumn<QString>("after");
    QTest::newRow("number box, unfocused") << QStringLiteral("number box") << false << 2 << QStringLiteral("5");
    QTest::newRow("number box, focused") << QStringLiteral("number box") << true << 2 << QStringLiteral("7");
    QTest::newRow("list, unfocused") << QStringLiteral("list") << false << -2 << QStringLiteral("Fire Flower");
    QTest::newRow("list, focused") << QStringLiteral("list") << true << -2 << QStringLiteral("Tanooki");
}

// The wheel turned through the X server with the pointer over the control: only
// the control with the focus changes, and an unfocused one does not take the focus.
void TestControls::wheelChangesOnlyTheFocusedControl()
{
    QFETCH(QString, control);
    QFETCH(bool, focused);
    QFETCH(int, notches);
    QFETCH(QString, after);
    QVERIFY(XServer::available());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new TSpinEdit;
    box->SetMinValue(0);
    box->SetMaxValue(99);
    box->SetValue(5);
    auto *list = new TComboBox;
    list->SetItems({QStringLiteral("None"), QStringLiteral("Mushroom"), QStringLiteral("Fire Flower"),
                    QStringLiteral("Leaf"), QStringLiteral("Tanooki")});
    // Leaves exactly two entries below the selected one, enough for the two notches down.
    list->SetItemIndex(2);
    auto *other = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(list);
    layout->addWidget(other);
    // The cast gives both branches a common type, since the two control classes are unrelated
    // pointers to the compiler.
    QWidget *target = control == QLatin1String("list") ? static_cast<QWidget *>(list) : box;
    window.show();
    window.activateWindow();
    // In the unfocused rows the line edit holds the focus, so the check at the end can tell
    // whether the wheel moved it.
    QWidget *focus = focused ? target : other;
    focus->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(focus->hasFocus());

    // Wheel events go to the widget under the pointer, so the pointer must be placed first, and in
    // screen coordinates. The window has to be shown by then for the mapping to be right.
    QVERIFY(XServer::mouseMove(target->mapToGlobal(target->rect().center())));
    QVERIFY(XServer::wheel(notches));
    QCOMPARE(control == QLatin1String("list") ? list->currentText() : box->text(), after);
    QVERIFY(focus->hasFocus());
    // The other control kept its value too.
    QCOMPARE(control == QLatin1String("list") ? box->text() : list->currentText(),
             control == QLatin1String("list") ? QStringLiteral("5") : QStringLiteral("Fire Flower"));
}

void TestControls::labelTextFits_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("text");
    // The label starts with geometry and may grow up to room. The columns after that are what
    // FitLabelText must leave behind: text, geometry and tooltip, the last empty when nothing was
    // cut.
    QTest::addColumn<QRect>("geometry"); // as laid out
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QRect>("fitted");
    QTest::addColumn<QString>("toolTip");

    // Liberation Sans, 11 pixels: lines 13 pixels apart.
    const QString visit = QStringLiteral("Visit my site for more save state editors https://quillborne.github.io");
    // Two lines need 2 × 13 = 26 pixels, which the label already has, so it does not stretch to
    // the 32 available.
    QTest::newRow("wrapped, fits: keeps its size") << true << visit << QRect(8, 168, 305, 26) << QRect(8, 168, 305, 32)
                                                  << visit << QRect(8, 168, 305, 26) << QString();
    // At 150 pixels wide the text takes three lines, 39 pixels, which is more than the 24 laid out
    // but within the room of 60.
    QTest::newRow("wrapped, grows into the room") << true << visit << QRect(8, 8, 150, 24) << QRect(8, 8, 150, 60)
                                                 << visit << QRect(8, 8, 150, 39) << QString();
    // A room of 30 holds two whole lines of 13, so the height becomes 26 and the remaining 4
    // pixels stay unused. The line break is written into the text, and the second line ends in an
    // ellipsis.
    QTest::newRow("wrapped, cut after the last whole line")
        << true << visit << QRect(8, 8, 150, 13) << QRect(8, 8, 150, 30)
        << QStringLiteral("Visit my site for more save\nstate editors https://quillborn\u2026") << QRect(8, 8, 150, 26)
        << visit;
    // The boundary case: 26 pixels must count as two lines, not one.
    QTest::newRow("wrapped, two whole lines exactly fill the room")
        << true << visit << QRect(8, 8, 150, 13) << QRect(8, 8, 150, 26)
        << QStringLiteral("Visit my site for more save\nstate editors https://quillborn\u2026") << QRect(8, 8, 150, 26)
        << visit;
    // Five lines would need 65 pixels and the room of 40 holds three. What is left from the third
    // line on is joined with spaces into "Two. Three.", which fits without an ellipsis. The
    // tooltip is still set, because the paragraphs were changed.
    QTest::newRow("paragraphs, cut where one ends") << true << QStringLiteral("One.\n\nTwo.\n\nThree.")
        << QRect(0, 0, 100, 13) << QRect(0, 0, 100, 40) << QStringLiteral("One.\n\nTwo. Three.")
        << QRect(0, 0, 100, 39) << QStringLiteral("One.\n\nTwo.\n\nThree.");
    // Both sides follow the text: the width grows from 30 to 32 and the height shrinks from 14 to
    // 13.
    QTest::newRow("one line, sized to its text") << false << QStringLiteral("Coins:") << QRect(0, 56, 30, 14)
                                                << QRect(0, 56, 48, 24) << QStringLiteral("Coins:")
                                                << QRect(0, 56, 32, 13) << QString();
    // Without wrapping the width is the limit: the text is shortened until it fits in 100 pixels
    // with its ellipsis, and the label takes the 98 it then needs.
    QTest::newRow("one line, longer than its room") << false << visit << QRect(0, 56, 30, 14) << QRect(0, 56, 100, 24)
                                                   << QStringLiteral("Visit my site for m\u2026") << QRect(0, 56, 98, 13) << visit;
}

// A label's text in a font other than the one it was laid out for: it grows within
// its room, or shows whole lines up to "…", the whole text in its tooltip.
void TestControls::labelTextFits()
{
    QFETCH(bool, wordWrap);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(QRect, room);
    QFETCH(QString, shown);
    QFETCH(QRect, fitted);
    QFETCH(QString, toolTip);
    QWidget window;
    window.setFont(PixelFont(QStringLiteral("Arial"), 11));
    window.resize(400, 300);
    auto *label = new QLabel(&window);
    // Keeps the line breaks in the text as they are and stops Qt from guessing that it is rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(wordWrap);
    label->setGeometry(geometry);
    // The expected sizes and break points hold for this font only. If Arial resolves to another
    // one, the test stops here instead of failing on pixel values.
    QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));

    FitLabelText(*label, text, room);
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->geometry(), fitted);
    QCOMPARE(label->toolTip(), toolTip);
    // Asks the label itself whether its wrapped text fits, so a break that Qt places elsewhere
    // than expected would show up as a lost line.
    if (wordWrap)
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
}

// The moc file is included below because a class with Q_OBJECT is defined in this .cpp and not in
// a header.
QUILLBORNE_TEST_MAIN(TestControls)
#include "tst_controls.moc"
