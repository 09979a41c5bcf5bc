// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

// A push button that Return and Enter press while it has the focus, as Space
// does, in any window: QPushButton takes them only in a dialog or as the default
// button. Held with Shift, Ctrl or Alt, they are other keys and go to the window.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
