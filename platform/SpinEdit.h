// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractSpinBox>

// A number box with up and down buttons. Unlike QSpinBox it keeps no value of its
// own: the value is read from the text every time, so whatever the user typed is
// what a save writes. A text that is not a whole number reads as MinValue. The
// mouse wheel steps it only while it has the focus.
class TSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int Value READ Value WRITE SetValue USER true)

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    int MinValue() const { return m_minValue; }
    void SetMinValue(int value);
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int value);
    int Increment() const { return m_increment; }
    void SetIncrement(int value) { m_increment = value; }

    int Value() const;
    // Stores the value clamped into MinValue..MaxValue, as decimal text.
    void SetValue(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

Q_SIGNALS:
    // A key that cannot go into a number was refused, with a beep.
    void keyRefused();
    // The user changed the text: typed, pasted, cut, undid or stepped. Setting
    // the value from code does not count.
    void Edited();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool isNumberChar(QChar c) const;
    static bool isControlChar(QChar c);
    int clamped(int value) const;

    int m_minValue = 0;
    int m_maxValue = 100;
    int m_increment = 1;
};
