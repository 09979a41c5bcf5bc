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

Backup::Backup(const QString &fileName)
    : m_fileName(fileName)
{
    // The same state reached through a link shares its copies.
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash((canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(8);
    m_prefix = QStringLiteral("%1 (%2) ").arg(info.fileName(), QLatin1String(hash));
}

void Backup::fail(const QString &folder, const QString &why) const
{
    throw EWriteError(QStringLiteral("Cannot write file %1: its copy could not be kept in %2 (%3), so nothing "
                                     "was written")
                          .arg(m_fileName, QDir::toNativeSeparators(folder), why));
}

QString Backup::newName(const QString &folder) const
{
    // Owner only: the copies are the user's save states, whoever may read the originals.
    if (!QDir().mkpath(folder))
        fail(folder, QStringLiteral("the folder cannot be made"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss.zzz'Z'"));
    QString name = folder + QLatin1Char('/') + m_prefix + stamp;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = folder + QLatin1Char('/') + m_prefix + stamp + QStringLiteral("-%1").arg(n);
    return name;
}

void Backup::keepCopy(const QByteArray &content)
{
    const QString folder = BackupFolder();
    const QString name = newName(folder);
    QFile copy(name);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(folder, copy.errorString());
    if (copy.write(content) != content.size() || !copy.flush()) {
        const QString why = copy.errorString();
        copy.close();
        QFile::remove(name);
        fail(folder, why);
    }
    copy.close();
    m_path = name;
    prune(folder);
}

void Backup::keepFile(const QString &target, const FileLook &expected, const QByteArray &content)
{
    const QString folder = BackupFolder();
    const QString name = newName(folder);
    QString why;
    switch (LinkFile(target, name, why)) {
    case Linking::Done:
        // The name may lead to another file by now: then the copy of what was read
        // is the one to keep.
        if (const FileLook kept = LookAt(name); kept.device == expected.device && kept.file == expected.file) {
            m_path = name;
            prune(folder);
            return;
        }
        QFile::remove(name);
        break;
    case Linking::Elsewhere:
        break;
    case Linking::Failed:
        fail(folder, why);
    }
    keepCopy(content);
}

void Backup::drop()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

void Backup::prune(const QString &folder) const
{
    QDir dir(folder);
    QStringList copies;
    // Names are matched literally: a state's name may hold wildcard characters.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (entry.startsWith(m_prefix))
            copies << entry;
    }
    // The time sorts as text; the newest last.
    std::sort(copies.begin(), copies.end());
    for (qsizetype i = 0; i + KeptCopies < copies.size(); ++i)
        dir.remove(copies[i]);
}
