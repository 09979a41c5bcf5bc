#include "ComboBox.h"
#include "SpinEdit.h"
#include "StatusFields.h"
#include "TestMain.h"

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
        box->setFocus();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window) && QTest::qWaitFor([this] { return box->hasFocus(); }); }
    void setText(const QString &text) { box->findChild<QLineEdit *>()->setText(text); }

    QWidget window;
    ProbedSpinEdit *box;
    QLineEdit *other;
};

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setValueClamps_data();
    void setValueClamps();
    void valueReadsText_data();
    void valueReadsText();
    void focusLossClampsOnlyNumbersOutOfRange_data();
    void focusLossClampsOnlyNumbersOutOfRange();
    void keysAreFiltered_data();
    void keysAreFiltered();
    void stepsAreClamped_data();
    void stepsAreClamped();

    void listStartsWithoutSelection();
    void listIndexOutsideEntriesClearsSelection_data();
    void listIndexOutsideEntriesClearsSelection();
};

void TestControls::setValueClamps_data()
{
    QTest::addColumn<int>("value");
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
    QTest::newRow("empty reads the minimum") << QString() << 0;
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
    QTest::newRow("fraction stays, reads 0") << QStringLiteral("1.5") << QStringLiteral("1.5") << 0;
}

void TestControls::focusLossClampsOnlyNumbersOutOfRange()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, value);
    SpinWindow w;
    QVERIFY(w.ready());
    w.setText(QStringLiteral("7"));
    QTest::keyClick(w.box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.box, Qt::Key_Backspace);
    QTest::keyClicks(w.box, typed);
    QCOMPARE(w.box->text(), typed);

    QTest::keyClick(w.box, Qt::Key_Tab);
    QTRY_VERIFY(w.other->hasFocus());
    QCOMPARE(w.box->text(), after);
    QCOMPARE(w.box->Value(), value);
}

void TestControls::keysAreFiltered_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::newRow("digits") << QStringLiteral("12") << false << QStringLiteral("12") << 0;
    QTest::newRow("signs and decimal point") << QStringLiteral("+-.") << false << QStringLiteral("+-.") << 0;
    QTest::newRow("letter refused") << QStringLiteral("1x2") << false << QStringLiteral("12") << 1;
    QTest::newRow("space and symbols refused") << QStringLiteral(" 3#") << false << QStringLiteral("3") << 2;
    QTest::newRow("Enter refused") << QStringLiteral("4") << true << QStringLiteral("4") << 1;
}

void TestControls::keysAreFiltered()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    SpinWindow w;
    QVERIFY(w.ready());
    w.setText(QString());
    QSignalSpy refused(w.box, &TSpinEdit::keyRefused);
    QSignalSpy finished(w.box, &QAbstractSpinBox::editingFinished);

    QTest::keyClicks(w.box, typed);
    if (enter)
        QTest::keyClick(w.box, Qt::Key_Return);
    QCOMPARE(w.box->text(), text);
    QCOMPARE(refused.count(), beeps);
    QCOMPARE(finished.count(), 0); // Enter does not end the edit either

    QTest::keyClick(w.box, Qt::Key_Backspace); // control keys pass
    QCOMPARE(w.box->text(), text.chopped(1));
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
    QTest::newRow("Up from text out of range") << QStringLiteral("150") << QStringLiteral("Up") << QStringLiteral("99");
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
    QCOMPARE(list.ItemIndex(), -1);
    QCOMPARE(list.currentText(), QString());
    QVERIFY(!list.isEditable());
}

void TestControls::listIndexOutsideEntriesClearsSelection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("shows");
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

QUILLBORNE_TEST_MAIN(TestControls)
#include "tst_controls.moc"
