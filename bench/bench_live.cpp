// SPDX-License-Identifier: GPL-3.0-or-later
// A live --print and --set against Debian's RetroArch running the tests' own core
// (tests/live/test-core.c) on a memory image of the test cartridge, each beside
// its floor: the same datagrams sent from a bare UDP socket (live/floor.c) to the
// same RetroArch, each waited for until all its replies came. The datagrams are
// the program's own: one pass of each is first run through a relay that keeps
// what it passes on. --set's read-back a few frames later waits on purpose and is
// left out of both. RetroArch answers when its frame loop next looks, so a pass
// takes what is left of a frame: before each, untimed, the same sequence of
// pauses within a frame for the program and its floor, so that both meet every
// point of the frame alike. Needs an X display for RetroArch; scripts/bench.sh runs it in
// a network namespace of its own.
#include "ExampleStatus.h"
#include "LiveGame.h"
#include "StatusSave.h"
#include "StatusFields.h"

#include "live/floor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

quint16 g_port = 0;
std::vector<std::string> g_printDatagrams;
std::vector<std::string> g_setDatagrams;

int lines(const std::string &datagram)
{
    int n = 0;
    for (char c : datagram)
        n += c == '\n';
    return n;
}

const Status::Field &fieldAt(int address)
{
    for (const Status::Field &field : Status::fields()) {
        if (field.address == address)
            return field;
    }
    qFatal("no field at $%04X", address);
}

// What --set lives=9 item3=P-Wing coins=77 does, less the read-back; value
// alternates so that every pass changes the fields.
void setPass(const LiveAddress &address, int round)
{
    LiveGame game(address);
    game.connectToGame();
    const int lives = 9 + round % 2;
    const std::vector<StatusSave::Edit> edits{{&fieldAt(0x0736), lives, std::nullopt},
                                              {&fieldAt(0x7D82), 8, std::nullopt},
                                              {&fieldAt(0x7DA2), 77 + round % 2, std::nullopt}};
    StatusSave::Options options;
    options.refuseForeignStatus = true;
    options.backup = false;
    StatusSave::Save(game, edits, options);
}

// What --print does.
void printPass(const LiveAddress &address)
{
    LiveGame game(address);
    game.connectToGame();
    int sum = 0;
    for (const Status::Field &field : Status::fields())
        sum += game.read(field);
    benchmark::DoNotOptimize(sum);
}

// A relay on the loopback between a pass and RetroArch that keeps each datagram
// the pass sends.
class Relay
{
public:
    explicit Relay(quint16 target)
    {
        m_front = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_back = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in peer = local;
        peer.sin_port = htons(target);
        if (bind(m_front, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0
            || bind(m_back, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0
            || connect(m_back, reinterpret_cast<sockaddr *>(&peer), sizeof(peer)) != 0)
            qFatal("no relay");
        socklen_t length = sizeof(local);
        getsockname(m_front, reinterpret_cast<sockaddr *>(&local), &length);
        m_port = ntohs(local.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        taken();
        close(m_front);
        close(m_back);
    }
    quint16 port() const { return m_port; }
    // What it passed on; it passes nothing more.
    std::vector<std::string> taken()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_taken;
    }

private:
    void run()
    {
        char buffer[65536];
        sockaddr_in client{};
        socklen_t clientLength = 0;
        while (!m_stop) {
            pollfd fds[2] = {{m_front, POLLIN, 0}, {m_back, POLLIN, 0}};
            if (poll(fds, 2, 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                clientLength = sizeof(client);
                const ssize_t n = recvfrom(m_front, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&client),
                                           &clientLength);
                if (n > 0) {
                    m_taken.emplace_back(buffer, size_t(n));
                    send(m_back, buffer, size_t(n), 0);
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(m_back, buffer, sizeof(buffer), 0);
                if (n > 0 && clientLength > 0)
                    sendto(m_front, buffer, size_t(n), 0, reinterpret_cast<sockaddr *>(&client), clientLength);
            }
        }
    }

    int m_front = -1;
    int m_back = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::vector<std::string> m_taken; // read once the relay has stopped
    std::thread m_thread;
};

// The same pseudo-random pauses for every benchmark: up to a frame (1/60 s).
class Pauses
{
public:
    void next(benchmark::State &state)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds((m_seed >> 8) % 16667));
        state.ResumeTiming();
    }

private:
    unsigned m_seed = 1;
};

// Each pass is one iteration; a pass that fails ends its benchmark with the reason,
// as the library wants no timing calls after an error.
template<typename Pass>
void run(benchmark::State &state, Pass pass)
{
    Pauses pauses;
    for (auto _ : state) {
        pauses.next(state);
        try {
            pass();
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}

void floorPass(const std::vector<std::string> &datagrams)
{
    const int fd = floor_open(g_port);
    for (const std::string &datagram : datagrams) {
        if (floor_exchange(fd, datagram.c_str(), lines(datagram), 1000) != 0) {
            floor_close(fd);
            throw std::runtime_error("RetroArch did not answer the floor");
        }
    }
    floor_close(fd);
}

LiveAddress benchAddress()
{
    LiveAddress address;
    address.port = g_port;
    return address;
}

void BM_LivePrint(benchmark::State &state)
{
    const LiveAddress address = benchAddress();
    run(state, [&] { printPass(address); });
}
BENCHMARK(BM_LivePrint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_LiveFloor(benchmark::State &state, const std::vector<std::string> *datagrams)
{
    run(state, [&] { floorPass(*datagrams); });
}
BENCHMARK_CAPTURE(BM_LiveFloor, print, &g_printDatagrams)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_LiveSet(benchmark::State &state)
{
    const LiveAddress address = benchAddress();
    int round = 0;
    run(state, [&] { setPass(address, round++); });
}
BENCHMARK(BM_LiveSet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_LiveFloor, set, &g_setDatagrams)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

quint16 freePort()
{
    const int fd = floor_open(9); // any port: only the local one it gets matters
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
    floor_close(fd);
    return ntohs(local.sin_port);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qFatal("bench_live: RetroArch needs an X display (run under xvfb-run)");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("Super Mario Bros. 3 (test).bin"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || file.write(cartridgeMemories()) != 0x2800)
        qFatal("cannot write %s", qPrintable(image));
    file.close();
    g_port = freePort();

    QProcess retroArch;
    retroArch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    retroArch.start(QStringLiteral("bash"), {QStringLiteral(QUILLBORNE_EMULATORS "/live-retroarch.sh"),
                                             QStringLiteral(QUILLBORNE_TEST_CORE), image, QString::number(g_port)});
    // RetroArch answers before its game runs, and may stall a moment as it starts
    // it: until a second of answers within a frame or two.
    QElapsedTimer waited;
    waited.start();
    int quick = 0;
    while (quick < 60) {
        const int fd = floor_open(g_port);
        quick = floor_exchange(fd, "READ_CORE_MEMORY 736 1", 1, 40) == 0 ? quick + 1 : 0;
        floor_close(fd);
        if (waited.elapsed() > 60000 || retroArch.state() == QProcess::NotRunning || retroArch.waitForFinished(0))
            qFatal("bench_live: RetroArch does not answer");
    }

    {
        Relay relay(g_port);
        LiveAddress address;
        address.port = relay.port();
        printPass(address);
        g_printDatagrams = relay.taken();
    }
    {
        Relay relay(g_port);
        LiveAddress address;
        address.port = relay.port();
        setPass(address, 0);
        g_setDatagrams = relay.taken();
    }

    std::fprintf(stderr, "bench_live: --print sends %zu datagram(s), --set %zu:\n", g_printDatagrams.size(),
                 g_setDatagrams.size());
    for (const std::string &datagram : g_setDatagrams)
        std::fprintf(stderr, "  %s\n", QByteArray::fromStdString(datagram).replace('\n', " | ").constData());
    if (g_printDatagrams.empty() || g_setDatagrams.empty())
        qFatal("bench_live: no datagrams passed the relay");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    retroArch.terminate();
    retroArch.waitForFinished(10000);
    return 0;
}
