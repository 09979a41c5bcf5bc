// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteReader.h"

ByteReader::ByteReader(const QByteArray &bytes, QString region)
    : ByteReader(bytes, 0, bytes.size(), std::move(region))
{
}

QString ByteReader::region() const
{
    // Tests for null, not empty: a tag of length zero still counts as one and leaves the kind
    // followed by a space.
    return m_tag.isNull() ? m_region : m_region + QLatin1Char(' ') + printable(m_tag);
}

void ByteReader::cutShort(const QString &what) const
{
    throw FormatError(QStringLiteral("%1 is cut short at byte %2 of %3").arg(what).arg(m_at).arg(region()));
}

void ByteReader::runsPast(const QString &kind, QByteArrayView tag) const
{
    throw FormatError(QStringLiteral("%1 %2 runs past the end of %3").arg(kind, printable(tag), region()));
}

ByteReader ByteReader::child(qint64 size, const QString &name)
{
    // Compared, never added: a size near 2^32 must not come round to a valid end.
    if (size < 0 || size > left())
        throw FormatError(QStringLiteral("%1 runs past the end of %2").arg(name, region()));
    // Built before m_at moves, since the child starts there. It shares the bytes and their
    // offsets: at position 5, a size of 2048 gives it 5 to 2052, and this reader resumes at 2053.
    const ByteReader inner(*m_bytes, m_at, m_at + size, name);
    m_at += size;
    return inner;
}

void ByteReader::expectEnd(const QString &what) const
{
    if (left() == 1)
        throw FormatError(QStringLiteral("1 byte follows %1").arg(what));
    if (left() > 1)
        throw FormatError(QStringLiteral("%1 bytes follow %2").arg(left()).arg(what));
}

QString printable(QByteArrayView name)
{
    QString shown;
    for (const char c : name) {
        // Stopping here keeps NUL padding from showing as question marks.
        if (c == '\0')
            break;
        shown += (c >= 0x20 && c <= 0x7e) ? QLatin1Char(c) : QLatin1Char('?');
    }
    while (shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    return shown;
}

OneMemory::OneMemory(QString kind, QString path, qint64 size)
    : m_kind(std::move(kind))
    , m_path(std::move(path))
    , m_size(size)
{
}

void OneMemory::found(qint64 offset, qint64 length)
{
    // Tests whether an offset is set, not its value, so a memory at offset 0 counts as met. A
    // repeat is refused whatever its length.
    if (m_at)
        throw FormatError(QStringLiteral("two %1 %2s").arg(m_path, m_kind));
    if (length != m_size)
        throw FormatError(QStringLiteral("%1 %2 holds %3 bytes, not %4").arg(m_kind, m_path).arg(length).arg(m_size));
    // Set only after both checks, so at() returns only the start of a memory of the expected size.
    m_at = offset;
}

qint64 OneMemory::at() const
{
    if (!m_at)
        throw FormatError(QStringLiteral("no %1 %2").arg(m_path, m_kind));
    return *m_at;
}
