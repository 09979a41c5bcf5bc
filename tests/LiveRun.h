// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExampleStatus.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <memory>

// What the live tests share: an emulator answering RetroArch's network commands,
// started by a script of tests/emulators/ (whose folder the including test
// defines as QUILLBORNE_EMULATORS) and ended with the test, and a bare client of
// those commands, and the memories the test cartridge (or the image standing for
// it) holds. The test runs in a network namespace of its own (live/in-netns.sh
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

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The local addresses of the UDP sockets bound to port, as /proc/net/udp and
// udp6 list them ("0100007F" is 127.0.0.1).
inline QStringList boundAddresses(quint16 port)
{
    QStringList addresses;
    const QString suffix = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        const QList<QByteArray> lines = readFile(QString::fromLatin1(table)).split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 2 && fields[1].endsWith(suffix.toLatin1()))
                addresses << QString::fromLatin1(fields[1].chopped(suffix.size()));
        }
    }
    return addresses;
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

// Until the byte at address reads value, at most timeoutMs.
inline bool waitForByte(LiveClient &client, int address, char value, int timeoutMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (client.read(address, 1) == QByteArray(1, value))
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Until the test cartridge has done its start, which ends with the last item
// ($7D9B), and only loops since: its $0000-$01FF hold still from then on. A loaded
// machine may give it a few seconds.
inline bool cartridgeStarted(LiveClient &client)
{
    return waitForByte(client, 0x7D9B, 13, 15000);
}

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
    // game runs and may stall a moment as it starts it, longer than a client waits;
    // then, for the test cartridge, until its start is done.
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
                return !m_runsCartridge || cartridgeStarted(client);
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
        // A process killed lets go of its socket a moment later: the next
        // emulator may want the port.
        QElapsedTimer waited;
        waited.start();
        while (!boundAddresses(m_port).isEmpty() && waited.elapsed() < 10000)
            QThread::msleep(20);
        return m_said;
    }

    QByteArray said()
    {
        m_said += m_process.readAll();
        return m_said;
    }
    quint16 port() const { return m_port; }
    // It runs the test cartridge, whose start waitUntilAnswering() waits for too.
    void runsCartridge() { m_runsCartridge = true; }

private:
    QProcess m_process;
    QByteArray m_said;
    quint16 m_port;
    bool m_runsCartridge = false;
};

inline const QString kGame = QStringLiteral("Super Mario Bros. 3 (test)");

// Where an address lies in the console RAM followed by the work RAM.
inline int offsetOf(int address)
{
    return address < 0x6000 ? address : 0x800 + address - 0x6000;
}

// "first difference at $7DA2: 42, expected 77", for a failure's message.
inline QByteArray difference(const QByteArray &actual, const QByteArray &expected)
{
    if (actual.size() != expected.size())
        return "sizes " + QByteArray::number(actual.size()) + " and " + QByteArray::number(expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            const int address = i < 0x800 ? i : i - 0x800 + 0x6000;
            return "first difference at $" + QByteArray::number(address, 16).toUpper() + ": " +
                   QByteArray::number(quint8(actual[i])) + ", expected " + QByteArray::number(quint8(expected[i]));
        }
    }
    return "none";
}

// QVERIFY2 would stop the emulator for its message even when it answers.
#define VERIFY_ANSWERING(run)                                                                        \
    do {                                                                                             \
        if (!(run)->waitUntilAnswering())                                                            \
            QFAIL((run)->stop().constData());                                                        \
    } while (false)

#define COMPARE_MEMORIES(actual, expected)                                                           \
    QVERIFY2((actual) == (expected), difference((actual), (expected)).constData())


// The emulators the live tests run, each in a folder of its own under a
// temporary one, with the memory images they run.
class LiveEmulators
{
public:
    bool isValid() const { return m_dir.isValid(); }

    // An emulator of the given kind running the game called name (for FCEUX the
    // cartridge, for the others the memory image) on the port chosen, else on one
    // of its own; its folder (for the bridge's dumps and messages) is made afresh.
    std::unique_ptr<LiveEmulator> start(const QString &emulator, const QString &name = kGame,
                                        const QStringList &more = {}, quint16 chosen = 0)
    {
        const quint16 port = chosen ? chosen : freePort();
        const QString folder = m_dir.filePath(emulator + QStringLiteral("-run"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString &named : {name, kGame}) {
            if (emulator == QLatin1String("RetroArch") || named == kGame) {
                if (!QFile::exists(image(named)))
                    writeFile(image(named), cartridgeMemories());
            }
        }
        const QString bridge = QStringLiteral(QUILLBORNE_LIVE_BRIDGE);
        const QString portText = QString::number(port);
        std::unique_ptr<LiveEmulator> run;
        if (emulator == QLatin1String("RetroArch"))
            run.reset(new LiveEmulator(QStringLiteral("live-retroarch.sh"),
                                       {QStringLiteral(QUILLBORNE_TEST_CORE), image(name), portText}, port));
        else if (emulator == QLatin1String("Nestopia")) {
            const QString rom = m_dir.filePath(name + QStringLiteral(".nes"));
            QFile::remove(rom);
            QFile::copy(QStringLiteral(QUILLBORNE_TEST_CARTRIDGE), rom);
            run.reset(new LiveEmulator(QStringLiteral("live-retroarch.sh"), {QStringLiteral("nestopia"), rom, portText},
                                       port));
        } else if (emulator == QLatin1String("FCEUX")) {
            run.reset(new LiveEmulator(QStringLiteral("live-fceux.sh"),
                                       QStringList{bridge, QStringLiteral(QUILLBORNE_TEST_CARTRIDGE), name, folder} +
                                           (more.contains(QStringLiteral("default-port")) ? QStringList()
                                                                                         : QStringList{portText}),
                                       more.contains(QStringLiteral("default-port")) ? 55355 : port));
            run->runsCartridge();
        } else // the stand-in takes the ROM's name apart from its memories
            run.reset(new LiveEmulator(QStringLiteral("live-mesen2.sh"),
                                       QStringList{bridge, image(kGame), name, folder, portText} + more, port));
        return run;
    }

    QString folder(const QString &emulator) const { return m_dir.filePath(emulator + QStringLiteral("-run")); }

    // Both memories as the emulator itself holds them, dumped by FCEUX's starter
    // script or the Mesen 2 stand-in between two frames.
    QByteArray dump(const QString &emulator)
    {
        const QString path = folder(emulator) + QStringLiteral("/dump");
        QFile::remove(path);
        writeFile(folder(emulator) + QStringLiteral("/dump-request"), QByteArray());
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(path) && waited.elapsed() < 10000)
            QThread::msleep(20);
        return readFile(path);
    }

private:
    QString image(const QString &name) const { return m_dir.filePath(name + QStringLiteral(".bin")); }

    QTemporaryDir m_dir;
};
