// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The folder of the copies Saves keep (BackupFolder()), inside a temporary folder
// of the test's own, through the variable BackupFolder() reads there.
struct CopiesFolder
{
    CopiesFolder()
    {
#ifdef Q_OS_WIN
        set = qputenv("LOCALAPPDATA", QDir::toNativeSeparators(home.path()).toUtf8());
        path = home.path() + QStringLiteral("/Quillborne/backups");
#else
        set = qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
        path = home.path() + QStringLiteral("/quillborne/backups");
#endif
    }

    QTemporaryDir home;
    QString path;
    bool set = false; // whether the variable could be set
};
