// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QNetworkDatagram>
#include <QSemaphore>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <utility>

// An emulator's command port as RetroArch's answers it, on 127.0.0.1 at a port
// of its own, holding the console's 2 KiB of RAM ($0000-$07FF) and 8 KiB of
// work RAM ($6000-$7FFF). It answers from a thread of its own, so that a program
// the test waits for can talk to it. Replies stop at 256 bytes, as with the
// Mesen core, and at the end of a region; an unmapped address answers "-1 no
// descriptor for address"; an unknown command gets no reply.
class LiveStandIn : public QThread
{
public:
    enum class Fault {
        None,
        Contentless,  // no game loaded
        NoMemoryMap,  // a core without one, as Debian's Nestopia
        NoWorkRam,    // a core that maps the console's RAM alone
        Garbage,      // reads answered with bytes that are no hex
        OtherAddress, // reads answered for the next address
        TooLong,      // a byte more than asked for
        CutShort,     // a byte fewer
        Late,         // from the second datagram on, replies 400 ms late
        Silent,       // from the second datagram on, no reply
        Rewrites,     // the game writes lives again every frame (16 ms)
        Impostor,     // another port answers every request first, each byte $63
    };
    static constexpr int RewrittenLives = 4;

    explicit LiveStandIn(Fault fault = Fault::None, const QByteArray &game = "Super Mario Bros. 3 (test)")
        : m_fault(fault)
        , m_game(game)
        , m_console(0x800, '\0')
        , m_work(0x2000, '\0')
    {
    }
    ~LiveStandIn() override
    {
        m_stop = true;
        wait();
    }

    // Starts the thread and returns once its port is open.
    quint16 open()
    {
        start();
        m_ready.acquire();
        return m_port;
    }

    QByteArray console() const { QMutexLocker lock(&m_lock); return m_console; }
    QByteArray work() const { QMutexLocker lock(&m_lock); return m_work; }
    void setMemories(const QByteArray &console, const QByteArray &work)
    {
        QMutexLocker lock(&m_lock);
        m_console = console;
        m_work = work;
    }
    QList<QByteArray> datagrams() const { QMutexLocker lock(&m_lock); return m_datagrams; }
    // Another game loaded.
    void setGame(const QByteArray &game)
    {
        QMutexLocker lock(&m_lock);
        m_game = game;
    }
    // Sends datagram, unasked, to whoever asked last, as a reply to an earlier
    // request that comes late would; returns once it is sent.
    void sendUnasked(const QByteArray &datagram)
    {
        {
            QMutexLocker lock(&m_lock);
            m_unasked << datagram;
        }
        m_sent.acquire();
    }

protected:
    void run() override
    {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        QUdpSocket impostor;
        impostor.bind(QHostAddress::LocalHost, 0);
        m_port = socket.localPort();
        m_ready.release();
        QElapsedTimer frame;
        frame.start();
        while (!m_stop) {
            if (m_fault == Fault::Rewrites && frame.elapsed() >= 16) {
                QMutexLocker lock(&m_lock);
                m_console[0x736] = char(RewrittenLives);
                frame.restart();
            }
            {
                QMutexLocker lock(&m_lock);
                for (const QByteArray &datagram : std::as_const(m_unasked)) {
                    socket.writeDatagram(datagram, m_client, m_clientPort);
                    m_sent.release();
                }
                m_unasked.clear();
            }
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(5))
                continue;
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                int index = 0;
                {
                    QMutexLocker lock(&m_lock);
                    m_datagrams << datagram.data();
                    index = int(m_datagrams.size());
                    m_client = datagram.senderAddress();
                    m_clientPort = quint16(datagram.senderPort());
                }
                if (index > 1 && m_fault == Fault::Silent)
                    continue;
                if (index > 1 && m_fault == Fault::Late)
                    QThread::msleep(400);
                if (m_fault == Fault::Impostor) {
                    for (const QByteArray &line : datagram.data().split('\n')) {
                        QByteArray reply = answer(line);
                        if (reply.startsWith("READ_CORE_MEMORY"))
                            reply = reply.left(reply.indexOf(' ', 17)) + QByteArray(" 63").repeated(reply.count(' ') - 1) + '\n';
                        if (!reply.isEmpty())
                            impostor.writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
                    }
                }
                for (const QByteArray &line : datagram.data().split('\n')) {
                    const QByteArray reply = answer(line);
                    if (!reply.isEmpty())
                        socket.writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
                }
            }
        }
    }

private:
    // The region address lies in, and where that region ends.
    QByteArray *region(int address, int &start, int &end)
    {
        if (address >= 0 && address < 0x800) {
            start = 0;
            end = 0x800;
            return &m_console;
        }
        if (address >= 0x6000 && address < 0x8000 && m_fault != Fault::NoWorkRam) {
            start = 0x6000;
            end = 0x8000;
            return &m_work;
        }
        return nullptr;
    }

    QByteArray answer(const QByteArray &line)
    {
        QMutexLocker lock(&m_lock);
        const QList<QByteArray> words = line.split(' ');
        if (line == "VERSION")
            return "1.14.0\n";
        if (line == "GET_STATUS")
            return m_fault == Fault::Contentless ? QByteArray("GET_STATUS CONTENTLESS")
                                                 : "GET_STATUS PLAYING nes," + m_game + ",crc32=1a2b3c4d\n";
        if (words.size() < 2 || (words[0] != "READ_CORE_MEMORY" && words[0] != "WRITE_CORE_MEMORY"))
            return QByteArray();
        bool ok = false;
        const int address = words[1].toInt(&ok, 16);
        if (!ok)
            return QByteArray();
        const bool reading = words[0] == "READ_CORE_MEMORY";
        const int echoed = m_fault == Fault::OtherAddress && reading ? address + 1 : address;
        QByteArray reply = words[0] + ' ' + QByteArray::number(echoed, 16);
        if (m_fault == Fault::NoMemoryMap)
            return reply + " -1 no memory map defined\n";
        int start = 0;
        int end = 0;
        QByteArray *memory = region(address, start, end);
        if (!memory)
            return reply + " -1 no descriptor for address\n";
        if (reading) {
            if (words.size() != 3)
                return QByteArray();
            int count = std::min({words[2].toInt(), 256, end - address});
            if (m_fault == Fault::TooLong)
                ++count;
            if (m_fault == Fault::CutShort)
                --count;
            for (int i = 0; i < count; ++i) {
                const int offset = address - start + i;
                const int byte = offset < memory->size() ? static_cast<unsigned char>(memory->at(offset)) : 0;
                reply += m_fault == Fault::Garbage ? QByteArray(" ZZ")
                                                   : ' ' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
            }
            return reply + '\n';
        }
        int written = 0;
        for (qsizetype i = 2; i < words.size() && address + written < end; ++i, ++written)
            (*memory)[address - start + written] = char(words[i].toInt(nullptr, 16));
        return reply + ' ' + QByteArray::number(written) + '\n';
    }

    const Fault m_fault;
    QByteArray m_game;
    mutable QMutex m_lock;
    QByteArray m_console;
    QByteArray m_work;
    QList<QByteArray> m_datagrams;
    QList<QByteArray> m_unasked;
    QHostAddress m_client;
    quint16 m_clientPort = 0;
    QSemaphore m_sent;
    QSemaphore m_ready;
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
};
