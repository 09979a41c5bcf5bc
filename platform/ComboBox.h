// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

// A drop-down list the user can only pick from. Its value is the index of the
// selected entry, or -1 while nothing is selected, which is how it starts: a plain
// QComboBox selects its first entry as soon as it is filled. The open list shows
// its entries ItemHeight pixels high, 14 unless set, whatever the style's own
// spacing. The mouse wheel changes the selection only while the list has the
// focus.
class TComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex USER true)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    static constexpr int DefaultItemHeight = 14;

    explicit TComboBox(QWidget *parent = nullptr);

    // Replaces the entries and leaves none selected.
    void SetItems(const QStringList &items);

    int ItemIndex() const { return currentIndex(); }
    // An index outside the entries removes any selection.
    void SetItemIndex(int index);

    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);

    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_itemHeight = DefaultItemHeight;
    bool m_heightSet = false; // the open list's entries follow ItemHeight
};
