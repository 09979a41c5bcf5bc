// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QTimer>

#include <functional>

class QWidget;

// Plays the user at the next modal window of a kind: once one is up, visible and
// active, answer runs on it (once). A window still up after the timeout is ended
// by a watchdog, with StuckResult for a dialog, so that no test waits forever on
// a modal loop. Create it before the call that opens the window.
class ModalAnswer
{
public:
    static constexpr int StuckResult = 99;
    using Answer = std::function<void(QWidget &window)>;

    ModalAnswer(const QMetaObject &kind, Answer answer, int timeoutMs = 5000);
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    // The answer ran.
    bool answered() const { return m_answered; }
    // The watchdog had to end a window of the kind.
    bool stuck() const { return m_stuck; }
    // Answered, and the window was gone before the watchdog came.
    bool answeredInTime() const { return m_answered && !m_stuck; }

private:
    const QMetaObject &m_kind;
    Answer m_answer;
    QTimer m_poll;
    QTimer m_watchdog;
    bool m_answered = false;
    bool m_stuck = false;
};

// The same for windows of class T, handed to answer as a T.
template<typename T>
class AnswerModal : public ModalAnswer
{
public:
    explicit AnswerModal(std::function<void(T &)> answer, int timeoutMs = 5000)
        : ModalAnswer(
            T::staticMetaObject, [answer](QWidget &window) { answer(static_cast<T &>(window)); }, timeoutMs)
    {
    }
};
