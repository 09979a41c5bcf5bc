// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveGame.h"

#include "LiveConnection.h"
#include "LiveReply.h"
#include "StreamErrors.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {

// Neighbouring fields' addresses, read or written as one request: runs of
// addresses that all belong to fields, in one memory, none longer than a reply
// carries. $7D9F-$7DA1 belong to no field, so no run spans them.
struct Run
{
    // The address of the first field; the field at index i lies at address + i, which is how bytes
    // and fields are paired.
    int address;
    std::vector<const Status::Field *> fields;
};

// Works on a sorted copy, so the caller's order does not matter. Fields at addresses 10, 11 and 13
// make two runs, 10 to 11 and 13 alone.
std::vector<Run> runsOf(std::vector<const Status::Field *> fields)
{
    std::sort(fields.begin(), fields.end(),
              [](const Status::Field *a, const Status::Field *b) { return a->address < b->address; });
    std::vector<Run> runs;
    for (const Status::Field *field : fields) {
        if (!runs.empty()) {
            Run &last = runs.back();
            const int next = last.address + static_cast<int>(last.fields.size());
            if (field->address == next && field->memory() == last.fields.front()->memory()
                && last.fields.size() < static_cast<std::size_t>(LiveReply::MaxRead)) {
                last.fields.push_back(field);
                continue;
            }
        }
        runs.push_back({field->address, {field}});
    }
    return runs;
}

// The runs that cover the whole field table, worked out at first use, since each full read asks
// for the same ones.
const std::vector<Run> &allRuns()
{
    static const std::vector<Run> runs = [] {
        std::vector<const Status::Field *> all;
        for (const Status::Field &field : Status::fields())
            all.push_back(&field);
        return runsOf(all);
    }();
    return runs;
}

std::size_t indexOf(const Status::Field &field)
{
    // Counts from the start of the table, so field has to be an element of Status::fields()
    // itself; a copy would give a meaningless index.
    return static_cast<std::size_t>(&field - Status::fields().data());
}

} // namespace

std::optional<LiveAddress> LiveAddress::parse(const QString &text, QString *why)
{
    LiveAddress address;
    // An empty text is no error: it gives the address with its default values.
    if (text.isEmpty())
        return address;
    static const QRegularExpression port(QStringLiteral("^[0-9]{1,5}$"));
    static const QRegularExpression host(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+):([0-9]{1,5})$"));
    const auto refuse = [&text, why]() -> std::optional<LiveAddress> {
        if (why)
            *why = QStringLiteral("--live takes PORT or HOST:PORT, not '%1'.").arg(text);
        return std::nullopt;
    };
    QString portText;
    if (port.match(text).hasMatch()) {
        portText = text;
    } else {
        const QRegularExpressionMatch match = host.match(text);
        if (!match.hasMatch())
            return refuse();
        // Brackets only set an IPv6 address apart from the port: "[::1]:5000" leaves "::1" as the
        // host, and shown() puts them back.
        QString name = match.captured(1);
        if (name.startsWith(QLatin1Char('[')))
            name = name.mid(1, name.size() - 2);
        address.host = name;
        address.named = true;
        portText = match.captured(2);
    }
    // At most five digits get here, so toInt() cannot overflow, but 0 and numbers such as 70000
    // still have to be refused.
    const int number = portText.toInt();
    if (number < 1 || number > 65535)
        return refuse();
    address.port = static_cast<quint16>(number);
    return address;
}

QString LiveAddress::shown() const
{
    const QString name = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(name).arg(port);
}

// Opens nothing: host lookup and socket wait for the first exchange(), so errors about them come
// from the first read or write. For a change the order is checkWritable(), write() for each field,
// finish(), and then notHeld() to see whether the game kept the values.
LiveGame::LiveGame(const LiveAddress &address)
    : m_address(address)
{
}

LiveGame::~LiveGame() = default;

std::vector<QByteArray> LiveGame::exchange(const std::vector<QByteArray> &requests, bool writing)
{
    // Throws in each case; the return type only allows "return fail(...)" in a function that has
    // to return a value. writing picks the exception, so a caller who saves sees a write error
    // even when the lookup failed.
    const auto fail = [writing](const QString &message) -> std::vector<QByteArray> {
        if (writing)
            throw EWriteError(message);
        throw EReadError(message);
    };
    if (!m_connection) {
        // A failed lookup is kept for the life of the object, so later calls fail at once and do
        // not block on the resolver again.
        if (!m_lookUpFailure.isEmpty())
            return fail(m_lookUpFailure);
        if (!m_peer) {
            try {
                m_peer = LiveConnection::lookUp(m_address);
            } catch (const EStreamError &error) {
                m_lookUpFailure = error.message();
                return fail(m_lookUpFailure);
            }
        }
        // When this throws, m_peer stays known, and the next call tries the socket again without a
        // lookup.
        m_connection = std::make_unique<LiveConnection>(m_address, *m_peer);
    }
    const std::optional<std::vector<QByteArray>> replies = m_connection->exchange(requests);
    if (replies)
        return *replies;
    // The order of these cases matters: a wrong answer explains more than silence, and an
    // unconfirmed write has to warn that memory may have changed already.
    if (!m_connection->stray().isEmpty())
        return fail(QStringLiteral("The emulator at %1 answered what was not asked: \"%2\".")
                        .arg(m_address.shown(), m_connection->stray()));
    if (writing)
        return fail(QStringLiteral("The emulator at %1 did not confirm the writes within %2 ms, so the game may "
                                   "hold some of the new values. Is the game paused?")
                        .arg(m_address.shown())
                        .arg(LiveConnection::TimeoutMs));
    // An empty m_emulator means that no status has been read yet. Together with complete silence
    // this points to the setup, not to a paused game.
    if (m_emulator.isEmpty() && !m_connection->heard())
        return fail(QStringLiteral("No emulator answers at %1. In RetroArch turn on Settings → Network → Network "
                                   "Commands; in FCEUX or Mesen 2 load quillborne-live.lua.")
                        .arg(m_address.shown()));
    return fail(QStringLiteral("The emulator at %1 gave no answer within %2 ms. Is the game paused?")
                    .arg(m_address.shown())
                    .arg(LiveConnection::TimeoutMs));
}

std::vector<int> LiveGame::exchangeReads(bool withStatus)
{
    std::vector<QByteArray> requests;
    if (withStatus)
        requests.push_back(LiveReply::statusRequest());
    for (const Run &run : allRuns())
        requests.push_back(LiveReply::readRequest(run.address, static_cast<int>(run.fields.size())));
    const std::vector<QByteArray> replies = exchange(requests, false);
    // In the order of Status::fields(), as indexOf() counts; -1 stands until a run fills the
    // place.
    std::vector<int> bytes(Status::fields().size(), -1);
    try {
        // Replies come in the order of the requests, so next walks over the status, if it was
        // asked for, and then the runs.
        std::size_t next = 0;
        if (withStatus) {
            const LiveReply::Status status = LiveReply::parseStatus(replies[next++]);
            // Comes before the members are set, so emulator and game keep their earlier values
            // when nothing is loaded.
            if (status.state == LiveReply::Status::State::Contentless)
                throw EReadError(QStringLiteral("The emulator at %1 runs no game: load Super Mario Bros 3 in it "
                                                "first")
                                     .arg(m_address.shown()));
            m_emulator = status.emulator;
            m_game = status.game;
            m_paused = status.state == LiveReply::Status::State::Paused;
        }
        for (const Run &run : allRuns()) {
            const QByteArray read =
                LiveReply::parseRead(replies[next++], run.address, static_cast<int>(run.fields.size()));
            // Through unsigned char, so that a byte $FF becomes 255 and cannot be confused with
            // the -1 of an unread field.
            for (std::size_t i = 0; i < run.fields.size(); ++i)
                bytes[indexOf(*run.fields[i])] = static_cast<unsigned char>(read[static_cast<qsizetype>(i)]);
        }
    } catch (const LiveReply::Error &error) {
        throw EReadError(error.why());
    }
    return bytes;
}

void LiveGame::connectToGame()
{
    m_read = exchangeReads(true);
    // The game that the user has seen; checkWritable() compares later ones with it.
    m_connectedGame = m_game;
}

QString LiveGame::emulator() const
{
    return m_emulator;
}

QString LiveGame::gameName() const
{
    return m_game;
}

bool LiveGame::paused() const
{
    return m_paused;
}

bool LiveGame::namesThisGame() const
{
    return namesGame(m_game);
}

bool LiveGame::namesGame(const QString &game)
{
    // A loose test on the name alone: "Super Mario Bros. 3 (USA)" passes, but so does any other
    // name with "mario" and a 3 in it.
    const QString name = game.toLower();
    return name.contains(QLatin1String("smb3"))
        || (name.contains(QLatin1String("mario")) && name.contains(QLatin1Char('3')));
}

QString LiveGame::target() const
{
    return QStringLiteral("the running game: %1, %2").arg(m_emulator, m_game);
}

std::vector<int> LiveGame::readAll()
{
    // Asks the emulator each time, status included, so the game's name and the paused state are
    // renewed with the bytes.
    m_read = exchangeReads(true);
    return *m_read;
}

int LiveGame::read(const Status::Field &field)
{
    // Answers from the last full read and goes to the emulator only when there is none; readAll()
    // is the way to fresh values.
    if (!m_read)
        readAll();
    return (*m_read)[indexOf(field)];
}

std::vector<int> LiveGame::checkWritable(const std::vector<const Status::Field *> &fields, bool)
{
    // Noted before readAll(), which sets m_emulator. At a first contact there is no earlier game
    // to compare with, so the one now running is accepted.
    const bool connected = !m_emulator.isEmpty();
    readAll();
    if (!connected)
        m_connectedGame = m_game;
    // Another game loaded since the user saw this one: its memory is no place
    // for what was meant for the first.
    if (m_game != m_connectedGame)
        throw EWriteError(QStringLiteral("The emulator at %1 now runs %2, not %3 as before; nothing was written")
                              .arg(m_address.shown(), m_game, m_connectedGame));
    // The values just read, in the order of the fields asked for, not in that of the table.
    std::vector<int> now;
    for (const Status::Field *field : fields)
        now.push_back((*m_read)[indexOf(*field)]);
    // Drops what an earlier attempt left queued, so write() has to be called after this, not
    // before.
    m_writes.clear();
    return now;
}

void LiveGame::write(const Status::Field &field, int value)
{
    // A value that is no byte is passed over without an error, and the field keeps what it has in
    // the game.
    if (!IsByte(value))
        return;
    const auto same = [&field](const std::pair<const Status::Field *, int> &w) { return w.first == &field; };
    // The last value given for a field wins. One entry per field also keeps finish() from sending
    // an address twice.
    m_writes.erase(std::remove_if(m_writes.begin(), m_writes.end(), same), m_writes.end());
    m_writes.emplace_back(&field, value);
}

void LiveGame::finish()
{
    // Emptied first, so that after a failure notHeld() does not check the values of an earlier
    // save.
    m_written.clear();
    if (m_writes.empty())
        return;
    std::vector<const Status::Field *> fields;
    for (const auto &[field, value] : m_writes)
        fields.push_back(field);
    const auto valueOf = [this](const Status::Field *field) {
        // Always finds an entry, as the fields asked about were taken from m_writes.
        return std::find_if(m_writes.begin(), m_writes.end(), [field](const auto &w) { return w.first == field; })
            ->second;
    };
    // Made from the queued fields alone: a field between two of them that was not changed splits
    // the run, so its byte is not sent.
    const std::vector<Run> runs = runsOf(fields);
    std::vector<QByteArray> requests;
    for (const Run &run : runs) {
        QByteArray bytes;
        for (const Status::Field *field : run.fields)
            bytes += static_cast<char>(valueOf(field));
        requests.push_back(LiveReply::writeRequest(run.address, bytes));
    }
    // All in one datagram: the emulator runs them between two frames.
    const std::vector<QByteArray> replies = exchange(requests, true);
    try {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int count = LiveReply::parseWrite(replies[i], runs[i].address);
            // A count that differs from the run's length is a failure, though the bytes that were
            // written stay in the game.
            if (count != static_cast<int>(runs[i].fields.size()))
                throw EWriteError(QStringLiteral("The emulator at %1 wrote %2 of the %3 bytes at %4")
                                      .arg(m_address.shown())
                                      .arg(count)
                                      .arg(runs[i].fields.size())
                                      .arg(LiveReply::shownAddress(runs[i].address)));
        }
    } catch (const LiveReply::Error &error) {
        throw EWriteError(error.why());
    }
    // Reached only when each run was confirmed; after a throw the queue is still there and
    // m_written is empty.
    m_written = m_writes;
    m_writes.clear();
    // Brings the cached read up to date without another exchange. It relies on m_read being
    // filled, which checkWritable() sees to.
    for (const auto &[field, value] : m_written)
        (*m_read)[indexOf(*field)] = value;
}

std::vector<const Status::Field *> LiveGame::notHeld()
{
    std::vector<const Status::Field *> lost;
    if (m_written.empty())
        return lost;
    // A few frames: a game that writes a byte again does so every frame.
    QThread::msleep(100);
    // The status is not asked for and the result stays local, so m_read goes on holding the values
    // written, even where the game has put back its own.
    const std::vector<int> now = exchangeReads(false);
    for (const auto &[field, value] : m_written) {
        if (now[indexOf(*field)] != value)
            lost.push_back(field);
    }
    // The pointers lead into one table, so sorting them gives the table's order, not the order of
    // the writes.
    std::sort(lost.begin(), lost.end());
    return lost;
}
