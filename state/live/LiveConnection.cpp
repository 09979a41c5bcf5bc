// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveConnection.h"

#include "LiveGame.h"
#include "LiveReply.h"
#include "StreamErrors.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkDatagram>

namespace {
// Carries requests to an emulator over UDP and pairs the replies with them. lookUp() turns the
// host into an address, the constructor binds and connects a socket to it, and exchange() sends
// its requests together, then collects replies until each request has one or the time is up. What
// stray() and heard() tell is reset at the start of an exchange, so it has to be read before the
// next. lookUpHook is shared by all connections.
LiveConnection::LookUp lookUpHook;
}

void LiveConnection::SetLookUp(LookUp lookUp)
{
    lookUpHook = std::move(lookUp);
}

QHostAddress LiveConnection::lookUp(const LiveAddress &address)
{
    QHostAddress peer;
    // A numeric address is taken as it stands and reaches neither the resolver nor the hook.
    if (peer.setAddress(address.host))
        return peer;
    const QHostInfo info = lookUpHook ? lookUpHook(address.host) : QHostInfo::fromName(address.host);
    for (const QHostAddress &found : info.addresses()) {
        if (found.protocol() == QAbstractSocket::IPv4Protocol)
            return found;
    }
    if (!info.addresses().isEmpty())
        return info.addresses().constFirst();
    throw EReadError(QStringLiteral("Cannot find the host %1: %2").arg(address.host, info.errorString()));
}

namespace {

// The local address a datagram to peer leaves from: the system picks it when an
// unbound socket is connected.
QHostAddress reaching(const QHostAddress &peer, quint16 port)
{
    QUdpSocket probe;
    // Connecting a UDP socket sends nothing; it only makes the system choose a route, and with it
    // the local address.
    probe.connectToHost(peer, port);
    if (!probe.waitForConnected(0) && probe.state() != QAbstractSocket::ConnectedState)
        throw EReadError(QStringLiteral("No way to %1 is open: %2").arg(peer.toString(), probe.errorString()));
    return probe.localAddress();
}

} // namespace

LiveConnection::LiveConnection(const LiveAddress &address, const QHostAddress &peer)
    : m_peer(peer)
    , m_port(address.port)
{
    QHostAddress local;
    // The local address must be of the peer's family, and on the loopback no other machine can
    // reach the port.
    if (m_peer.isLoopback())
        local = m_peer.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                                     : QHostAddress(QHostAddress::LocalHost);
    else
        local = reaching(m_peer, m_port);
    // Port 0 lets the system choose a free one.
    if (!m_socket.bind(local, 0))
        throw EReadError(QStringLiteral("Cannot open a port on %1: %2").arg(local.toString(), m_socket.errorString()));
    m_socket.connectToHost(m_peer, m_port);
    if (m_socket.state() != QAbstractSocket::ConnectedState && !m_socket.waitForConnected(LiveConnection::TimeoutMs))
        throw EReadError(QStringLiteral("Cannot reach %1: %2").arg(address.shown(), m_socket.errorString()));
}

std::optional<std::vector<QByteArray>> LiveConnection::exchange(const std::vector<QByteArray> &requests)
{
    m_stray.clear();
    m_heard = false;
    // Replies to earlier requests, or to another program's, may still wait.
    while (m_socket.hasPendingDatagrams())
        m_socket.receiveDatagram(LiveReply::MaxReply + 1);
    QByteArray datagram;
    for (const QByteArray &request : requests)
        datagram += request + '\n';
    // A datagram that did not go out whole is treated like one without an answer.
    if (m_socket.write(datagram) != datagram.size())
        return std::nullopt;

    // One place per request, so the result keeps the order of the requests in whatever order the
    // replies arrive.
    std::vector<std::optional<QByteArray>> replies(requests.size());
    std::size_t missing = requests.size();
    QElapsedTimer waited;
    waited.start();
    while (missing > 0) {
        // The limit is for the whole exchange: after a reply at 100 ms, the others have 150 ms
        // left.
        const qint64 left = TimeoutMs - waited.elapsed();
        if (left <= 0)
            return std::nullopt;
        if (!m_socket.hasPendingDatagrams() && !m_socket.waitForReadyRead(static_cast<int>(left))) {
            // A refused port (ICMP) ends the wait at once; a quiet one times out.
            if (m_socket.error() != QAbstractSocket::SocketTimeoutError)
                return std::nullopt;
            continue;
        }
        while (m_socket.hasPendingDatagrams() && missing > 0) {
            const QNetworkDatagram received = m_socket.receiveDatagram(LiveReply::MaxReply + 1);
            if (!received.isValid())
                break;
            // Connected, the system drops others; checked all the same.
            if (!received.senderAddress().isNull()
                && (!received.senderAddress().isEqual(m_peer) || received.senderPort() != m_port))
                continue;
            m_heard = true;
            const QByteArray reply = received.data();
            bool matched = false;
            // A reply fills the first matching place still open, so two equal requests take two
            // replies. A repeated reply to a request already answered finds no place and becomes
            // the stray one.
            for (std::size_t i = 0; i < requests.size() && !matched; ++i) {
                if (!replies[i] && LiveReply::answers(reply, requests[i])) {
                    replies[i] = reply;
                    --missing;
                    matched = true;
                }
            }
            if (!matched)
                m_stray = LiveReply::quoted(reply);
        }
    }
    std::vector<QByteArray> answered;
    // The loop above ends only with missing at 0, so each place holds a reply.
    for (const std::optional<QByteArray> &reply : replies)
        answered.push_back(*reply);
    return answered;
}
