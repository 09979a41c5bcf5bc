// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Colors.h"

#include <QLabel>

// A label that behaves like a link: blue with a hand cursor, another colour under
// the mouse and while pressed, and a left-button release hands Site to the
// desktop. Place it in Designer as a promoted QLabel (header "WebLabel.h"); set
// the properties below there with stdset="0", since their setters are Set<Name>.
class TWebLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Site READ Site WRITE SetSite)
    Q_PROPERTY(TColor ClickColor READ ClickColor WRITE SetClickColor)
    Q_PROPERTY(bool EnableHover READ EnableHover WRITE SetEnableHover)
    Q_PROPERTY(TColor HoverColor READ HoverColor WRITE SetHoverColor)

public:
    explicit TWebLabel(QWidget *parent = nullptr);

    QString Site() const { return m_site; }
    void SetSite(const QString &site) { m_site = site; }

    TColor ClickColor() const { return m_clickColor; }
    void SetClickColor(TColor color) { m_clickColor = color; }

    TColor HoverColor() const { return m_hoverColor; }
    void SetHoverColor(TColor color) { m_hoverColor = color; }

    bool EnableHover() const { return m_enableHover; }
    void SetEnableHover(bool enable) { m_enableHover = enable; }

    // The text colour, kept in the palette's WindowText role.
    TColor FontColor() const;
    void SetFontColor(TColor color);

Q_SIGNALS:
    // The desktop would not open Site. Nobody listening means nobody is told.
    void ErrorLoading(const QString &ErrorMessage);
    void Hover();
    // A left-button press and release, the release over the label. The second
    // press of a double-click makes no click of its own, but doubleClicked.
    void clicked();
    void doubleClicked();

protected:
    virtual void DoErrorLoading();
    virtual void DoHover();

    // None of these hands the event on to QLabel.
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_site;
    TColor m_savedColor = clBlue;
    TColor m_clickColor = clRed;
    TColor m_hoverColor = clTeal;
    bool m_enableHover = true;
    bool m_leftDown = false;
    bool m_skipLeave = false;
};
