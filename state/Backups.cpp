// SPDX-License-Identifier: GPL-3.0-or-later
#include "Backups.h"

#include "StreamErrors.h"
#include "system/ExclusiveFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString BackupFolder()
{
#ifdef Q_OS_WIN
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    const QString base = local.isEmpty() ? QDir::homePath() + QStringLiteral("/AppData/Local") : local;
    return QDir::fromNativeSeparators(base) + QStringLiteral("/Quillborne/backups");
#else
    // An XDG_STATE_HOME that is not absolute is to be ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quillborne/backups");
#endif
}

QString BackupFolderInWords()
{
#ifdef Q_OS_WIN
    return QStringLiteral("%LOCALAPPDATA%\\Quillborne\\backups");
#else
    return QStringLiteral("$XDG_STATE_HOME/quillborne/backups, ~/.local/state/quillborne/backups where it is not set");
#endif
}

namespace {

// " (1a2b3c4d) #18446744073709551615 2026-12-18 01.22.42.153Z": what a copy's
// name adds to the state's.
constexpr int AddedToName = 12 + 21 + 1 + 24;

} // namespace

Backup::Backup(const QString &fileName)
    : m_fileName(fileName)
    , m_folder(BackupFolder())
{
    // The same state reached through a link shares its copies.
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash((canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(8);
    m_prefix = QStringLiteral("%1 (%2) ").arg(FittedName(info.fileName(), AddedToName), QLatin1String(hash));
}

void Backup::fail(const QString &why) const
{
    throw EWriteError(QStringLiteral("Cannot write file %1: its copy could not be kept in %2 (%3), so nothing "
                                     "was written")
                          .arg(m_fileName, QDir::toNativeSeparators(m_folder), why));
}

std::vector<Backup::Kept> Backup::survey()
{
    QString why;
    // Owner only where it is made: the copies are the user's save states, whoever
    // may read the originals. A folder the user made is the user's to set.
    if (!MakeOwnFolder(m_folder, why))
        fail(why);
    std::vector<Kept> kept;
    // Names are matched literally: a state's name may hold wildcard characters.
    for (const QString &entry : QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.startsWith(m_prefix))
            continue;
        // "#N " after the prefix; a name without one (an older copy) counts as the oldest.
        quint64 number = 0;
        if (entry.size() > m_prefix.size() && entry[m_prefix.size()] == QLatin1Char('#')) {
            const qsizetype space = entry.indexOf(QLatin1Char(' '), m_prefix.size());
            bool ok = false;
            const quint64 n = entry.mid(m_prefix.size() + 1, space < 0 ? -1 : space - m_prefix.size() - 1).toULongLong(&ok);
            // A number past any count of Saves is no number of ours.
            if (ok && n < (quint64(1) << 53))
                number = n;
        }
        kept.push_back({number, entry});
    }
    std::sort(kept.begin(), kept.end(),
              [](const Kept &a, const Kept &b) { return a.number != b.number ? a.number < b.number : a.name < b.name; });
    return kept;
}

QString Backup::nameFor(quint64 number) const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss.zzz'Z'"));
    return m_folder + QLatin1Char('/') + m_prefix + QStringLiteral("#%1 ").arg(number) + stamp;
}

template<typename Make>
bool Backup::keep(Make make)
{
    const std::vector<Kept> before = survey();
    quint64 number = before.empty() ? 1 : before.back().number + 1;
    // Another Save of the same state may take a number first: the next is ours.
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        const QString name = nameFor(number);
        switch (make(name)) {
        case Made::Kept:
            m_path = name;
            FlushFolder(m_folder);
            prune(before);
            return true;
        case Made::NameTaken:
            continue;
        case Made::Nothing:
            return false;
        }
    }
    fail(QStringLiteral("no free name"));
}

void Backup::keepCopy(const QByteArray &content)
{
    keep([&](const QString &name) {
        QString why;
        switch (WriteNewFile(name, content, why)) {
        case NewFile::Done:
            return Made::Kept;
        case NewFile::Exists:
            return Made::NameTaken;
        case NewFile::Failed:
            break;
        }
        fail(why);
    });
}

bool Backup::keepFile(const QString &replaced, const FileLook &expected, const QByteArray &content)
{
    bool elsewhere = false;
    const bool kept = keep([&](const QString &name) {
        QString why;
        switch (LinkFile(replaced, name, why)) {
        case Linking::Done:
            break;
        case Linking::Exists:
            return Made::NameTaken;
        case Linking::Elsewhere:
            elsewhere = true;
            return Made::Nothing;
        case Linking::Failed:
            fail(why);
        }
        // The name may lead to another file by now, which is not the state read.
        const FileLook look = LookAt(name);
        if (look.device != expected.device || look.file != expected.file || look.size != expected.size
            || look.modified != expected.modified) {
            QFile::remove(name);
            return Made::Nothing;
        }
        return Made::Kept;
    });
    if (!elsewhere)
        return kept;
    // The bytes read, as long as replaced still holds them.
    keepCopy(content);
    const FileLook look = LookAt(replaced);
    if (look.device != expected.device || look.file != expected.file || look.size != expected.size
        || look.modified != expected.modified) {
        drop();
        return false;
    }
    return true;
}

void Backup::drop()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

void Backup::prune(const std::vector<Kept> &before) const
{
    // Those listed before this copy was made are all older than it.
    QDir dir(m_folder);
    for (std::size_t i = 0; i + KeptCopies < before.size() + 1; ++i)
        dir.remove(before[i].name);
}
