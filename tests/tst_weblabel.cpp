// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hooks.h"
#include "Shell.h"
#include "UrlRecorder.h"
#include "WebLabel.h"
#include "XServer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Pointer moves and button presses go through the X server, as the user's do.
// Pause outwaits the double-click interval.
enum class Action { Enter, Leave, PressLeft, ReleaseLeft, PressRight, ReleaseRight, DragOff, Pause };

// One thing the user does, and the text colour the label must show afterwards.
struct Step
{
    // Carried out by perform() before the colour is looked at.
    Action action;
    // Compared with FontColor() as soon as perform() returns.
    TColor after;
};
using Steps = QList<Step>;

// Set on the label by init() and expected back from the hook, so both sides of the comparison use
// one value.
const QString site = QStringLiteral("https://example.org/quillborne");

} // namespace

// Lets the QList of steps be stored as a test data column. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestWebLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test and each data row, so every row
    // gets a new window and label.
    void init();
    void cleanup();

    void defaults();
    void mouseSequences_data();
    void mouseSequences();
    void failedOpenSignals();
    void defaultOpener_data();
    void defaultOpener();

private:
    // Not a slot, because Qt Test would run a private slot as a test of its own.
    void perform(Action action);

    // Owns the label as its parent; the label pointer is only borrowed and dies with the window.
    QWidget *m_window = nullptr;
    TWebLabel *m_label = nullptr;
    // The addresses handed to the hook, in order, whether or not the hook then reports success.
    QStringList m_opened;
    bool m_openSucceeds = true;
    // Held by pointer so that defaultOpener() can end the hook in the middle of a test.
    std::unique_ptr<HookGuard<Shell::OpenHook>> m_openHook;
    UrlRecorder m_desktop; // should anything slip past the hook, the desktop still opens nothing
};

void TestWebLabel::init()
{
    m_opened.clear();
    m_openSucceeds = true;
    m_desktop.urls.clear();
    // m_openSucceeds is read at each call, not when the hook is set, so a test can switch to
    // failure after init() has run.
    m_openHook = std::make_unique<HookGuard<Shell::OpenHook>>(&Shell::SetOpenHook, [this](const QString &address) {
        m_opened.append(address);
        return m_openSucceeds;
    });

    // Park the pointer well away from where the window will appear, and let the
    // last test's clicks age so that no first click here makes a double-click.
    QVERIFY(XServer::available());
    // The window asked for below covers about 100 to 400 across and 100 to 220 down, so a later
    // Enter is a real crossing into the label.
    QVERIFY(XServer::mouseMove(QPoint(1200, 1000)));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    m_window = new QWidget;
    m_window->setGeometry(100, 100, 300, 120);
    m_label = new TWebLabel(m_window);
    m_label->setText(QStringLiteral("Quillborne on the web"));
    m_label->setGeometry(20, 20, 200, 30);
    m_label->SetSite(site);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestWebLabel::cleanup()
{
    // Deletes the label too. Both pointers are then cleared, so that a later cleanup does not
    // delete the window twice if init() stopped before making a new one.
    delete m_window;
    m_window = nullptr;
    m_label = nullptr;
    // Comes after the window, so the hook outlives the label. Where defaultOpener() has already
    // reset it, this does nothing.
    m_openHook.reset();
}

void TestWebLabel::perform(Action action)
{
    const QPoint inside = m_label->mapToGlobal(m_label->rect().center());
    // With the label at 20, 20 and 200 by 30 in size, this is 100, 70 in the label and 120, 90 in
    // the window, still inside its height of 120.
    const QPoint outside = m_label->mapToGlobal(QPoint(m_label->width() / 2, m_label->height() + 40)); // in the window
    switch (action) {
    case Action::Enter:
    case Action::Leave: {
        const bool enter = action == Action::Enter;
        QVERIFY(XServer::mouseMove(enter ? inside : outside));
        // The pointer event arrives through the event loop some time after the move, so wait until
        // Qt has noticed it; the caller checks the colour straight away.
        QTRY_COMPARE(m_label->underMouse(), enter);
        break;
    }
    case Action::PressLeft:
        QVERIFY(XServer::mousePress(Qt::LeftButton));
        break;
    case Action::ReleaseLeft:
        QVERIFY(XServer::mouseRelease(Qt::LeftButton));
        break;
    case Action::PressRight:
        QVERIFY(XServer::mousePress(Qt::RightButton));
        break;
    case Action::ReleaseRight:
        QVERIFY(XServer::mouseRelease(Qt::RightButton));
        break;
    case Action::DragOff:
        // Unlike Leave, this does not wait for underMouse() to change: the button is still held,
        // and Qt keeps sending the mouse to the widget where the press began.
        QVERIFY(XServer::mouseMove(outside));
        break;
    case Action::Pause:
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        break;
    }
}

void TestWebLabel::defaults()
{
    // A fresh label, since init() has already given m_label a site.
    TWebLabel label;
    QCOMPARE(label.FontColor(), clBlue);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!label.autoFillBackground());
    QCOMPARE(label.toolTip(), QStringLiteral("Visit our web site"));
    // Through the property system, as a .ui file sets them.
    QCOMPARE(label.property("ClickColor").value<TColor>(), clRed);
    QCOMPARE(label.property("HoverColor").value<TColor>(), clTeal);
    QCOMPARE(label.property("EnableHover").toBool(), true);
    // setProperty() returns false for a name that is not declared as a property, so this checks
    // the declaration as well as the conversion from int.
    QVERIFY(label.setProperty("HoverColor", QVariant(int(clFuchsia))));
    QCOMPARE(label.HoverColor(), clFuchsia);
    QVERIFY(label.setProperty("Site", QStringLiteral("mailto:someone@example.org")));
    QCOMPARE(label.Site(), QStringLiteral("mailto:someone@example.org"));
}

void TestWebLabel::mouseSequences_data()
{
    // The first four columns set the label up; the last four are totals over the whole sequence,
    // not per step.
    QTest::addColumn<bool>("enableHover");
    QTest::addColumn<TColor>("hoverColor");
    QTest::addColumn<TColor>("clickColor");
    QTest::addColumn<TColor>("startColor");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("hovers");
    QTest::addColumn<int>("opens");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("doubleClicks");

    using A = Action;
    QTest::newRow("left click")
        << true << clTeal << clRed << clBlue
        << Steps{{A::Enter, clTeal}, {A::PressLeft, clRed}, {A::ReleaseLeft, clTeal}, {A::Leave, clBlue}}
        << 1 << 1 << 1 << 0;
    QTest::newRow("two clicks, one visit")
        << true << clTeal << clRed << clBlue
        << Steps{{A::Enter, clTeal}, {A::PressLeft, clRed}, {A::ReleaseLeft, clTeal}, {A::Pause, clTeal},
                 {A::PressLeft, clRed}, {A::ReleaseLeft, clTeal}, {A::Leave, clBlue}}
        << 1 << 2 << 2 << 0;
    // Without a pause the second press makes a double-click: clicked is sent once and
    // doubleClicked once, but the address is opened both times.
    QTest::newRow("double-click: one click, then a double-click")
        << true << clTeal << clRed << clBlue
        << Steps{{A::Enter, clTeal}, {A::PressLeft, clRed}, {A::ReleaseLeft, clTeal},
                 {A::PressLeft, clRed}, {A::ReleaseLeft, clTeal}, {A::Leave, clBlue}}
        << 1 << 2 << 1 << 1;
    // The label starts red, so the blue at the end shows that leaving sets a fixed colour and does
    // not bring back the earlier one.
    QTest::newRow("own colours; leaving is always blue")
        << true << clFuchsia << clTeal << clRed
        << Steps{{A::Enter, clFuchsia}, {A::PressLeft, clTeal}, {A::ReleaseLeft, clFuchsia}, {A::Leave, clBlue}}
        << 1 << 1 << 1 << 0;
    QTest::newRow("hover disabled")
        << false << clTeal << clRed << clBlue
        << Steps{{A::Enter, clBlue}, {A::PressLeft, clRed}, {A::ReleaseLeft, clBlue}, {A::Leave, clBlue}}
        << 0 << 1 << 1 << 0;
    // With hover off, leaving must not touch the colour either; fuchsia stays where the row above
    // could not tell it from the usual blue.
    QTest::newRow("hover disabled keeps a colour set in code")
        << false << clTeal << clRed << clFuchsia
        << Steps{{A::Enter, clFuchsia}, {A::Leave, clFuchsia}}
        << 0 << 0 << 0 << 0;
    QTest::newRow("right button")
        << true << clTeal << clRed << clBlue
        << Steps{{A::Enter, clTeal}, {A::PressRight, clTeal}, {A::ReleaseRight, clTeal}, {A::Leave, clBlue}}
        << 1 << 0 << 0 << 0;
    // The release off the label keeps the hover colour until the next visit ends.
    QTest::newRow("dragged off before release")
        << true << clTeal << clRed << clBlue
        << Steps{{A::Enter, clTeal}, {A::PressLeft, clRed}, {A::DragOff, clRed}, {A::ReleaseLeft, clTeal},
                 {A::Pause, clTeal}, {A::Enter, clTeal}, {A::Leave, clBlue}}
        << 2 << 1 << 0 << 0;
}

void TestWebLabel::mouseSequences()
{
    QFETCH(bool, enableHover);
    QFETCH(TColor, hoverColor);
    QFETCH(TColor, clickColor);
    QFETCH(TColor, startColor);
    QFETCH(Steps, steps);
    QFETCH(int, hovers);
    QFETCH(int, opens);
    QFETCH(int, clicks);
    QFETCH(int, doubleClicks);

    // The label is set up before the spies exist, so they count only what the steps cause.
    m_label->SetEnableHover(enableHover);
    m_label->SetHoverColor(hoverColor);
    m_label->SetClickColor(clickColor);
    m_label->SetFontColor(startColor);
    QSignalSpy hoverSpy(m_label, &TWebLabel::Hover);
    QSignalSpy clickSpy(m_label, &TWebLabel::clicked);
    QSignalSpy doubleClickSpy(m_label, &TWebLabel::doubleClicked);
    QSignalSpy errorSpy(m_label, &TWebLabel::ErrorLoading);

    for (int i = 0; i < steps.size(); ++i) {
        perform(steps[i].action);
        // A failed check inside perform() returns from perform() alone, so the loop has to stop
        // itself.
        if (QTest::currentTestFailed())
            return;
        // Steps count from 0 in the message: in the left click row, step 1 is the press. Colours
        // are printed as six hexadecimal digits.
        QVERIFY2(m_label->FontColor() == steps[i].after,
                 qPrintable(QStringLiteral("step %1: colour %2, expected %3")
                                .arg(i)
                                .arg(m_label->FontColor(), 6, 16, QLatin1Char('0'))
                                .arg(steps[i].after, 6, 16, QLatin1Char('0'))));
    }
    QCOMPARE(hoverSpy.size(), hovers);
    QCOMPARE(clickSpy.size(), clicks);
    QCOMPARE(doubleClickSpy.size(), doubleClicks);
    // Builds a list of that many copies of the address, so 2 expects it twice and 0 expects
    // nothing; this checks the address and the count together.
    QCOMPARE(m_opened, QStringList(QList<QString>(opens, site)));
    QCOMPARE(errorSpy.size(), 0);
    QVERIFY(m_desktop.urls.isEmpty());
}

void TestWebLabel::failedOpenSignals()
{
    // From here the hook still records each address but reports that opening failed.
    m_openSucceeds = false;
    const QPoint inside = m_label->rect().center();

    // Nobody listening: the failure passes without a word or a window.
    QTest::mouseClick(m_label, Qt::LeftButton, {}, inside);
    QCOMPARE(m_opened, QStringList{site});
    // QTest sends the click straight to the widget while the real pointer stays parked, so there
    // is no hover and the colour returns to blue.
    QCOMPARE(m_label->FontColor(), clBlue);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(widget == m_window || !widget->isVisible(), qPrintable(widget->objectName()));

    // Attached only after the first failure, which is why one signal is expected for two failed
    // attempts.
    QSignalSpy errorSpy(m_label, &TWebLabel::ErrorLoading);
    QTest::mouseClick(m_label, Qt::LeftButton, {}, inside);
    QCOMPARE(errorSpy.size(), 1);
    QCOMPARE(errorSpy.at(0).at(0).toString(), QStringLiteral("Unable to load browser"));
    QCOMPARE(m_opened, QStringList({site, site}));

    // A right-button click never reaches the desktop, so it cannot fail either.
    QTest::mouseClick(m_label, Qt::RightButton, {}, inside);
    QCOMPARE(errorSpy.size(), 1);
}

void TestWebLabel::defaultOpener_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");

    QTest::newRow("web page") << site << true;
    QTest::newRow("mail address") << QStringLiteral("mailto:someone@example.org") << true;
    QTest::newRow("empty") << QString() << false;
    // The bracket opens an address literal that is never closed, so QUrl finds it invalid.
    QTest::newRow("malformed host") << QStringLiteral("http://[example.org") << false;
}

// The desktop's own opener, with QDesktopServices' handlers standing in for the
// programs it would start.
void TestWebLabel::defaultOpener()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);

    // Without the hook, Shell::Open takes its normal way and the addresses arrive in m_desktop.
    m_openHook.reset();
    QCOMPARE(Shell::Open(address), opens);
    const QList<QUrl> expected = opens ? QList<QUrl>{QUrl(address)} : QList<QUrl>{};
    QCOMPARE(m_desktop.urls, expected);

    // Through the label: a refused address comes back as ErrorLoading.
    m_desktop.urls.clear();
    // Replaces the site from init(), so the label now goes through the same opener with this row's
    // address.
    m_label->SetSite(address);
    QSignalSpy errorSpy(m_label, &TWebLabel::ErrorLoading);
    QTest::mouseClick(m_label, Qt::LeftButton, {}, m_label->rect().center());
    QCOMPARE(errorSpy.size(), opens ? 0 : 1);
    QCOMPARE(m_desktop.urls, expected);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestWebLabel)
#include "tst_weblabel.moc"
