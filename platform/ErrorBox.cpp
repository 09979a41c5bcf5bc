// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBox.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QtMath>

namespace {

// A plain-text label that breaks a line anywhere once no word boundary is left,
// which QLabel cannot: there a word wider than the label runs off its edge.
class WrappingLabel : public QLabel
{
public:
    WrappingLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true); // asks the layout for a height for each width
    }

    // As wide as the text, but never wider than half the screen: the box around
    // it then stays within the screen's width, however long a name is.
    QSize minimumSizeHint() const override
    {
        QTextLayout layout(shownText(), font(), this);
        const int most = screen() ? screen()->availableGeometry().width() / 2 : 400;
        const int width = qMin(qCeil(lay(layout, QTextOption::ManualWrap, most)), most);
        const QMargins margins = contentsMargins();
        return QSize(width + margins.left() + margins.right(), heightForWidth(width));
    }

    QSize sizeHint() const override { return minimumSizeHint(); }

    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        QTextLayout layout(shownText(), font(), this);
        lay(layout, QTextOption::WrapAtWordBoundaryOrAnywhere, width - margins.left() - margins.right());
        return qCeil(layout.boundingRect().height()) + margins.top() + margins.bottom();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRect area = contentsRect();
        QTextLayout layout(shownText(), font(), this);
        lay(layout, QTextOption::WrapAtWordBoundaryOrAnywhere, area.width());
        const qreal height = layout.boundingRect().height();
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(area.left(), area.top() + qMax(0.0, (area.height() - height) / 2)));
    }

private:
    // Line breaks in the text (a file name may hold them) stay line breaks.
    QString shownText() const
    {
        QString shown = text();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        return shown;
    }

    // Lays the text out in lines of the given width; gives the widest line.
    static qreal lay(QTextLayout &layout, QTextOption::WrapMode wrap, int width)
    {
        QTextOption option;
        option.setWrapMode(wrap);
        layout.setTextOption(option);
        qreal widest = 0;
        qreal top = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(width, 1));
            line.setPosition(QPointF(0, top));
            top += line.height();
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return widest;
    }
};

} // namespace

TErrorBox::TErrorBox(const QString &caption, const QString &text, QWidget *parent)
    : QMessageBox(QMessageBox::Critical, caption, QString(), QMessageBox::Ok, parent)
    , m_text(new WrappingLabel(text, this))
{
    // Set before the text: otherwise Qt guesses from the text whether it is markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    showTextInOwnLabel();
}

void TErrorBox::changeEvent(QEvent *event)
{
    QMessageBox::changeEvent(event);
    // A new style makes the box lay itself out afresh, with its own label.
    if (event->type() == QEvent::StyleChange)
        showTextInOwnLabel();
}

// The box keeps its own label, hidden, for text() and for copying with Ctrl+C; the
// message is shown in ours, in the same place.
void TErrorBox::showTextInOwnLabel()
{
    auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label || label == m_text || !layout() || layout()->indexOf(m_text) >= 0)
        return;
    if (QLayoutItem *item = layout()->replaceWidget(label, m_text)) {
        delete item;
        label->hide();
    }
}
