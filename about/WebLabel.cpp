// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebLabel.h"

#include "Shell.h"

#include <QMouseEvent>

TWebLabel::TWebLabel(QWidget *parent)
    : QLabel(parent)
{
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
    SetFontColor(clBlue);
    setToolTip(QStringLiteral("Visit our web site"));
}

TColor TWebLabel::FontColor() const
{
    return ToTColor(palette().color(QPalette::WindowText));
}

void TWebLabel::SetFontColor(TColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(color));
    setPalette(pal);
}

void TWebLabel::DoErrorLoading()
{
    Q_EMIT ErrorLoading(QStringLiteral("Unable to load browser"));
}

void TWebLabel::DoHover()
{
    Q_EMIT Hover();
}

void TWebLabel::enterEvent(QEnterEvent *)
{
    m_skipLeave = false;
    if (!m_enableHover)
        return;
    SetFontColor(m_hoverColor);
    DoHover();
}

void TWebLabel::leaveEvent(QEvent *)
{
    if (m_skipLeave) {
        m_skipLeave = false;
        return;
    }
    // Always back to blue, whatever colour the label had before the mouse came.
    if (m_enableHover)
        SetFontColor(clBlue);
}

void TWebLabel::mousePressEvent(QMouseEvent *event)
{
    m_savedColor = FontColor();
    if (event->button() != Qt::LeftButton)
        return;
    m_leftDown = true;
    SetFontColor(m_clickColor);
}

void TWebLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // This stands for the second press; should a press have come as well, it
    // has done the colours already.
    if (!m_leftDown) {
        m_savedColor = FontColor();
        SetFontColor(m_clickColor);
    }
    m_leftDown = false; // its release is no click
    Q_EMIT doubleClicked();
}

void TWebLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release off the label still opens Site; only clicked() asks where it was.
    const bool over = rect().contains(event->position().toPoint());
    if (m_leftDown && over)
        Q_EMIT clicked();
    m_leftDown = false;
    // Released elsewhere, the pointer left long ago; the leave Qt reports now
    // must not take the saved colour away before the next visit.
    m_skipLeave = !over;
    SetFontColor(m_savedColor);
    if (!Shell::Open(m_site))
        DoErrorLoading();
}
