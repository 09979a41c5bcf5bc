// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <utility>

namespace {

// The active modal window if it is of kind or a class derived from it, else null, also while a
// modal window of another kind is the active one.
QWidget *modalOfKind(const QMetaObject &kind)
{
    QWidget *window = QApplication::activeModalWidget();
    return window && kind.cast(window) ? window : nullptr;
}

} // namespace

ModalAnswer::ModalAnswer(const QMetaObject &kind, Answer answer, int timeoutMs)
    : m_kind(kind)
    , m_answer(std::move(answer))
{
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
        QWidget *window = modalOfKind(m_kind);
        if (!window || !window->isVisible() || !window->isActiveWindow())
            return;
        // Polling ends before the answer runs: an event loop inside the answer would let the timer
        // fire again and answer twice. The watchdog keeps running meanwhile.
        m_poll.stop();
        m_answered = true;
        m_answer(*window);
    });
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, &m_watchdog, [this] {
        m_poll.stop();
        QWidget *window = modalOfKind(m_kind);
        // No window of the kind is up, so stuck() stays false; with polling ended, one opened
        // later gets no answer.
        if (!window)
            return;
        m_stuck = true;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->done(StuckResult);
        else
            window->close();
    });
    m_poll.start();
    m_watchdog.start(timeoutMs);
}
