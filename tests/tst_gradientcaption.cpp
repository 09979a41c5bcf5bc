// SPDX-License-Identifier: GPL-3.0-or-later
#include "GradientCaption.h"
#include "XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Tests a caption bar that is attached to a fixed-size frameless window and has to do a title
// bar's work itself. The tests share one window and its caption, built afresh before a test and
// torn down after it; most first show and activate the window. Painting is judged by reading
// pixels, either from the caption's own rendering or from what the X server shows. Behaviour is
// judged by sending clicks, keys and pointer moves, then checking visibility, state or position.
// Results that may arrive late are polled with the QTRY macros rather than compared once.
const QSize ClientSize(676, 251);
// The window's border, all round.
constexpr int Border = 1;
// A row of the bar that neither the icon, the text nor the close box reaches.
constexpr int BareRow = 1;

// Renders the widget itself instead of reading the screen, so windows lying over it don't matter.
// RGB32 gives opaque pixels, which can be compared directly with qRgb() and QColor::rgb().
QImage Grab(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The points of the image's outermost ring whose colour is not colour.
QList<QPoint> RingOff(const QImage &image, const QColor &colour)
{
    QList<QPoint> off;
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (int y = 0; y <= bottom; ++y) {
        for (int x = 0; x <= right; ++x) {
            const bool ring = x == 0 || y == 0 || x == right || y == bottom;
            if (ring && image.pixel(x, y) != colour.rgb())
                off.append(QPoint(x, y));
        }
    }
    return off;
}

QList<QRgb> Row(const QImage &image, int y)
{
    QList<QRgb> row;
    for (int x = 0; x < image.width(); ++x)
        row.append(image.pixel(x, y));
    return row;
}

// Separators are skipped and the mnemonic ampersands removed, so callers compare plain words
// whichever letter is underlined.
QStringList ActionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().remove(QLatin1Char('&')));
    }
    return texts;
}

} // namespace

class TestGradientCaption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void attachMakesFixedFramelessWindow();
    void borderEdgesTheWindow_data();
    void borderEdgesTheWindow();
    void activeBarIsBandedGradient_data();
    void activeBarIsBandedGradient();
    void inactiveBarIsPlain();
    void closes_data();
    void closes();
    void doubleClickDoesNotMaximize();
    void systemMenuOpens_data();
    void systemMenuOpens();
    void dragMovesWindow();
    void menuMoveFollowsPointerUntilClick();

private:
    void ShowActive();
    // Takes the activation away from the window to other.
    void ShowOtherActive(QWidget &other);

    // Owns the window and, through Qt's parent and child link, the caption attached to it.
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the window deletes it, so the pointer is stale between cleanup() and the
    // next init().
    TGradientCaption *m_caption = nullptr;
};

// Qt Test runs this before every test function and again for every data row, so steps or
// activation set by one row can't leak into the next. The caption starts without a parent and gets
// the window as its parent in AttachTo().
void TestGradientCaption::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Quillborne"));
    m_caption = new TGradientCaption;
    m_caption->AttachTo(m_window.get(), ClientSize);
    m_window->move(100, 100);
}

// Runs after a failed test too, so a menu left open is closed here before the window goes;
// otherwise it would still be the active popup in the next test.
void TestGradientCaption::cleanup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_window.reset();
}

// Active() is checked once, without polling, so the caption must already know of the activation
// when Qt reports the window active.
void TestGradientCaption::ShowActive()
{
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(m_caption->Active());
}

// The other window starts at (900, 600), clear of the tested one, which spans 678 by 275 from
// (100, 100) and so can still be read from the screen. A failing QVERIFY returns from this helper
// only, so callers look at currentTestFailed() before going on.
void TestGradientCaption::ShowOtherActive(QWidget &other)
{
    other.resize(100, 100);
    other.move(900, 600);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!m_caption->Active());
}

void TestGradientCaption::attachMakesFixedFramelessWindow()
{
    QCOMPARE(m_caption->parentWidget(), m_window.get());
    QVERIFY(m_window->isWindow());
    // With a bar 22 high this is 1 + 676 + 1 by 1 + 22 + 251 + 1, that is 678 by 275. Equal
    // minimum and maximum sizes are what make the window fixed.
    const QSize whole(Border + ClientSize.width() + Border,
                      Border + TGradientCaption::BarHeight + ClientSize.height() + Border);
    QCOMPARE(m_window->minimumSize(), whole);
    QCOMPARE(m_window->maximumSize(), whole);
    QCOMPARE(m_caption->geometry(), QRect(Border, Border, ClientSize.width(), TGradientCaption::BarHeight));
    // The contents rectangle leaves out border and bar, so the client area starts at (1, 23) and
    // keeps its full requested size.
    QCOMPARE(m_window->contentsRect(), QRect(QPoint(Border, Border + TGradientCaption::BarHeight), ClientSize));
}

void TestGradientCaption::borderEdgesTheWindow_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("active") << true;
    QTest::newRow("inactive") << false;
}

// Without a frame from the window manager, the window's edge is ours: one ring of
// the frame colour around the bar and the client area, whether active or not.
void TestGradientCaption::borderEdgesTheWindow()
{
    QFETCH(bool, active);
    ShowActive();
    // Declared outside the if block so that it lives to the end of the test; destroyed earlier, it
    // could hand the activation back before the pixels are read.
    QWidget other;
    if (!active) {
        ShowOtherActive(other);
        if (QTest::currentTestFailed())
            return;
    }
    const QColor frame = m_caption->FrameColor();
    const QColor face = m_window->palette().color(QPalette::Window);
    QCOMPARE(frame, m_window->palette().color(QPalette::Shadow));
    QVERIFY2(frame.lightness() < face.lightness(), qPrintable(frame.name() + QLatin1Char(' ') + face.name()));

    QCOMPARE(m_window->frameGeometry().size(), QSize(678, 275));
    // Just inside the ring: the bar's first band, once the bar shows the activation,
    // and the client area's face.
    const QRgb barStart = active ? qRgb(143, 183, 207) : m_caption->InactiveTitleColor().rgb();
    QTRY_COMPARE(XServer::shown(*m_window).pixel(Border, Border + BareRow), barStart);
    // Taken only after the poll above has seen the expected bar colour, since this single picture
    // is not retried.
    const QImage image = XServer::shown(*m_window);
    QCOMPARE(RingOff(image, frame), QList<QPoint>());
    // These are the client area's four corners: columns 1 and 1 + 676 - 1 = 676, rows 1 + 22 = 23
    // and 23 + 251 - 1 = 273. A ring thicker than one pixel would cover some of them.
    for (const QPoint corner : {QPoint(1, 23), QPoint(676, 23), QPoint(1, 273), QPoint(676, 273)})
        QCOMPARE(image.pixel(corner), face.rgb());
}

void TestGradientCaption::activeBarIsBandedGradient_data()
{
    QTest::addColumn<int>("steps");
    QTest::newRow("default 128") << TGradientCaption::DefaultGradientSteps;
    QTest::newRow("4, plainly visible") << 4;
    QTest::newRow("more than pixels") << 1000;
}

void TestGradientCaption::activeBarIsBandedGradient()
{
    QFETCH(int, steps);
    // TColor keeps blue in the high byte and red in the low one: 0xCF, 0xB7, 0x8F are blue 207,
    // green 183 and red 143, the qRgb(143, 183, 207) expected at the left end.
    QCOMPARE(m_caption->StartColor(), TColor(0x00CFB78F));
    m_caption->SetGradientSteps(steps);
    ShowActive();

    const QImage image = Grab(m_caption);
    const QList<QRgb> row = Row(image, BareRow);
    const int width = int(row.size());
    QCOMPARE(row.first(), qRgb(143, 183, 207));
    QCOMPARE(row.last(), m_caption->ActiveTitleColor().rgb());

    // There can't be more bands than pixel columns: 1000 steps on a 676 wide bar count as 676.
    const int bands = qMin(steps, width);
    QSet<QRgb> colours(row.cbegin(), row.cend());
    QVERIFY2(colours.size() <= bands, qPrintable(QString::number(colours.size())));
    // The exact count is asked only of few bands, here the row with 4 steps. With many,
    // neighbouring bands may round to the same colour, so the upper limit above has to do.
    if (bands <= 8)
        QCOMPARE(colours.size(), bands);

    // Colours may only change where one band of equal width gives way to the next.
    QSet<int> edges;
    for (int band = 1; band < bands; ++band)
        edges.insert(width * band / bands);
    for (int x = 1; x < width; ++x) {
        if (row.at(x) != row.at(x - 1))
            QVERIFY2(edges.contains(x), qPrintable(QStringLiteral("colour changes at %1").arg(x)));
    }
}

void TestGradientCaption::inactiveBarIsPlain()
{
    ShowActive();
    // Created after the window became active, so that what it records belongs to the loss of
    // activation.
    QSignalSpy activeChanged(m_caption, &TGradientCaption::ActiveChanged);
    QWidget other;
    ShowOtherActive(other);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!activeChanged.isEmpty());
    QCOMPARE(activeChanged.last().at(0).toBool(), false);

    const QImage image = Grab(m_caption);
    for (const int y : {BareRow, TGradientCaption::BarHeight - 2}) {
        const QList<QRgb> row = Row(image, y);
        const QSet<QRgb> colours(row.cbegin(), row.cend());
        QCOMPARE(colours.size(), 1);
        QCOMPARE(row.first(), m_caption->InactiveTitleColor().rgb());
    }
    QVERIFY(m_caption->InactiveTitleColor() != m_caption->InactiveTitleTextColor());
}

void TestGradientCaption::closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << QStringLiteral("box");
    QTest::newRow("system menu") << QStringLiteral("menu");
    QTest::newRow("Alt+F4") << QStringLiteral("key");
}

void TestGradientCaption::closes()
{
    QFETCH(QString, how);
    ShowActive();
    if (how == QLatin1String("box")) {
        QAbstractButton *box = m_caption->CloseBox();
        QVERIFY(box->isVisible());
        // The close box must end within 8 pixels of the bar's right end, at 668 or beyond for a
        // bar 676 wide.
        QVERIFY(box->geometry().right() >= m_caption->width() - 8);
        QTest::mouseClick(box, Qt::LeftButton);
    } else if (how == QLatin1String("menu")) {
        QTest::mouseClick(m_caption, Qt::RightButton, {}, QPoint(300, 11));
        // Read straight after the click without polling, so the menu has to be open, and the click
        // handler back, by then.
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Relies on Close being the last action, an order that systemMenuOpens() checks.
        menu->actions().last()->trigger();
    } else {
        QTest::keyClick(m_window.get(), Qt::Key_F4, Qt::AltModifier);
    }
    QTRY_VERIFY(!m_window->isVisible());
}

// Without a window manager nothing would change the geometry, but a request to
// maximize still shows in the window state.
void TestGradientCaption::doubleClickDoesNotMaximize()
{
    ShowActive();
    QVERIFY(XServer::available());
    const QRect before = m_window->geometry();
    QVERIFY(XServer::mouseMove(m_caption->mapToGlobal(QPoint(m_caption->width() / 2, TGradientCaption::BarHeight / 2))));
    // Two separate press and release pairs at one spot, in place of a ready-made double click
    // event.
    for (int click = 0; click < 2; ++click) {
        QVERIFY(XServer::mousePress(Qt::LeftButton));
        QVERIFY(XServer::mouseRelease(Qt::LeftButton));
    }
    QCOMPARE(m_window->windowState(), Qt::WindowNoState);
    QCOMPARE(m_window->geometry(), before);
    QVERIFY(m_window->isVisible());
}

void TestGradientCaption::systemMenuOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on icon") << QStringLiteral("icon");
    QTest::newRow("right click on bar") << QStringLiteral("right");
    QTest::newRow("Alt+Space") << QStringLiteral("key");
}

void TestGradientCaption::systemMenuOpens()
{
    QFETCH(QString, how);
    ShowActive();
    if (how == QLatin1String("icon"))
        QTest::mouseClick(m_caption, Qt::LeftButton, {}, m_caption->IconRect().center());
    else if (how == QLatin1String("right"))
        QTest::mouseClick(m_caption, Qt::RightButton, {}, QPoint(300, 11));
    else
        QTest::keyClick(m_window.get(), Qt::Key_Space, Qt::AltModifier);

    QTRY_VERIFY(QApplication::activePopupWidget());
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu, m_caption->SystemMenu());
    QCOMPARE(ActionTexts(menu), QStringList({QStringLiteral("Move"), QStringLiteral("Close")}));
    // Opening the menu must not shift the window from where init() put it, even though a press on
    // the bar can also begin a drag.
    QCOMPARE(m_window->pos(), QPoint(100, 100));
}

// Xvfb runs no window manager, so these take the path where the program moves the window itself.
void TestGradientCaption::dragMovesWindow()
{
    ShowActive();
    const QPoint start = m_window->pos();
    QTest::mousePress(m_caption, Qt::LeftButton, {}, QPoint(300, 11));
    QTest::mouseMove(m_caption, QPoint(340, 41));
    QTest::mouseRelease(m_caption, Qt::LeftButton, {}, QPoint(340, 41));
    // From (300, 11) to (340, 41) the pointer goes 40 right and 30 down, and the window must go
    // exactly as far.
    QTRY_COMPARE(m_window->pos(), start + QPoint(40, 30));
}

void TestGradientCaption::menuMoveFollowsPointerUntilClick()
{
    ShowActive();
    const QPoint start = m_window->pos();
    QCursor::setPos(m_caption->mapToGlobal(QPoint(300, 11)));
    // The pointer must have arrived before the move starts, because later steps are relative to
    // its position.
    QTRY_COMPARE(QCursor::pos(), m_caption->mapToGlobal(QPoint(300, 11)));
    QTest::mouseClick(m_caption, Qt::RightButton, {}, QPoint(300, 11));
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    menu->actions().first()->trigger();
    // Triggering an action from code does not close its menu, and an open popup would go on
    // grabbing the mouse.
    menu->close();
    QTest::qWait(50);

    QCursor::setPos(QCursor::pos() + QPoint(40, 30));
    QTRY_COMPARE(m_window->pos(), start + QPoint(40, 30));
    QTest::mouseClick(m_caption, Qt::LeftButton, {}, QPoint(340, 11));
    QCursor::setPos(QCursor::pos() + QPoint(50, 50));
    // That nothing happens can't be polled for, so the test waits a fixed time. A window still
    // following would have left (140, 130) by now.
    QTest::qWait(100);
    QCOMPARE(m_window->pos(), start + QPoint(40, 30));
}

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestGradientCaption)
#include "tst_gradientcaption.moc"
