// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "ExampleStatus.h"
#include "Functions.h"
#include "PassFile.h"
#include "Hooks.h"
#include "StatusFields.h"

#ifdef Q_OS_WIN
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A made-up save state in a temporary folder, made in folder if given: every
// byte differs from its neighbours, so a byte written to the wrong place shows in
// a whole-file compare.
class SaveStateFixture
{
public:
    explicit SaveStateFixture(qint64 size = 16 * 1024,
                              const QString &name = QStringLiteral("Super Mario Bros 3.ss0"),
                              const QString &folder = QString())
        : m_dir(folder.isEmpty() ? QString() : folder + QStringLiteral("/quillborne-XXXXXX"))
        , m_path(m_dir.filePath(name))
    {
        QByteArray content(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 31 + 7) % 251);
        write(content);
    }

    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

    QByteArray bytes() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    void write(const QByteArray &content) const
    {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }

    void setByte(qint64 offset, int value) const
    {
        QByteArray content = bytes();
        content[offset] = static_cast<char>(value);
        write(content);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The example save state: every field holds a value the editor can show. Returns
// the file's bytes.
inline QByteArray exampleState(SaveStateFixture &file)
{
    QByteArray bytes = file.bytes();
    // NESten keeps the console RAM from byte 29 and the work RAM from 6482:
    // lives at 1875, coins at 14068.
    putExampleStatus(bytes, 29, 6482);
    file.write(bytes);
    return bytes;
}

#ifdef Q_OS_UNIX
// Puts a FIFO where path was; the old file stays reachable as kept.
inline void replaceWithFifo(const QString &path, const QString &kept)
{
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0);
    const QByteArray fifo = QFile::encodeName(path + QStringLiteral(".fifo"));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    QVERIFY(::rename(fifo.constData(), QFile::encodeName(path).constData()) == 0);
}

#endif // Q_OS_UNIX

// Moves from over to, replacing the file there, as saving programs do.
inline bool renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                         MOVEFILE_REPLACE_EXISTING);
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// A second name for the file at path.
inline bool hardLink(const QString &path, const QString &link)
{
#ifdef Q_OS_WIN
    return ::CreateHardLinkW(reinterpret_cast<const wchar_t *>(link.utf16()), reinterpret_cast<const wchar_t *>(path.utf16()),
                             nullptr);
#else
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0;
#endif
}

// Saves newContent the way a program that writes a new file and renames it over
// the old one does, keeping nothing of the old one.
inline void saveThroughNewFile(const QString &path, const QByteArray &newContent)
{
    const QString fresh = path + QStringLiteral(".new");
    QFile file(fresh);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(newContent), newContent.size());
    file.close();
    QVERIFY(renameOver(fresh, path));
}

// Puts another file where path was, the way a program that saves through a new
// file renamed over the old one does. The old file stays reachable as kept.
inline void replaceFile(const QString &path, const QString &kept, const QByteArray &newContent)
{
    QVERIFY(hardLink(path, kept));
    saveThroughNewFile(path, newContent);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The status field the map calls name: "Lives", "Item 3".
inline const Status::Field &fieldNamed(const QString &name)
{
    for (const Status::Field &f : Status::fields()) {
        if (f.name == name)
            return f;
    }
    qFatal("no field %s", qPrintable(name));
}

// Everything a folder holds, hidden and system files too: a replace leaves no
// file of its own behind.
inline QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A Save stopped half-way says what it had written and which copy holds the state
// as it was: message is first, a full stop, then that on a line of its own (or
// after a space, on the command line). The copy's content, or a failure.
inline QByteArray copyNamedAfter(const QString &message, const QString &first, const QString &written,
                                 QChar lineBreak = QLatin1Char('\n'))
{
    const QString head = first + QLatin1Char('.') + lineBreak
        + QStringLiteral("%1 had already been written; the copy ").arg(written);
    const QString tail = QStringLiteral(" holds the save state as it was.");
    if (!message.startsWith(head) || !message.endsWith(tail))
        return "not so worded: " + message.toUtf8();
    return readAll(message.mid(head.size(), message.size() - head.size() - tail.size()));
}

// Installs a transfer hook for one test.
class TransferSeam : public HookGuard<TransferHook>
{
public:
    explicit TransferSeam(TransferHook hook)
        : HookGuard(&SetTransferHook, std::move(hook))
    {
    }
};
