// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusFile.h"

#include "Backups.h"
#include "StreamErrors.h"
#include "formats/SaveFormats.h"

#include <algorithm>

namespace {

constexpr qint64 OneReadSize = 1024 * 1024;

} // namespace

StatusFile::StatusFile(const QString &fileName)
    : m_file(fileName)
{
}

StatusFile::~StatusFile() = default;

QString StatusFile::format() const
{
    if (!m_format)
        return QString();
    if (!m_state)
        return m_format->name();
    return QStringLiteral("%1, %2").arg(m_format->name(), m_state->form());
}

qint64 StatusFile::fixedOffset(const Status::Field &field) const
{
    // Until the first transfer has looked, the file may be the NESten state it is
    // most often: the first transfer moves that byte in the open that looks.
    const SaveFormat &format = m_format && m_format->fixedLayout() ? *m_format : NestenStates();
    return format.fixedLayout()->offsetOf(field);
}

void StatusFile::recognise()
{
    if (!m_format)
        m_file.transfer(Transfer::Read, 0, [this](PassFile::Open &file) { survey(file); });
}

qint64 StatusFile::stateOffset(const Status::Field &field) const
{
    return m_state->layout.offsetOf(field);
}

QByteArray StatusFile::survey(PassFile::Open &file)
{
    // Known only once it has been read: a failure here leaves the next transfer
    // to look again, never to take the file for a NESten state.
    m_format = nullptr;
    m_state.reset();
    // One read of a file of a state's usual size (a system call fewer on every
    // pass), its head the start of it; a larger one is read whole only once its
    // head and length are not refused.
    const FileLook look = file.look();
    const bool small = look.size < OneReadSize;
    const QByteArray start = file.bytes(small ? look.size + 1 : SaveFormat::HeadSize);
    const QByteArray head = start.left(SaveFormat::HeadSize);
    const Recognition seen = Recognise(head);
    const SaveFormat &format = *seen.format;
    const QString refusal = format.refusalOf(head, look.size, seen.nearly);
    if (!refusal.isEmpty())
        throw EReadError(QStringLiteral("Cannot read file %1: %2").arg(fileName(), refusal));
    if (format.fixedLayout()) {
        m_format = &format;
        return small ? start : QByteArray();
    }
    const QByteArray whole = small ? start : file.bytes(std::min(look.size, MaxStateSize) + 1);
    const auto invalid = [&](const QString &why) {
        return EReadError(QStringLiteral("Cannot read file %1: not a valid %2 save state (%3)")
                              .arg(fileName(), format.name(), why));
    };
    if (whole.size() > MaxStateSize)
        throw invalid(QStringLiteral("larger than %1 MiB").arg(MaxStateSize / (1024 * 1024)));
    try {
        m_state = std::make_unique<Decoded>(format.decode(whole));
    } catch (const WithoutWorkRam &) {
        throw EReadError(QStringLiteral("Cannot read file %1: it is a %2 save state of a game without work RAM, "
                                        "not of Super Mario Bros 3")
                             .arg(fileName(), format.name()));
    } catch (const FormatError &error) {
        throw invalid(error.why());
    }
    m_format = &format;
    m_original = whole;
    m_read = look;
    m_changed = false;
    return whole;
}

int StatusFile::read(const Status::Field &field)
{
    if (!m_format) {
        const qint64 guess = fixedOffset(field);
        int byte = 0;
        m_file.transfer(Transfer::Read, guess, [&](PassFile::Open &file) {
            survey(file);
            if (!m_state)
                byte = file.byteAt(guess);
        });
        if (!m_state)
            return byte;
    } else if (!m_state) {
        return m_file.readByteAt(fixedOffset(field));
    }
    return static_cast<unsigned char>(m_state->bytes[stateOffset(field)]);
}

std::vector<int> StatusFile::checkWritable(const std::vector<const Status::Field *> &fields, bool wholeFile)
{
    if (fields.empty())
        return {};
    std::vector<qint64> offsets;
    for (const Status::Field *field : fields)
        offsets.push_back(fixedOffset(*field));
    std::vector<int> found;
    // whole: the file, where this open has read it whole already.
    const auto inPlace = [&](PassFile::Open &file, const QByteArray &whole) {
        found = file.bytesAt(offsets);
        if (wholeFile)
            m_checkedFile = !whole.isEmpty() ? whole : file.bytes(std::min(file.look().size, MaxStateSize) + 1);
    };
    if (m_format && m_format->fixedLayout()) {
        m_file.transfer(Transfer::Check, offsets.front(), [&](PassFile::Open &file) { inPlace(file, {}); });
        return found;
    }
    m_file.transfer(Transfer::Check, offsets.front(), [&](PassFile::Open &file) {
        const QByteArray whole = survey(file);
        if (!m_state)
            inPlace(file, whole);
    });
    if (!m_state)
        return found;
    m_checked = true;
    for (const Status::Field *field : fields)
        found.push_back(static_cast<unsigned char>(m_state->bytes[stateOffset(*field)]));
    return found;
}

void StatusFile::keepBackup()
{
    if (m_backup)
        return;
    auto backup = std::make_unique<Backup>(fileName());
    if (!m_state)
        backup->keepCopy(m_checkedFile);
    else if (m_state->inPlaceAt)
        backup->keepCopy(m_original);
    // else: finish() keeps the very file it replaces
    m_backup = std::move(backup);
}

bool StatusFile::writesInPlace() const
{
    return !m_state || m_state->inPlaceAt.has_value();
}

QString StatusFile::backupPath() const
{
    return m_backup ? m_backup->path() : QString();
}

void StatusFile::write(const Status::Field &field, int value)
{
    if (!IsByte(value))
        return;
    if (!m_checked && !(m_format && m_format->fixedLayout()))
        checkWritable({&field});
    if (!m_state) {
        m_file.writeByteAt(fixedOffset(field), value);
        return;
    }
    const qint64 offset = stateOffset(field);
    if (m_state->inPlaceAt) {
        // Where the field lies was read from this content: had the emulator saved
        // since, in another layout or compressed, the byte would land in the wrong place.
        const qint64 at = *m_state->inPlaceAt + offset;
        m_file.transfer(Transfer::Patch, at, [&](PassFile::Open &file) {
            if (file.bytes(m_original.size() + 1) != m_original)
                throw ChangedSinceRead(fileName());
            file.writeByte(at, value);
            m_read = file.look();
        });
        m_original[at] = static_cast<char>(value);
        m_state->bytes[offset] = static_cast<char>(value);
    } else if (static_cast<unsigned char>(m_state->bytes[offset]) != value) {
        m_state->bytes[offset] = static_cast<char>(value);
        m_changed = true;
    }
}

void StatusFile::finish()
{
    if (!m_changed)
        return;
    QByteArray encoded;
    try {
        encoded = m_format->encode(m_original, m_state->bytes);
    } catch (const FormatError &error) {
        throw EWriteError(QStringLiteral("Cannot write file %1: %2").arg(fileName(), error.why()));
    }
    m_read = replaceKeeping(encoded, m_read, m_original);
    m_original = encoded;
    m_changed = false;
}

FileLook StatusFile::replaceKeeping(const QByteArray &content, const FileLook &read, const QByteArray &original)
{
    // The replaced file itself, once the replace has made sure it is the file the
    // pass read: an emulator's save that lands in it later is kept with it.
    const auto keep = [&](const QString &replaced) {
        return !m_backup || m_backup->keepFile(replaced, read, original);
    };
    try {
        return m_file.replace(content, read, keep);
    } catch (...) {
        // Nothing was replaced: the state is where it was, and no copy of it is due.
        if (m_backup)
            m_backup->drop();
        throw;
    }
}

bool StatusFile::replaceWhole(const QByteArray &content, const SaveFormat &format, bool backup)
{
    QByteArray whole;
    FileLook look;
    // Read whole under a write's lock, as a Save's check reads it: the replace
    // below refuses any file but this one.
    m_file.transfer(Transfer::Check, 0, [&](PassFile::Open &file) {
        whole = survey(file);
        look = file.look();
        if (whole.isEmpty())
            whole = file.bytes(std::min(look.size, MaxStateSize) + 1);
    });
    if (m_format != &format)
        throw EWriteError(QStringLiteral("Cannot write file %1: it is a %2 save state, not one of %3")
                              .arg(fileName(), m_format->name(), format.name()));
    if (whole.size() > MaxStateSize)
        throw EWriteError(QStringLiteral("Cannot write file %1: larger than %2 MiB, so no copy of it can be kept")
                              .arg(fileName())
                              .arg(MaxStateSize / (1024 * 1024)));
    if (whole == content)
        return false;
    if (backup)
        m_backup = std::make_unique<Backup>(fileName());
    m_read = replaceKeeping(content, look, whole);
    // Another state is in place: a later transfer reads it afresh.
    m_format = nullptr;
    m_state.reset();
    m_checked = false;
    m_changed = false;
    return true;
}
