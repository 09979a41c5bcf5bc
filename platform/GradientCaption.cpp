// SPDX-License-Identifier: GPL-3.0-or-later
#include "GradientCaption.h"

#include "Fonts.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QPixmap>
#include <QToolButton>
#include <QWindow>

namespace {

// Draws a title bar inside a frameless window and gives that window the moving, closing and menu
// behaviour a frame would. AttachTo shapes the window and installs the bar as its event filter;
// from then on the window's resize, paint and title events reach the bar, which refits itself,
// draws the border or repaints. Dragging and the menu's Move first ask the window system to do the
// work. Where it declines, a press, move and release sequence sharing the m_moving fields shifts
// the window by hand. The close box and the menu's Close both end in CloseWindow.
constexpr int IconSize = 16;
constexpr int IconMargin = 3;
constexpr int TextGap = 4;
constexpr QSize CloseBoxSize(16, 14);
constexpr int CloseBoxMargin = 3;

// The classic close glyph: a bold cross, which the styles' title-bar icons are not.
QIcon CloseGlyph(const QColor &color)
{
    QPixmap pixmap(8, 7);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(color);
    // Two parallel strokes one pixel apart make each diagonal bold: x runs from 0 to 6, then from
    // 1 to 7, which fills the 8-pixel width exactly.
    for (int dx = 0; dx < 2; ++dx) {
        painter.drawLine(dx, 0, dx + 6, 6);
        painter.drawLine(dx + 6, 0, dx, 6);
    }
    return QIcon(pixmap);
}

// Integer interpolation that is exact at both ends; last / 2 rounds to nearest. Blend(143, 0, 64,
// 127) is (9009 + 63) / 127 = 71, where plain division would give 70. last must not be 0, which
// BandColor ensures.
int Blend(int from, int to, int step, int last)
{
    return (from * (last - step) + to * step + last / 2) / last;
}

} // namespace

// The action initializers use m_systemMenu, so it has to stay declared before them in the class.
TGradientCaption::TGradientCaption(QWidget *parent)
    : QWidget(parent)
    , m_font(PixelFont(QStringLiteral("Tahoma"), 11, QFont::Bold))
    , m_systemMenu(new QMenu(this))
    , m_moveAction(m_systemMenu->addAction(tr("&Move")))
    , m_closeAction(new QAction(tr("&Close"), this))
    , m_closeBox(new QToolButton(this))
{
    // Qt skips erasing the background, so paintEvent has to fill every pixel of the bar itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(BarHeight);

    m_systemMenu->addSeparator();
    m_closeAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    m_systemMenu->addAction(m_closeAction);
    // Queued: the menu's popup must have let go of the pointer before we take it.
    connect(m_moveAction, &QAction::triggered, this, &TGradientCaption::StartMove, Qt::QueuedConnection);
    connect(m_closeAction, &QAction::triggered, this, &TGradientCaption::CloseWindow);

    // A click on the box leaves the keyboard focus where it was in the window.
    m_closeBox->setFocusPolicy(Qt::NoFocus);
    m_closeBox->setFixedSize(CloseBoxSize);
    m_closeBox->setIconSize(QSize(8, 7));
    m_closeBox->setIcon(CloseGlyph(palette().color(QPalette::ButtonText)));
    m_closeBox->setToolTip(tr("Close"));
    m_closeBox->setAccessibleName(tr("Close"));
    connect(m_closeBox, &QAbstractButton::clicked, this, &TGradientCaption::CloseWindow);
}

QString TGradientCaption::FormCaption() const
{
    return m_formCaption;
}

void TGradientCaption::SetFormCaption(const QString &caption)
{
    m_formCaption = caption;
    update();
}

QFont TGradientCaption::Font() const
{
    return m_font;
}

void TGradientCaption::SetFont(const QFont &font)
{
    m_font = font;
    update();
}

int TGradientCaption::GradientSteps() const
{
    return m_gradientSteps;
}

void TGradientCaption::SetGradientSteps(int steps)
{
    // With 0 steps the painting loop would not run at all, leaving the active bar unfilled.
    m_gradientSteps = qMax(1, steps);
    update();
}

TColor TGradientCaption::StartColor() const
{
    return m_startColor;
}

void TGradientCaption::SetStartColor(TColor color)
{
    m_startColor = color;
    update();
}

TGradientCaption::THideDirection TGradientCaption::HideDirection() const
{
    return m_hideDirection;
}

void TGradientCaption::SetHideDirection(THideDirection direction)
{
    m_hideDirection = direction;
    update();
}

bool TGradientCaption::Active() const
{
    return isActiveWindow();
}

// Qt has no title-bar roles; the selection colours are the desktop's nearest accent.
QColor TGradientCaption::ActiveTitleColor() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

QColor TGradientCaption::ActiveTitleTextColor() const
{
    return palette().color(QPalette::Active, QPalette::HighlightedText);
}

// Many styles give inactive selections the active colour, so the shades are used:
// subdued, and Light stays readable on Dark in light and dark themes alike.
QColor TGradientCaption::InactiveTitleColor() const
{
    return palette().color(QPalette::Inactive, QPalette::Dark);
}

QColor TGradientCaption::InactiveTitleTextColor() const
{
    return palette().color(QPalette::Inactive, QPalette::Light);
}

QColor TGradientCaption::FrameColor() const
{
    return palette().color(QPalette::Shadow);
}

void TGradientCaption::AttachTo(QWidget *window, const QSize &clientSize)
{
    Q_ASSERT(window);
    if (m_host)
        m_host->removeEventFilter(this);
    // Set before BarRect is called, which dereferences it.
    m_host = window;
    if (parentWidget() != window)
        setParent(window);

    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setContentsMargins(BorderWidth, BorderWidth + BarHeight, BorderWidth, BorderWidth);
    // A client area of 300 × 200 gives a window of 302 × 224, with the bar at (1, 1), 300 wide and
    // 22 high. The size comes before setGeometry because BarRect reads the window's width.
    window->setFixedSize(clientSize.width() + 2 * BorderWidth, clientSize.height() + BarHeight + 2 * BorderWidth);
    setGeometry(BarRect());
    window->installEventFilter(this);

    // Without a frame the window manager offers neither key, so the window carries them.
    window->addAction(m_closeAction);
    // The window owns the shortcut, while the bar as the connection's context ends the connection
    // if the bar is destroyed first.
    auto *menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
    connect(menuKey, &QShortcut::activated, this,
        [this] { ShowSystemMenu(mapToGlobal(QPoint(0, height()))); });

    // Puts the bar above children the window already has; show is needed because setParent hides a
    // widget.
    raise();
    show();
}

void TGradientCaption::ShowSystemMenu(const QPoint &globalPos)
{
    m_systemMenu->popup(globalPos);
}

void TGradientCaption::StartMove()
{
    // The handle is null until the window has a native counterpart. No mouse event is at hand
    // here, so the fallback starts from the cursor's current position.
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    BeginPointerMove(QCursor::pos(), true);
}

QMenu *TGradientCaption::SystemMenu() const
{
    return m_systemMenu;
}

QAbstractButton *TGradientCaption::CloseBox() const
{
    return m_closeBox;
}

QRect TGradientCaption::IconRect() const
{
    return QRect(IconMargin, (height() - IconSize) / 2, IconSize, IconSize);
}

QSize TGradientCaption::sizeHint() const
{
    return QSize(200, BarHeight);
}

QSize TGradientCaption::minimumSizeHint() const
{
    // 3 + 16 + 16 + 6 = 41 pixels, with no room for the caption; paintEvent then leaves the text
    // out.
    return QSize(IconMargin + IconSize + CloseBoxSize.width() + 2 * CloseBoxMargin, BarHeight);
}

QColor TGradientCaption::BandColor(int band, int bands) const
{
    const QColor start = ToQColor(m_startColor);
    // A single band would make last 0 and Blend divide by it.
    if (bands < 2)
        return start;
    const QColor end = ActiveTitleColor();
    const int last = bands - 1;
    return QColor(Blend(start.red(), end.red(), band, last),
        Blend(start.green(), end.green(), band, last),
        Blend(start.blue(), end.blue(), band, last));
}

void TGradientCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool active = Active();
    const int w = width();
    if (active) {
        // No more bands than pixels, so none is empty. Each band ends where the next begins: at
        // width 300 with 128 bands the edges are 0, 2, 4, 7 and so on up to 300, without gaps or
        // overlaps.
        const int bands = qMin(m_gradientSteps, qMax(1, w));
        for (int band = 0; band < bands; ++band) {
            const int left = w * band / bands;
            const int right = w * (band + 1) / bands;
            painter.fillRect(QRect(left, 0, right - left, height()), BandColor(band, bands));
        }
    } else {
        painter.fillRect(rect(), InactiveTitleColor());
    }

    const QIcon icon = window()->windowIcon();
    if (!icon.isNull())
        icon.paint(&painter, IconRect());

    const QString text = m_formCaption.isEmpty() ? window()->windowTitle() : m_formCaption;
    const int textLeft = IconRect().right() + 1 + TextGap;
    // The text runs from the icon to the close box, as resizeEvent placed it: in a bar 300 wide,
    // from 23 to 277, or 254 pixels.
    const QRect textRect(textLeft, 0, m_closeBox->x() - TextGap - textLeft, height());
    if (text.isEmpty() || textRect.width() <= 0)
        return;
    painter.setFont(m_font);
    painter.setPen(active ? ActiveTitleTextColor() : InactiveTitleTextColor());
    const Qt::TextElideMode elide = m_hideDirection == hdRightToLeft ? Qt::ElideRight : Qt::ElideLeft;
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(text, elide, textRect.width()));
}

void TGradientCaption::resizeEvent(QResizeEvent *)
{
    m_closeBox->move(width() - CloseBoxMargin - CloseBoxSize.width(), (height() - CloseBoxSize.height()) / 2);
}

bool TGradientCaption::event(QEvent *event)
{
    // The window passes these on to its children; ActivationChange reaches only the window.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        update();
        Q_EMIT ActiveChanged(event->type() == QEvent::WindowActivate);
    }
    return QWidget::event(event);
}

void TGradientCaption::mousePressEvent(QMouseEvent *event)
{
    // A move started from the menu ends on a press of any button, and that press does nothing
    // else.
    if (m_moving && m_movingWithoutButton) {
        EndPointerMove();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The whole height left of x = 22 counts as the icon, margins included.
    if (event->position().x() < IconRect().right() + 1 + IconMargin) {
        ShowSystemMenu(mapToGlobal(QPoint(0, height())));
        return;
    }
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    BeginPointerMove(event->globalPosition().toPoint(), false);
}

void TGradientCaption::mouseMoveEvent(QMouseEvent *event)
{
    // Measured from the starting points in global coordinates, since local ones shift with the
    // window. Window at (100, 50), pointer from (160, 60) to (190, 55): the window goes to (130,
    // 45).
    if (m_moving)
        window()->move(m_moveStartWindow + event->globalPosition().toPoint() - m_moveStartPointer);
}

void TGradientCaption::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_moving) {
        // A move without a button ignores releases and waits for the next press. During either
        // kind of move, a right-button release opens no menu.
        if (!m_movingWithoutButton && event->button() == Qt::LeftButton)
            EndPointerMove();
        return;
    }
    // The menu opens when the right button is let go, as Windows opens a window's
    // menu; Qt's context menus open on the press under X11.
    if (event->button() == Qt::RightButton)
        ShowSystemMenu(event->globalPosition().toPoint());
}

// QWidget's own version would hand the second click to mousePressEvent and start another move.
void TGradientCaption::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The window has one fixed size: nothing to maximize or restore.
    event->accept();
}

bool TGradientCaption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(BarRect());
            break;
        case QEvent::Paint:
            PaintBorder();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
            update();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the window still handles each event itself after the bar
    // has seen it.
    return QWidget::eventFilter(watched, event);
}

QRect TGradientCaption::BarRect() const
{
    return QRect(BorderWidth, BorderWidth, m_host->width() - 2 * BorderWidth, BarHeight);
}

// Before the window's own paintEvent, on the edge that no child of the window covers.
void TGradientCaption::PaintBorder()
{
    QPainter painter(m_host);
    painter.setPen(QPen(FrameColor(), 0));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, hence the
    // extra -1 on the right and bottom.
    for (int ring = 0; ring < BorderWidth; ++ring)
        painter.drawRect(m_host->rect().adjusted(ring, ring, -1 - ring, -1 - ring));
}

void TGradientCaption::BeginPointerMove(const QPoint &globalPos, bool withoutButton)
{
    m_moving = true;
    m_movingWithoutButton = withoutButton;
    m_moveStartPointer = globalPos;
    m_moveStartWindow = window()->pos();
    if (withoutButton) {
        // Started from the menu: the window follows the pointer until the next click.
        setMouseTracking(true);
        // Tracking delivers moves while no button is held, and the grab keeps them coming when the
        // pointer leaves the bar. EndPointerMove has to undo both.
        grabMouse();
    }
}

void TGradientCaption::EndPointerMove()
{
    // Tested before the flags are cleared, as it tells whether there is a grab to release.
    if (m_movingWithoutButton) {
        releaseMouse();
        setMouseTracking(false);
    }
    m_moving = false;
    m_movingWithoutButton = false;
}

void TGradientCaption::CloseWindow()
{
    // close() sends the window a close event, which the window may refuse.
    window()->close();
}
