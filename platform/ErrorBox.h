// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>

class QLabel;

// The error box: caption, error icon, the message and OK. The message is plain
// text whatever it holds, and it wraps between words where it can and anywhere
// where it must, so that a file name of any length stays whole and the box stays
// within the screen.
class TErrorBox : public QMessageBox
{
    Q_OBJECT

public:
    TErrorBox(const QString &caption, const QString &text, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showTextInOwnLabel();

    QLabel *m_text;
};
