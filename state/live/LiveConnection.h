// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QString>
#include <QUdpSocket>

#include <functional>
#include <optional>
#include <vector>

struct LiveAddress;

// One UDP socket to the emulator's command port, bound to the loopback (for a
// host the user named, to the interface that reaches it) and connected to the
// emulator, so that the system hands it datagrams from there alone.
class LiveConnection
{
public:
    // How long one exchange waits for its replies: a script answers at the next
    // frame, RetroArch at once, even while paused.
    static constexpr int TimeoutMs = 250;

    // The address of the host address names, looked up (which blocks) where it
    // is a name. Throws EReadError when the host cannot be found.
    static QHostAddress lookUp(const LiveAddress &address);
    // For the tests: what stands in for QHostInfo::fromName; empty for it.
    using LookUp = std::function<QHostInfo(const QString &name)>;
    static void SetLookUp(LookUp lookUp);

    // To peer, lookUp(address). Throws EReadError when the socket cannot be set up.
    LiveConnection(const LiveAddress &address, const QHostAddress &peer);

    // Sends the requests in one datagram, one per line, and waits for a reply to
    // each: a datagram that answers it (LiveReply::answers), each line getting a
    // datagram of its own. Empty when not all came in time or the port refused.
    std::optional<std::vector<QByteArray>> exchange(const std::vector<QByteArray> &requests);

    // The last datagram of the last exchange that answered none of its requests,
    // quoted for a message; empty when there was none.
    QString stray() const { return m_stray; }
    // Whether the last exchange received anything at all.
    bool heard() const { return m_heard; }

private:
    QUdpSocket m_socket;
    QHostAddress m_peer;
    quint16 m_port;
    QString m_stray;
    bool m_heard = false;
};
