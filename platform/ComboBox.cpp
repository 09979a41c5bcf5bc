#include "ComboBox.h"

TComboBox::TComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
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
