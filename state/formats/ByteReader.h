// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LittleEndian.h"
#include "SaveFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

// The one careful way the walkers read a state: a cursor over a region of the
// bytes that never reads past the region's end, and whose refusals are worded the
// same in every format. Offsets are the bytes' own (from the start of the whole
// state), so that where a walk finds a memory is where the layout puts it.
//
// Messages, each a FormatError:
//   "<what> is cut short at byte <pos> of <region>"  need(), and any read
//   "<child> runs past the end of <region>"           child()
//   "<n> bytes follow <what>"                         expectEnd()
class ByteReader
{
public:
    // All of bytes, which must outlive the reader; region names it in messages.
    explicit ByteReader(const QByteArray &bytes, QString region = QStringLiteral("the state"));

    qint64 pos() const { return m_at; }
    qint64 left() const { return m_end - m_at; }
    bool atEnd() const { return m_at >= m_end; }
    QString region() const;

    // Throws unless n more bytes lie in the region; what names them ("a chunk header").
    void need(qint64 n, const QString &what) const
    {
        if (n > left())
            cutShort(what);
    }

    // Little-endian, unsigned; each moves past what it reads. Inline, as are the
    // children: a walk reads each of a state's hundreds of variables through them.
    quint8 u8() { return littleEndianAt<quint8>(*m_bytes, advance(1)); }
    quint32 u32() { return littleEndianAt<quint32>(*m_bytes, advance(4)); }
    quint64 u64() { return littleEndianAt<quint64>(*m_bytes, advance(8)); }
    QByteArrayView bytes(qint64 n)
    {
        const qint64 at = advance(n);
        return QByteArrayView(*m_bytes).sliced(at, n);
    }
    void skip(qint64 n) { advance(n); }

    // The next size bytes as a region of their own, called name ("chunk RAM"); this
    // reader moves past them. Throws when they would end past this region's end.
    ByteReader child(qint64 size, const QString &name);
    // The same, called kind and the tag as printable() shows it ("chunk RAM"): that
    // name is made only for a message, as a state holds hundreds of such regions.
    ByteReader child(qint64 size, const QString &kind, QByteArrayView tag)
    {
        // Compared, never added: a size near 2^32 must not come round to a valid end.
        if (size < 0 || size > left())
            runsPast(kind, tag);
        const ByteReader inner(*m_bytes, m_at, m_at + size, kind, tag);
        m_at += size;
        return inner;
    }

    // Throws when bytes are left in the region after what ("the END block").
    void expectEnd(const QString &what) const;

private:
    ByteReader(const QByteArray &bytes, qint64 begin, qint64 end, QString region, QByteArrayView tag = {})
        : m_bytes(&bytes)
        , m_at(begin)
        , m_end(end)
        , m_region(std::move(region))
        , m_tag(tag)
    {
    }
    // Where n bytes begin, once they are known to lie in the region; the reader
    // moves past them.
    qint64 advance(qint64 n)
    {
        if (n > left())
            cutShort(QStringLiteral("a value"));
        const qint64 at = m_at;
        m_at += n;
        return at;
    }
    // The refusals, out of line: only a damaged state meets them.
    [[noreturn]] void cutShort(const QString &what) const;
    [[noreturn]] void runsPast(const QString &kind, QByteArrayView tag) const;

    const QByteArray *m_bytes;
    qint64 m_at;
    qint64 m_end;
    QString m_region;
    QByteArrayView m_tag; // shown after m_region, unless null
};

// A name or tag from a state as plain text: up to its first NUL, each byte that is
// not printable ASCII as '?', without trailing spaces ("MEM " is "MEM").
QString printable(QByteArrayView name);

// One of the two memories a walk must find exactly once: where it lies, and the
// refusals of a state that holds it twice, of another size, or not at all.
//   "two <path> <kind>s", "<kind> <path> holds <n> bytes, not <size>", "no <path> <kind>"
// path is where the walk looks ("CPU/RAM"), kind what it finds there ("chunk").
class OneMemory
{
public:
    OneMemory(QString kind, QString path, qint64 size);

    // The walk has met it at offset, length bytes long.
    void found(qint64 offset, qint64 length);
    bool met() const { return m_at.has_value(); }
    qint64 at() const;

private:
    QString m_kind;
    QString m_path;
    qint64 m_size;
    std::optional<qint64> m_at;
};

// Both memories, the console's RAM first: the layout a walk found, or the refusal
// of the first one missing. A whole state with no work RAM at all is another
// game's: WithoutWorkRam.
inline Layout layoutOf(const OneMemory &consoleRam, const OneMemory &workRam)
{
    const qint64 ram = consoleRam.at();
    if (!workRam.met())
        throw WithoutWorkRam();
    return {ram, workRam.at()};
}
