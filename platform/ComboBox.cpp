// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComboBox.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPointer>
#include <QWheelEvent>

namespace {

// Draws the entries as the style's own delegate does, at the list's height.
class EntryHeight : public QAbstractItemDelegate
{
public:
    EntryHeight(const TComboBox &list, QAbstractItemDelegate *styleDelegate, QObject *parent)
        : QAbstractItemDelegate(parent)
        , m_list(list)
        , m_styleDelegate(styleDelegate)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_styleDelegate)
            m_styleDelegate->paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = m_styleDelegate ? m_styleDelegate->sizeHint(option, index) : QSize();
        return QSize(size.width(), m_list.ItemHeight());
    }

private:
    const TComboBox &m_list; // owns the view that owns this
    QPointer<QAbstractItemDelegate> m_styleDelegate;
};

} // namespace

TComboBox::TComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    // As with the number boxes: the wheel must not pick an entry in a list the
    // pointer only passes over.
    setFocusPolicy(Qt::StrongFocus);
}

void TComboBox::SetItems(const QStringList &items)
{
    clear();
    addItems(items);
    setCurrentIndex(-1);
}

void TComboBox::SetItemIndex(int index)
{
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TComboBox::SetItemHeight(int height)
{
    m_itemHeight = qMax(1, height);
    if (m_heightSet)
        view()->doItemsLayout();
}

void TComboBox::showPopup()
{
    // Only now: QComboBox makes its list, for each of the window's 32, on first use.
    if (!m_heightSet) {
        m_heightSet = true;
        QAbstractItemView *list = view();
        list->setItemDelegate(new EntryHeight(*this, list->itemDelegate(), list));
    }
    QComboBox::showPopup();
}

void TComboBox::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
