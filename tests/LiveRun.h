// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

// What the live tests share: an emulator answering RetroArch's network commands,
// started by a script of tests/emulators/ (whose folder the including test
// defines as QUILLBORNE_EMULATORS) and ended with the test, and a bare client of
// those commands. The test runs in a network namespace of its own (live/in-netns.sh
// says so in QUILLBORNE_LIVE_NETNS), where the default port is free; every
// emulator told of a port gets one chosen at random.

inline bool inOwnNetwork()
{
    return qEnvironmentVariable("QUILLBORNE_LIVE_NETNS") == QLatin1String("1");
}

// A UDP port nothing on the loopback holds now.
inline quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Sends datagrams to 127.0.0.1:port from the loopback and collects the replies.
class LiveClient
{
public:
    explicit LiveClient(quint16 port) : m_port(port)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(1000);
    }

    // Drops what is pending, sends request in one datagram and waits for count
    // replies, at most timeoutMs.
    QList<QByteArray> exchange(const QByteArray &request, int count, int timeoutMs = 2000)
    {
        drain();
        QList<QByteArray> replies;
        if (m_socket.write(request) != request.size())
            return replies;
        QDeadlineTimer deadline(timeoutMs);
        while (replies.size() < count && !deadline.hasExpired()) {
            if (!m_socket.hasPendingDatagrams() && !m_socket.waitForReadyRead(int(deadline.remainingTime())))
                continue;
            while (m_socket.hasPendingDatagrams()) {
                QByteArray datagram(int(m_socket.pendingDatagramSize()), '\0');
                const qint64 got = m_socket.readDatagram(datagram.data(), datagram.size());
                if (got >= 0)
                    replies << datagram.left(int(got));
            }
        }
        return replies;
    }

    // The one reply to a one-line request; empty if none came.
    QByteArray ask(const QByteArray &line, int timeoutMs = 2000)
    {
        const QList<QByteArray> replies = exchange(line, 1, timeoutMs);
        return replies.isEmpty() ? QByteArray() : replies.first();
    }

    // count bytes from address, in requests of at most 512 bytes; empty on any
    // reply that is not exactly the bytes asked for.
    QByteArray read(int address, int count)
    {
        QByteArray bytes;
        for (int at = address; at < address + count; at += 512) {
            const int n = qMin(512, address + count - at);
            const QByteArray prefix = "READ_CORE_MEMORY " + QByteArray::number(at, 16);
            const QByteArray reply = ask(prefix + ' ' + QByteArray::number(n));
            if (!reply.startsWith(prefix + ' ') || !reply.endsWith('\n'))
                return QByteArray();
            const QList<QByteArray> hex = reply.mid(prefix.size() + 1).chopped(1).split(' ');
            if (hex.size() != n)
                return QByteArray();
            for (const QByteArray &h : hex) {
                bool ok = false;
                const int value = h.toInt(&ok, 16);
                if (!ok || h.size() != 2 || h != h.toUpper())
                    return QByteArray();
                bytes.append(char(value));
            }
        }
        return bytes;
    }

    // The console RAM ($0000-$07FF) followed by the work RAM ($6000-$7FFF).
    QByteArray memories()
    {
        const QByteArray ram = read(0x0000, 0x800);
        const QByteArray workRam = read(0x6000, 0x2000);
        return ram.isEmpty() || workRam.isEmpty() ? QByteArray() : ram + workRam;
    }

    quint16 port() const { return m_port; }

private:
    void drain()
    {
        while (m_socket.hasPendingDatagrams())
            m_socket.receiveDatagram();
    }

    QUdpSocket m_socket;
    quint16 m_port;
};

// An emulator run by a script of tests/emulators/ until stop() or the end of the
// test; its messages are kept for a failure's report.
class LiveEmulator
{
public:
    LiveEmulator(const QString &script, const QStringList &arguments, quint16 port) : m_port(port)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("bash"),
                        QStringList{QStringLiteral(QUILLBORNE_EMULATORS "/") + script} + arguments);
    }
    ~LiveEmulator() { stop(); }
    LiveEmulator(const LiveEmulator &) = delete;
    LiveEmulator &operator=(const LiveEmulator &) = delete;

    // Until it answers VERSION steadily, at most 30 s: RetroArch answers before its
    // game runs and may stall a moment as it starts it, longer than a client waits.
    bool waitUntilAnswering()
    {
        LiveClient client(m_port);
        QElapsedTimer waited;
        waited.start();
        int quick = 0;
        while (waited.elapsed() < 30000) {
            if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0))
                return false;
            quick = client.ask("VERSION", quick > 0 ? 100 : 250).isEmpty() ? 0 : quick + 1;
            if (quick == 30)
                return true;
        }
        return false;
    }

    // Ends the script, which ends the emulator; what it said.
    QByteArray stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        m_said += m_process.readAll();
        return m_said;
    }

    QByteArray said()
    {
        m_said += m_process.readAll();
        return m_said;
    }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    QByteArray m_said;
    quint16 m_port;
};
