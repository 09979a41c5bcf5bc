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
    if (!m_enableHover)
        return;
    SetFontColor(m_hoverColor);
    DoHover();
}

void TWebLabel::leaveEvent(QEvent *)
{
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

void TWebLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release off the label still opens Site; only clicked() asks where it was.
    if (m_leftDown && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    m_leftDown = false;
    SetFontColor(m_savedColor);
    if (!ShellOpen(m_site))
        DoErrorLoading();
}
