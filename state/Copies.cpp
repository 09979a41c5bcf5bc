// SPDX-License-Identifier: GPL-3.0-or-later
#include "Copies.h"

#include "StatusFields.h"
#include "StatusFile.h"
#include "StreamErrors.h"
#include "formats/SaveFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace Copies {

namespace {

std::function<void()> &betweenReads()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void SetBetweenReads(std::function<void()> hook)
{
    betweenReads() = std::move(hook);
}

std::vector<Listed> List(const QString &fileName)
{
    std::vector<Listed> listed;
    for (const KeptCopy &copy : CopiesOf(fileName)) {
        Listed entry{copy, std::nullopt, std::nullopt, std::nullopt, QString()};
        // A state of the same format: its own pass reads it as it would the state.
        StatusFile file(copy.path);
        try {
            const std::vector<Status::Field> &fields = Status::fields();
            entry.lives = file.read(fields[0]);
            entry.suit = file.read(fields[1]);
            entry.coins = file.read(fields[2]);
        } catch (const std::exception &error) {
            entry.lives.reset();
            entry.suit.reset();
            entry.coins.reset();
            entry.unreadable = QString::fromUtf8(error.what());
        }
        listed.push_back(entry);
    }
    return listed;
}

QString Shown(const QDateTime &kept)
{
    const QString stamp = CopyStamp(kept); // "2026-12-18 01.22.42.153+0100"
    return kept.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + stamp.right(5);
}

QString PutBack(const QString &copy, const QString &fileName)
{
    const auto refuse = [&](const QString &why) {
        return EWriteError(QStringLiteral("Cannot put back %1: %2, so nothing was written")
                               .arg(QDir::toNativeSeparators(copy), why));
    };
    // Only one of the state's own copies, by the file it is: a name given on the
    // command line may be relative, or lead there through a link.
    const QString wanted = QFileInfo(copy).canonicalFilePath();
    if (wanted.isEmpty())
        throw refuse(QStringLiteral("there is no such file"));
    bool ours = false;
    for (const KeptCopy &kept : CopiesOf(fileName))
        ours = ours || QFileInfo(kept.path).canonicalFilePath() == wanted;
    if (!ours)
        throw refuse(QStringLiteral("it is not one of the copies kept of %1 in %2")
                         .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(BackupFolder())));

    // Read as a state, whole, as a Load would read it, first: the program's own
    // reading refuses a FIFO or a device, which a plain open would wait on.
    const FileLook seen = LookAt(wanted);
    StatusFile asState(wanted);
    try {
        for (const Status::Field &field : Status::fields())
            asState.read(field);
    } catch (const std::exception &error) {
        throw refuse(QStringLiteral("it is no save state that can be read (%1)").arg(QString::fromUtf8(error.what())));
    }
    if (!QFileInfo(wanted).isFile())
        throw refuse(QStringLiteral("it is no file"));
    QFile file(wanted);
    if (!file.open(QIODevice::ReadOnly))
        throw refuse(file.errorString());
    if (betweenReads())
        betweenReads()();
    const QByteArray content = file.read(MaxStateSize + 1);
    file.close();
    if (content.size() > MaxStateSize)
        throw refuse(QStringLiteral("larger than %1 MiB").arg(MaxStateSize / (1024 * 1024)));
    // The bytes put back are those read as a state only if the file stayed as it was.
    const FileLook after = LookAt(wanted);
    if (after != seen || after.size != content.size())
        throw refuse(QStringLiteral("it changed while it was read"));
    StatusFile state(fileName);
    state.recognise();
    if (state.saveFormat() != asState.saveFormat())
        throw refuse(QStringLiteral("it is a %1 save state, and %2 one of %3")
                         .arg(asState.saveFormat()->name(), QDir::toNativeSeparators(fileName),
                              state.saveFormat()->name()));
    if (!state.replaceWhole(content, *asState.saveFormat(), true))
        return QString();
    return state.backupPath();
}

} // namespace Copies
