// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>

TSpinEdit::TSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    SetValue(0);
    // The wheel neither takes the focus nor steps a box the user did not pick:
    // a wheel turned to scroll past the box would change the status.
    setFocusPolicy(Qt::StrongFocus);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TSpinEdit::Edited);
}

void TSpinEdit::SetMinValue(int value)
{
    m_minValue = value;
}

void TSpinEdit::SetMaxValue(int value)
{
    m_maxValue = value;
}

int TSpinEdit::clamped(int value) const
{
    if (m_maxValue == m_minValue) // no range set
        return value;
    return qBound(m_minValue, value, m_maxValue);
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int value = text().trimmed().toInt(&ok, 10);
    return ok ? value : m_minValue;
}

void TSpinEdit::SetValue(int value)
{
    lineEdit()->setText(QString::number(clamped(value)));
}

void TSpinEdit::stepBy(int steps)
{
    SetValue(Value() + steps * m_increment);
    selectAll();
    Q_EMIT Edited();
}

TSpinEdit::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

bool TSpinEdit::isNumberChar(QChar c) const
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
        || c == QLatin1Char('-') || QLocale().decimalPoint() == QString(c);
}

bool TSpinEdit::isControlChar(QChar c)
{
    // X hands Delete over as DEL (U+007F), Backspace and Ctrl+letter as C0 codes.
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

QValidator::State TSpinEdit::validate(QString &input, int &) const
{
    // Keeps pasted text to the characters that may be typed.
    for (const QChar c : input) {
        if (!isNumberChar(c))
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

void TSpinEdit::keyPressEvent(QKeyEvent *event)
{
    bool refused = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    for (const QChar c : event->text()) {
        const bool enter = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        refused = refused || enter || !(isNumberChar(c) || isControlChar(c));
    }
    if (refused) {
        event->accept();
        QApplication::beep();
        Q_EMIT keyRefused();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Only a number out of range is corrected; other text stays, and reads MinValue.
    const int value = Value();
    if (clamped(value) != value)
        SetValue(value);
    QAbstractSpinBox::focusOutEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QAbstractSpinBox::wheelEvent(event);
}
