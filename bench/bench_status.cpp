// SPDX-License-Identifier: GPL-3.0-or-later
// How long the status passes take on a 16 KiB save state, beside three floors, all
// as bare system calls: the one any in-place editor pays (one open with 34
// positioned reads or writes), the one of a byte that opens, locks, moves and
// closes on its own, and the one of a byte moved with every check we make.
#include "BenchSupport.h"
#include "Functions.h"
#include "SMB3.h"
#include "StatusFields.h"
#include "formats/SaveFormats.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where NESten keeps the fields, in the order of the field map.
const std::vector<qint64> &offsets()
{
    static const std::vector<qint64> all = [] {
        std::vector<qint64> o;
        for (const Status::Field &field : Status::fields())
            o.push_back(NestenStates().fixedLayout()->offsetOf(field));
        return o;
    }();
    return all;
}

QString saveState()
{
    const QString path = QDir(Bench::folder->path()).filePath(QStringLiteral("bench.ss0"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        QByteArray bytes(16 * 1024, '\0');
        for (const qint64 offset : offsets())
            bytes[offset] = 1;
        file.write(bytes);
    }
    return path;
}

void ReadByte(benchmark::State &state)
{
    const QString path = saveState();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadByteAt(14068, path));
}
BENCHMARK(ReadByte);

void WriteByte(benchmark::State &state)
{
    const QString path = saveState();
    for (auto _ : state)
        WriteByteAt(14068, path, 1);
}
BENCHMARK(WriteByte);

void LoadPass(benchmark::State &state)
{
    const QString path = saveState();
    TfrmSMB3 form;
    form.OpenSaveState(path); // watched, as in the program
    for (auto _ : state)
        form.LoadState(path);
}
BENCHMARK(LoadPass);

// A whole Save: the check, 34 writes, then the reload into the controls.
void SavePass(benchmark::State &state)
{
    const QString path = saveState();
    TfrmSMB3 form;
    form.OpenSaveState(path);
    for (auto _ : state)
        form.SaveState(path);
}
BENCHMARK(SavePass);

void FloorOpenAnd34Reads(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(saveState());
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        unsigned char byte = 0;
        for (const qint64 offset : offsets())
            benchmark::DoNotOptimize(::pread(fd, &byte, 1, offset));
        ::close(fd);
    }
}
BENCHMARK(FloorOpenAnd34Reads);

void FloorOpenAnd34Writes(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(saveState());
    const unsigned char byte = 1;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY);
        for (const qint64 offset : offsets())
            benchmark::DoNotOptimize(::pwrite(fd, &byte, 1, offset));
        ::close(fd);
    }
}
BENCHMARK(FloorOpenAnd34Writes);

// 34 times: open, lock, one transfer, close.
void FloorDesign34Reads(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(saveState());
    for (auto _ : state) {
        for (const qint64 offset : offsets()) {
            const int fd = ::open(path.constData(), O_RDONLY);
            ::flock(fd, LOCK_EX | LOCK_NB);
            unsigned char byte = 0;
            benchmark::DoNotOptimize(::pread(fd, &byte, 1, offset));
            ::close(fd);
        }
    }
}
BENCHMARK(FloorDesign34Reads);

void FloorDesign34Writes(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(saveState());
    const unsigned char byte = 1;
    for (auto _ : state) {
        for (const qint64 offset : offsets()) {
            const int fd = ::open(path.constData(), O_WRONLY);
            ::flock(fd, LOCK_EX | LOCK_NB);
            benchmark::DoNotOptimize(::pwrite(fd, &byte, 1, offset));
            ::close(fd);
        }
    }
}
BENCHMARK(FloorDesign34Writes);

// One byte with every check: find the name with O_PATH, look at what it is,
// reopen that very file through /proc/self/fd, take both kinds of lock, (for a
// write, take the length), move the byte, close both handles.
void checkedTransfer(const QByteArray &path, int entries, qint64 offset, bool write)
{
    const int found = ::open(path.constData(), O_PATH | O_CLOEXEC);
    struct stat st;
    ::fstat(found, &st);
    char entry[16];
    std::snprintf(entry, sizeof entry, "%d", found);
    const int fd = ::openat(entries, entry, (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct flock whole = {};
    whole.l_type = write ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &whole);
    unsigned char byte = 1;
    if (write) {
        ::fstat(fd, &st);
        benchmark::DoNotOptimize(::pwrite(fd, &byte, 1, offset));
    } else {
        benchmark::DoNotOptimize(::pread(fd, &byte, 1, offset));
    }
    ::close(fd);
    ::close(found);
}

void FloorChecked34Reads(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(saveState());
    const int entries = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        for (const qint64 offset : offsets())
            checkedTransfer(path, entries, offset, false);
    }
    ::close(entries);
}
BENCHMARK(FloorChecked34Reads);

// What a Save moves: 34 writes, then 34 reads.
void FloorChecked68Transfers(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(saveState());
    const int entries = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        for (const bool write : {true, false}) {
            for (const qint64 offset : offsets())
                checkedTransfer(path, entries, offset, write);
        }
    }
    ::close(entries);
}
BENCHMARK(FloorChecked68Transfers);

} // namespace

QUILLBORNE_BENCH_MAIN()
