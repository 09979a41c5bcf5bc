// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

// The X server the tests run on, reached as a user's keyboard and mouse reach it
// (through the XTEST extension), and asked what it knows about our windows.
namespace XServer {

// True on X11 with the XTEST extension.
bool available();

// Each call returns once the server has taken the input and Qt has delivered all
// that it caused; false when that did not happen within a few seconds.
bool keyClick(quint32 keysym, Qt::KeyboardModifiers modifiers = {});
bool mouseMove(const QPoint &globalPos);
bool mousePress(Qt::MouseButton button);
bool mouseRelease(Qt::MouseButton button);
// Turns the mouse wheel by notches: up (away from the user) when positive.
bool wheel(int notches);

// A property of window's X window, as the window manager reads it; empty when unset.
QByteArray property(const QWidget &window, const char *name, const char *type);
QList<quint32> property32(const QWidget &window, const char *name, const char *type);
QString title(const QWidget &window);
// What the server shows where window is, frame and all, as RGB32.
QImage shown(const QWidget &window);

// Key symbols the tests press.
namespace Key {
inline constexpr quint32 BackSpace = 0xff08;
inline constexpr quint32 Tab = 0xff09;
inline constexpr quint32 Return = 0xff0d;
inline constexpr quint32 Home = 0xff50;
inline constexpr quint32 Left = 0xff51;
inline constexpr quint32 Up = 0xff52;
inline constexpr quint32 Right = 0xff53;
inline constexpr quint32 Down = 0xff54;
inline constexpr quint32 End = 0xff57;
inline constexpr quint32 KP_Enter = 0xff8d;
inline constexpr quint32 Delete = 0xffff;
// Latin-1 characters are their own key symbols: 'a', '7', '+', ...
constexpr quint32 Char(char c) { return static_cast<unsigned char>(c); }
} // namespace Key

} // namespace XServer
