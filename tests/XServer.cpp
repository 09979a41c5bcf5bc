// SPDX-License-Identifier: GPL-3.0-or-later
#include "XServer.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#endif

namespace XServer {

#if QT_CONFIG(xcb)

namespace {

// Null before the application object exists and when Qt runs on a platform other than X11. The
// input functions below use the result unchecked, so a caller must have seen available() return
// true first.
xcb_connection_t *connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    // Blocks for a round trip to the server. The 0 (only_if_exists) makes the server create a name
    // it does not know yet, and the reply is the caller's to free.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// A client message we send ourselves after the input. The server queues the events
// that the input caused before it, so once Qt has seen it, it has seen them all.
class Marker : public QAbstractNativeEventFilter
{
public:
    Marker()
        : m_type(atom("QUILLBORNE_TEST_MARKER"))
    {
        // The native window must exist for its id to serve as the marker's destination, though it
        // stays unmapped.
        m_window.create();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool settle()
    {
        xcb_connection_t *c = connection();
        // A fresh serial tells this marker from one whose wait ran out: if marker 3 arrives late,
        // while 4 is awaited, m_seen becomes 3 and the wait goes on.
        const quint32 serial = ++m_sent;
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(m_window.winId());
        event.type = m_type;
        event.data.data32[0] = serial;
        // With an empty event mask the server delivers to the client that created the window,
        // which is this connection, so nothing has to be selected first.
        xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        // xcb buffers requests; this sends the marker together with any fake input still queued
        // ahead of it.
        xcb_flush(c);
        const bool seen = QTest::qWaitFor([this, serial] { return m_seen >= serial; }, 5000);
        // Qt hands the window-system events on after reading them; let that happen.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        return seen;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The server sets the top bit on events made by xcb_send_event: the marker arrives as
        // 0xa1, and masking gives 0x21, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->type != m_type)
            return false;
        // Releases the wait in settle(). Returning true keeps the marker from Qt; the other paths
        // return false so that Qt handles its events as usual.
        m_seen = client->data.data32[0];
        return true;
    }

private:
    QWindow m_window; // never shown; only its id is needed
    xcb_atom_t m_type;
    quint32 m_sent = 0;
    quint32 m_seen = 0;
};

Marker *markerInstance = nullptr;

// Made with the first input, gone with the application object that its window needs.
Marker &marker()
{
    if (!markerInstance) {
        markerInstance = new Marker;
        // Runs while the application object is being destroyed. Clearing the pointer lets a later
        // application in the same process get a marker of its own.
        qAddPostRoutine([] {
            delete markerInstance;
            markerInstance = nullptr;
        });
    }
    return *markerInstance;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// Only queues the request; settle() flushes it and waits. Motion names the root window, and its
// detail of 0 makes x and y absolute positions there.
void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0)
{
    xcb_test_fake_input(connection(), type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root() : XCB_NONE,
                        x, y, 0);
}

// The key that gives keysym, and whether Shift must be held for it.
struct KeyOf
{
    xcb_keycode_t code = 0;
    bool shifted = false;
};

// Searches the server's current keymap, a flat table with perKey symbols for each keycode. With a
// first keycode of 8 and 7 symbols per key, the shifted symbol of keycode 38 is at 30 * 7 + 1 =
// 211. A code of 0 means not found, as X keycodes start at 8.
KeyOf keyOf(quint32 keysym)
{
    xcb_connection_t *c = connection();
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!reply)
        return {};
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKey = reply->keysyms_per_keycode;
    KeyOf found;
    // The first group only, its plain column before its shifted one.
    for (int column = 0; column < qMin(perKey, 2) && !found.code; ++column) {
        for (int key = 0; key < count && !found.code; ++key) {
            if (syms[key * perKey + column] == keysym)
                found = {static_cast<xcb_keycode_t>(first + key), column == 1};
        }
    }
    std::free(reply);
    return found;
}

uint8_t buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
    }
}

// A modifier that the keymap has no key for leaves a 0 in the list, which keyClick() takes as a
// reason to refuse. Other modifiers than these three are ignored.
QList<xcb_keycode_t> modifierKeys(Qt::KeyboardModifiers modifiers)
{
    QList<xcb_keycode_t> keys;
    if (modifiers & Qt::ShiftModifier)
        keys << keyOf(0xffe1).code;
    if (modifiers & Qt::ControlModifier)
        keys << keyOf(0xffe3).code;
    if (modifiers & Qt::AltModifier)
        keys << keyOf(0xffe9).code;
    return keys;
}

} // namespace

bool available()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // xcb caches this reply and owns it, so it must not be freed.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_test_id);
    return ext && ext->present;
}

bool keyClick(quint32 keysym, Qt::KeyboardModifiers modifiers)
{
    const KeyOf key = keyOf(keysym);
    // A symbol from the shifted column brings its own Shift: 'A' on a common layout is sent as
    // Shift down, key down, key up, Shift up.
    const QList<xcb_keycode_t> held = modifierKeys(key.shifted ? modifiers | Qt::ShiftModifier : modifiers);
    // Decided before anything is sent, so a refusal leaves no modifier held down on the server.
    if (!key.code || held.contains(0))
        return false;
    for (const xcb_keycode_t modifier : held)
        fake(XCB_KEY_PRESS, modifier);
    fake(XCB_KEY_PRESS, key.code);
    fake(XCB_KEY_RELEASE, key.code);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        fake(XCB_KEY_RELEASE, *it);
    return marker().settle();
}

bool mouseMove(const QPoint &globalPos)
{
    fake(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(globalPos.x()), static_cast<int16_t>(globalPos.y()));
    return marker().settle();
}

// The server holds the button down until mouseRelease(), so a drag is a press, moves and a
// release, each settled in turn.
bool mousePress(Qt::MouseButton button)
{
    fake(XCB_BUTTON_PRESS, buttonNumber(button));
    return marker().settle();
}

bool mouseRelease(Qt::MouseButton button)
{
    fake(XCB_BUTTON_RELEASE, buttonNumber(button));
    return marker().settle();
}

// The clicks are queued together and settled once: -3 gives three clicks of button 5, and 0 gives
// none but still waits for the marker.
bool wheel(int notches)
{
    // X reports the wheel as buttons 4 (up) and 5 (down), one click a notch.
    const uint8_t button = notches > 0 ? 4 : 5;
    for (int i = 0; i < qAbs(notches); ++i) {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
    return marker().settle();
}

QByteArray property(const QWidget &window, const char *name, const char *type)
{
    xcb_connection_t *c = connection();
    if (!c)
        return {};
    // The length counts 32-bit units, so at most 4096 bytes come back. A property stored under
    // another type than the one asked for yields no bytes.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), atom(name), atom(type), 0, 1024),
        nullptr);
    if (!reply)
        return {};
    // Copies the bytes, which lie inside the reply, before it is freed.
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

#else

// Without xcb no input is sent and each call reports failure; property32() and title() below then
// come out empty through property().
bool available() { return false; }
bool keyClick(quint32, Qt::KeyboardModifiers) { return false; }
bool mouseMove(const QPoint &) { return false; }
bool mousePress(Qt::MouseButton) { return false; }
bool mouseRelease(Qt::MouseButton) { return false; }
bool wheel(int) { return false; }
QByteArray property(const QWidget &, const char *, const char *) { return {}; }

#endif

QList<quint32> property32(const QWidget &window, const char *name, const char *type)
{
    const QByteArray bytes = property(window, name, type);
    // Whole values only: 10 bytes give 2 values, and the last 2 bytes are dropped. Copying avoids
    // reading the byte array through a pointer of another type.
    QList<quint32> values(bytes.size() / qsizetype(sizeof(quint32)));
    if (!values.isEmpty())
        std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * sizeof(quint32));
    return values;
}

QString title(const QWidget &window)
{
    return QString::fromUtf8(property(window, "_NET_WM_NAME", "UTF8_STRING"));
}

QImage shown(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    QScreen *screen = window.screen();
    if (!screen)
        return {};
    // Window id 0 grabs from the screen itself, so whatever covers the window is in the picture
    // too. The fixed format lets images be compared whatever the screen's own depth.
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace XServer
