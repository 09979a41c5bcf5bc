// SPDX-License-Identifier: GPL-3.0-or-later
#include "Backups.h"

#include "StreamErrors.h"
#include "formats/SaveFormats.h"
#include "system/ExclusiveFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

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

// " (1a2b3c4d) #18446744073709551615 2026-12-18 01.22.42.153+0100": what a copy's
// name adds to the state's, before the extension; names kept in UTC added 4 less.
constexpr int AddedToName = 12 + 21 + 1 + 28;
constexpr int AddedToNameInUtc = 12 + 21 + 1 + 24;

std::function<QDateTime()> &copyClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// What follows "NAME (HASH) " in a copy's name, matched where the prefix ends:
// "#N " where a count is given, the time, in UTC ("Z") or with its offset, then
// anything (the extension).
const QRegularExpression &copyTail()
{
    static const QRegularExpression tail(QStringLiteral(
        "(?:#(\\d+) )?(\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3})(Z|[+-]\\d{4})"));
    return tail;
}

// Digits at from, as a number; -1 where any is not a digit.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The copy named name, where name after prefix is one of the state's copies: the
// tail, then the extension or nothing (named in UTC). A copy saved as a state has
// copies whose names start the same way, and they are not this state's.
// With times, also when it was kept; a Save, which only numbers its copy, reads none.
std::optional<KeptCopy> copyNamed(const QString &folder, const QString &name, qsizetype prefix, const QString &extension,
                                  bool times)
{
    const QRegularExpressionMatch match = copyTail().match(name, prefix, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView rest = QStringView(name).mid(match.capturedEnd());
    if (!rest.isEmpty() && rest != extension)
        return std::nullopt;
    KeptCopy copy;
    copy.path = folder + QLatin1Char('/') + name;
    // "#N " after the prefix; a name without one (an older copy) counts as the oldest.
    if (match.hasCaptured(1)) {
        bool ok = false;
        const quint64 n = match.capturedView(1).toULongLong(&ok);
        // A number past any count of Saves is no number of ours.
        if (ok && n < (quint64(1) << 53))
            copy.number = n;
    }
    if (!times)
        return copy;
    // Read by hand: the patterns of QDate::fromString and QTime::fromString cost
    // more than the rest of the listing, and a QDateTime read in local time would
    // ask the system's time zone (a stat of /etc/localtime) for every copy.
    const QStringView stamp = match.capturedView(2); // "yyyy-MM-dd HH.mm.ss.zzz"
    const QDate date(digits(stamp, 0, 4), digits(stamp, 5, 2), digits(stamp, 8, 2));
    const QTime time(digits(stamp, 11, 2), digits(stamp, 14, 2), digits(stamp, 17, 2), digits(stamp, 20, 3));
    const QStringView zone = match.capturedView(3);
    int offset = 0;
    if (zone != u"Z") {
        offset = (digits(zone, 1, 2) * 60 + digits(zone, 3, 2)) * 60;
        if (zone[0] == u'-')
            offset = -offset;
    }
    if (date.isValid() && time.isValid())
        copy.kept = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    // A name without its time: when the copy was written is the best guess.
    if (!copy.kept.isValid())
        copy.kept = QFileInfo(copy.path).lastModified();
    return copy;
}

// The endings of two parts that the formats' patterns name whole, ".state.auto"
// for RetroArch's automatic state; the formats are fixed, so they are found once.
const QStringList &twoPartEndings()
{
    static const QStringList endings = [] {
        QStringList found;
        static const QRegularExpression twoParts(QStringLiteral("^\\*(\\.[A-Za-z0-9_]+\\.[A-Za-z0-9_]+)$"));
        for (const SaveFormat *format : SaveFormats()) {
            for (const QString &pattern : format->patterns()) {
                for (const QString &glob : Globs(pattern)) {
                    const QRegularExpressionMatch match = twoParts.match(glob);
                    if (match.hasMatch() && !found.contains(match.captured(1)))
                        found << match.captured(1);
                }
            }
        }
        return found;
    }();
    return endings;
}

} // namespace

QString CopyExtension(const QString &fileName)
{
    // A pattern of two parts that the formats serve names the whole: a copy of
    // "Game.state.auto" ends in ".state.auto", as RetroArch names the file.
    for (const QString &ending : twoPartEndings()) {
        if (fileName.size() > ending.size() && fileName.endsWith(ending, Qt::CaseInsensitive))
            return fileName.right(ending.size());
    }
    // Else the last part, where it looks like an extension: not all of a hidden
    // file's name, nor a long run of words.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z0-9_-]{1,16}$"));
    const QString last = fileName.mid(dot);
    return extension.match(last).hasMatch() ? last : QString();
}

QString CopyStamp(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    const int away = offset < 0 ? -offset : offset;
    return local.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss.zzz"))
        + QStringLiteral("%1%2%3")
              .arg(QLatin1Char(offset < 0 ? '-' : '+'))
              .arg(away / 60, 2, 10, QLatin1Char('0'))
              .arg(away % 60, 2, 10, QLatin1Char('0'));
}

void SetCopyClock(std::function<QDateTime()> clock)
{
    copyClock() = std::move(clock);
}

std::vector<KeptCopy> CopiesOf(const QString &fileName)
{
    std::vector<KeptCopy> copies = Backup(fileName).copies();
    std::reverse(copies.begin(), copies.end());
    return copies;
}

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
    m_extension = CopyExtension(info.fileName());
    m_prefix = QStringLiteral("%1 (%2) ")
                   .arg(FittedName(info.fileName(), AddedToName + int(m_extension.size())), QLatin1String(hash));
    m_olderPrefix = QStringLiteral("%1 (%2) ").arg(FittedName(info.fileName(), AddedToNameInUtc), QLatin1String(hash));
}

void Backup::fail(const QString &why) const
{
    throw EWriteError(QStringLiteral("Cannot write file %1: its copy could not be kept in %2 (%3), so nothing "
                                     "was written")
                          .arg(m_fileName, QDir::toNativeSeparators(m_folder), why));
}

std::vector<KeptCopy> Backup::survey()
{
    QString why;
    // Owner only where it is made: the copies are the user's save states, whoever
    // may read the originals. A folder the user made is the user's to set.
    if (!MakeOwnFolder(m_folder, why))
        fail(why);
    return list(false);
}

std::vector<KeptCopy> Backup::copies() const
{
    return list(true);
}

std::vector<KeptCopy> Backup::list(bool times) const
{
    std::vector<KeptCopy> kept;
    // Names are matched literally: a state's name may hold wildcard characters.
    // A long name was shortened less while the copies' names were shorter.
    QDirIterator entries(m_folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QString entry = entries.fileName();
        std::optional<KeptCopy> copy;
        if (entry.startsWith(m_prefix))
            copy = copyNamed(m_folder, entry, m_prefix.size(), m_extension, times);
        if (!copy && entry.startsWith(m_olderPrefix))
            copy = copyNamed(m_folder, entry, m_olderPrefix.size(), m_extension, times);
        if (copy)
            kept.push_back(std::move(*copy));
    }
    std::sort(kept.begin(), kept.end(), [](const KeptCopy &a, const KeptCopy &b) {
        return a.number != b.number ? a.number < b.number : a.path < b.path;
    });
    return kept;
}

QString Backup::nameFor(quint64 number) const
{
    const QDateTime now = copyClock() ? copyClock()() : QDateTime::currentDateTime();
    return m_folder + QLatin1Char('/') + m_prefix + QStringLiteral("#%1 ").arg(number) + CopyStamp(now) + m_extension;
}

template<typename Make>
bool Backup::keep(Make make)
{
    const std::vector<KeptCopy> before = survey();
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

void Backup::prune(const std::vector<KeptCopy> &before) const
{
    // Those listed before this copy was made are all older than it.
    for (std::size_t i = 0; i + KeptCopies < before.size() + 1; ++i)
        QFile::remove(before[i].path);
}
