// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <iterator>
#include <optional>
#include <vector>

// A home folder of its own for one test, laid out as the emulators lay theirs out,
// with none of their own variables set; the real ones come back afterwards.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        for (const char *name : variables)
            saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        for (const char *name : variables)
            qunsetenv(name);
        qputenv("HOME", QFile::encodeName(home.path()));
    }
    ~TemporaryHome()
    {
        for (std::size_t i = 0; i < std::size(variables); ++i) {
            if (saved[i])
                qputenv(variables[i], *saved[i]);
            else
                qunsetenv(variables[i]);
        }
    }
    QString path(const QString &relative) const { return home.path() + QLatin1Char('/') + relative; }
    bool make(const QString &relative) const { return QDir().mkpath(path(relative)); }

    QTemporaryDir home;

private:
    static constexpr const char *variables[] = {"HOME", "XDG_CONFIG_HOME", "FCEUX_HOME", "MEDNAFEN_HOME"};
    std::vector<std::optional<QByteArray>> saved;
};
