// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Colors.h"

#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QAction;
class QMenu;

// A title bar painted by the program itself: the window icon, a colour gradient
// while the window is active, the caption text, a close box and a system menu.
// A frameless top-level window carries it along its top edge (see AttachTo), so
// the bar looks the same under every window manager; a one-pixel border, painted
// too, edges the window all round.
class TGradientCaption : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString FormCaption READ FormCaption WRITE SetFormCaption)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(int GradientSteps READ GradientSteps WRITE SetGradientSteps)
    Q_PROPERTY(TColor StartColor READ StartColor WRITE SetStartColor)
    Q_PROPERTY(THideDirection HideDirection READ HideDirection WRITE SetHideDirection)
    Q_PROPERTY(bool Active READ Active NOTIFY ActiveChanged)

public:
    // Which end of a caption too long for the bar is cut off first.
    enum THideDirection { hdLeftToRight, hdRightToLeft };
    Q_ENUM(THideDirection)

    static constexpr int BarHeight = 22;
    static constexpr int BorderWidth = 1;
    static constexpr int DefaultGradientSteps = 128;
    static constexpr TColor DefaultStartColor = 0x00CFB78F;

    explicit TGradientCaption(QWidget *parent = nullptr);

    // The text on the bar; while empty, the window's title is shown.
    QString FormCaption() const;
    void SetFormCaption(const QString &caption);

    // Tahoma, 11 pixels, bold by default; a sans-serif stands in where Tahoma is missing.
    QFont Font() const;
    void SetFont(const QFont &font);

    // Number of colour bands of the gradient, at least 1.
    int GradientSteps() const;
    void SetGradientSteps(int steps);

    TColor StartColor() const;
    void SetStartColor(TColor color);

    THideDirection HideDirection() const;
    void SetHideDirection(THideDirection direction);

    // True while the window that carries the bar is the active window.
    bool Active() const;

    // The desktop's title colours, taken from the palette so that they follow the theme.
    QColor ActiveTitleColor() const;
    QColor ActiveTitleTextColor() const;
    QColor InactiveTitleColor() const;
    QColor InactiveTitleTextColor() const;
    // The window's border: the palette's shadow, darker than the face.
    QColor FrameColor() const;

    // Puts the bar at the top of window (reparenting it there) and turns window into a
    // frameless top-level of fixed size: the client area of clientSize below the bar,
    // both inside the border. The window's contents margins keep a layout clear of
    // the bar and the border, so that window->contentsRect() is the client area.
    // Also installs Alt+Space for the system menu and Alt+F4 for Close. Call it
    // before the window is shown.
    void AttachTo(QWidget *window, const QSize &clientSize);

    // Opens the system menu with its top-left corner at globalPos.
    void ShowSystemMenu(const QPoint &globalPos);
    // Lets the window system move the window, or follows the pointer where it cannot.
    void StartMove();

    QMenu *SystemMenu() const;
    QAbstractButton *CloseBox() const;
    QRect IconRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void ActiveChanged(bool active);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QColor BandColor(int band, int bands) const;
    QRect BarRect() const;
    void PaintBorder();
    void BeginPointerMove(const QPoint &globalPos, bool withoutButton);
    void EndPointerMove();
    void CloseWindow();

    QString m_formCaption;
    QFont m_font;
    int m_gradientSteps = DefaultGradientSteps;
    TColor m_startColor = DefaultStartColor;
    THideDirection m_hideDirection = hdRightToLeft;

    QWidget *m_host = nullptr;
    QMenu *m_systemMenu;
    QAction *m_moveAction;
    QAction *m_closeAction;
    QAbstractButton *m_closeBox;

    // Our own move, where the window system offers none.
    bool m_moving = false;
    bool m_movingWithoutButton = false;
    QPoint m_moveStartPointer;
    QPoint m_moveStartWindow;
};
