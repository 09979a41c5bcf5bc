// How long the status passes take on a 16 KiB save state, beside two floors: the
// one any in-place editor pays (one open with 34 positioned reads or writes), and
// the one our design pays (every byte opens, locks, moves and closes on its own),
// both as bare system calls.
#include "Functions.h"
#include "SMB3.h"
#include "StatusFields.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QTemporaryDir *folder;

QString saveState()
{
    const QString path = QDir(folder->path()).filePath(QStringLiteral("bench.ss0"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        QByteArray bytes(16 * 1024, '\0');
        for (const Status::Field &field : Status::fields())
            bytes[field.offset] = 1;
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
    for (auto _ : state)
        form.LoadState(path);
}
BENCHMARK(LoadPass);

// A whole Save: 34 writes, then the reload into the controls.
void SavePass(benchmark::State &state)
{
    const QString path = saveState();
    TfrmSMB3 form;
    form.LoadState(path);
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
        for (const Status::Field &field : Status::fields())
            benchmark::DoNotOptimize(::pread(fd, &byte, 1, field.offset));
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
        for (const Status::Field &field : Status::fields())
            benchmark::DoNotOptimize(::pwrite(fd, &byte, 1, field.offset));
        ::close(fd);
    }
}
BENCHMARK(FloorOpenAnd34Writes);

// 34 times: open, lock, one transfer, close.
void FloorDesign34Reads(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(saveState());
    for (auto _ : state) {
        for (const Status::Field &field : Status::fields()) {
            const int fd = ::open(path.constData(), O_RDONLY);
            ::flock(fd, LOCK_EX | LOCK_NB);
            unsigned char byte = 0;
            benchmark::DoNotOptimize(::pread(fd, &byte, 1, field.offset));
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
        for (const Status::Field &field : Status::fields()) {
            const int fd = ::open(path.constData(), O_WRONLY);
            ::flock(fd, LOCK_EX | LOCK_NB);
            benchmark::DoNotOptimize(::pwrite(fd, &byte, 1, field.offset));
            ::close(fd);
        }
    }
}
BENCHMARK(FloorDesign34Writes);

} // namespace

int main(int argc, char *argv[])
{
    // The window is never shown: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
