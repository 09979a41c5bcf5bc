// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// The folder of the copies Saves keep (BackupFolder()), inside a temporary folder
// of the test's own, through the variable BackupFolder() reads there; the
// variable comes back as it was afterwards.
struct TemporaryCopies
{
#ifdef Q_OS_WIN
    static constexpr const char *variable = "LOCALAPPDATA";
#else
    static constexpr const char *variable = "XDG_STATE_HOME";
#endif
    TemporaryCopies()
        : was(qEnvironmentVariableIsSet(variable) ? std::optional<QByteArray>(qgetenv(variable)) : std::nullopt)
    {
        set = qputenv(variable, QFile::encodeName(QDir::toNativeSeparators(home.path())));
#ifdef Q_OS_WIN
        path = home.path() + QStringLiteral("/Quillborne/backups");
#else
        path = home.path() + QStringLiteral("/quillborne/backups");
#endif
    }
    ~TemporaryCopies()
    {
        if (was)
            qputenv(variable, *was);
        else
            qunsetenv(variable);
    }
    TemporaryCopies(const TemporaryCopies &) = delete;
    TemporaryCopies &operator=(const TemporaryCopies &) = delete;

    std::optional<QByteArray> was;

    QTemporaryDir home;
    QString path;
    bool set = false; // whether the variable could be set
};

// "NAME (HASH) ": how a copy's name starts, HASH from the state's whole path.
inline QString copyPrefix(const QString &stateName, const QString &path)
{
    const QByteArray hash
        = QCryptographicHash::hash(QFileInfo(path).canonicalFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return stateName + QStringLiteral(" (") + QLatin1String(hash) + QStringLiteral(") ");
}
