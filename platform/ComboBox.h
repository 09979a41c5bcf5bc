#pragma once

#include <QComboBox>

// A drop-down list the user can only pick from. Its value is the index of the
// selected entry, or -1 while nothing is selected, which is how it starts: a plain
// QComboBox selects its first entry as soon as it is filled.
class TComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex USER true)

public:
    explicit TComboBox(QWidget *parent = nullptr);

    // Replaces the entries and leaves none selected.
    void SetItems(const QStringList &items);

    int ItemIndex() const { return currentIndex(); }
    // An index outside the entries removes any selection.
    void SetItemIndex(int index);
};
