// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>

// Size fields as the emulators store them: little-endian, unsigned. Read a byte
// at a time, which GCC's bounds analysis follows where it takes a read through
// constData() for a read of an empty array's one byte.
template<typename T>
T littleEndianAt(const QByteArray &bytes, qint64 offset)
{
    T value = 0;
    for (int i = int(sizeof(T)) - 1; i >= 0; --i)
        value = static_cast<T>(value << 8 | static_cast<unsigned char>(bytes[offset + i]));
    return value;
}

inline quint32 u32At(const QByteArray &bytes, qint64 offset)
{
    return littleEndianAt<quint32>(bytes, offset);
}

inline void setU32At(QByteArray &bytes, qint64 offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}
