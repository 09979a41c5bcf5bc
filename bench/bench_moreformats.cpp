// SPDX-License-Identifier: GPL-3.0-or-later
// Load and Save of the compressed Mednafen, RetroArch, Nestopia and Mesen 2 states in the
// editor window, each beside the floor of the same work done bare: read the file
// and inflate it; then inflate, deflate as the emulator does, write a new file with
// its data on disk, rename it over the old one and put the rename on disk. The
// Mednafen and RetroArch states are the fixtures the emulators made of the test
// cartridge; the Nestopia one is RetroArch's Nestopia data with both memories
// compressed, as standalone Nestopia keeps them. The Mesen 2 state is the fixture
// its core made.
#include "BenchSupport.h"
#include "SMB3.h"
#include "SpinEdit.h"
#include "StateBytes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

QByteArray fixtureBytes(const char *name)
{
    QFile f(QStringLiteral(QUILLBORNE_FIXTURES "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", name);
    return f.readAll();
}

QString stateFile(const char *name, const QByteArray &bytes)
{
    const QString path = QDir(Bench::folder->path()).filePath(QString::fromLatin1(name));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

using StateBytes::chunk;
using StateBytes::u32;

QString mednafenGzip()
{
    return stateFile("status.mc0", fixtureBytes("mednafen/status.mc0"));
}

QString retroArchRzip()
{
    return stateFile("status.state", fixtureBytes("retroarch/status.state"));
}

// Offsets as in the plain RetroArch fixture's Nestopia data (tests/MoreStates.h).
QString nestopiaCompressed()
{
    const QByteArray data = fixtureBytes("retroarch/status-plain.state").mid(16, 13301);
    const QByteArray ram = chunk("RAM", '\x01' + StateBytes::zlibStream(data.mid(56, 0x800), 9));
    const QByteArray workRam = chunk("WRM", '\x01' + StateBytes::zlibStream(data.mid(4887, 0x2000), 9));
    const QByteArray cpu = chunk("CPU", data.mid(32, 15) + ram + data.mid(2104, 29));
    const QByteArray image = chunk("IMG", chunk("MPR", workRam + data.mid(13079, 194)));
    return stateFile("status.nst", chunk(QByteArray("NST\x1a", 4), data.mid(8, 16) + cpu + data.mid(2133, 2729) + image
                                                                  + data.mid(13273, 28)));
}

QString mesen2()
{
    return stateFile("status.mss", fixtureBytes("mesen2/status.mss"));
}

void load(benchmark::State &state, const QString &path)
{
    TfrmSMB3 form;
    form.OpenSaveState(path);
    for (auto _ : state)
        form.LoadState(path);
}

// Each Save has a field to write, as when the user has changed one.
void save(benchmark::State &state, const QString &path)
{
    TfrmSMB3 form;
    form.OpenSaveState(path);
    auto *lives = form.findChild<TSpinEdit *>(QStringLiteral("txtLives"));
    int value = 0;
    for (auto _ : state) {
        lives->SetValue(value = value == 3 ? 4 : 3);
        Q_EMIT lives->Edited();
        form.SaveState(path);
    }
}

void LoadMednafenGzip(benchmark::State &state) { load(state, mednafenGzip()); }
void SaveMednafenGzip(benchmark::State &state) { save(state, mednafenGzip()); }
void LoadRetroArchRzip(benchmark::State &state) { load(state, retroArchRzip()); }
void SaveRetroArchRzip(benchmark::State &state) { save(state, retroArchRzip()); }
void LoadNestopiaCompressed(benchmark::State &state) { load(state, nestopiaCompressed()); }
void SaveNestopiaCompressed(benchmark::State &state) { save(state, nestopiaCompressed()); }
void LoadMesen2(benchmark::State &state) { load(state, mesen2()); }
void SaveMesen2(benchmark::State &state) { save(state, mesen2()); }
BENCHMARK(LoadMednafenGzip);
BENCHMARK(SaveMednafenGzip);
BENCHMARK(LoadRetroArchRzip);
BENCHMARK(SaveRetroArchRzip);
BENCHMARK(LoadNestopiaCompressed);
BENCHMARK(SaveNestopiaCompressed);
BENCHMARK(LoadMesen2);
BENCHMARK(SaveMesen2);

// The floors, as bare system calls and zlib calls. A Load's reads the file as a
// pass does, with its checks and locks, and bare, as a plain read() of it; a
// Save's reads it as its check does.

QByteArray readChecked(const QByteArray &path)
{
    return Bench::readChecked(path);
}

QByteArray inflateTo(const char *data, qsizetype length, qsizetype size, int windowBits)
{
    QByteArray out(size, Qt::Uninitialized);
    z_stream z = {};
    inflateInit2(&z, windowBits);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(length);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return out;
}

QByteArray gunzip(const QByteArray &file)
{
    const qsizetype size = qFromLittleEndian<quint32>(file.constData() + file.size() - 4);
    return inflateTo(file.constData(), file.size(), size, 31);
}

QByteArray gzip(const QByteArray &data)
{
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The one chunk of an RZIP file.
QByteArray unrzip(const QByteArray &file)
{
    const qsizetype size = qsizetype(qFromLittleEndian<quint64>(file.constData() + 12));
    return inflateTo(file.constData() + 24, qFromLittleEndian<quint32>(file.constData() + 20), size, 15);
}

QByteArray rzip(const QByteArray &header, const QByteArray &data)
{
    const QByteArray stream = StateBytes::zlibStream(data, 6);
    return header.left(20) + u32(quint32(stream.size())) + stream;
}

void FloorLoadMednafenGzip(benchmark::State &state, bool checked)
{
    const auto read = checked ? readChecked : Bench::readAll;
    const QByteArray path = QFile::encodeName(mednafenGzip());
    for (auto _ : state)
        benchmark::DoNotOptimize(gunzip(read(path)));
}
BENCHMARK_CAPTURE(FloorLoadMednafenGzip, checked, true);
BENCHMARK_CAPTURE(FloorLoadMednafenGzip, bare, false);

void FloorSaveMednafenGzip(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(mednafenGzip());
    for (auto _ : state) {
        QByteArray data = gunzip(Bench::readChecked(path, true));
        data[386 + 0x736] = char(data[386 + 0x736] ^ 1);
        Bench::replace(path, gzip(data));
    }
}
BENCHMARK(FloorSaveMednafenGzip);

void FloorLoadRetroArchRzip(benchmark::State &state, bool checked)
{
    const auto read = checked ? readChecked : Bench::readAll;
    const QByteArray path = QFile::encodeName(retroArchRzip());
    for (auto _ : state)
        benchmark::DoNotOptimize(unrzip(read(path)));
}
BENCHMARK_CAPTURE(FloorLoadRetroArchRzip, checked, true);
BENCHMARK_CAPTURE(FloorLoadRetroArchRzip, bare, false);

void FloorSaveRetroArchRzip(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(retroArchRzip());
    for (auto _ : state) {
        const QByteArray file = Bench::readChecked(path, true);
        QByteArray data = unrzip(file);
        data[72 + 0x736] = char(data[72 + 0x736] ^ 1);
        Bench::replace(path, rzip(file, data));
    }
}
BENCHMARK(FloorSaveRetroArchRzip);

// The two memory chunks' streams, at the places nestopiaCompressed() puts them.
struct NestopiaStreams
{
    qsizetype ram;
    qsizetype ramLength;
    qsizetype workRam;
    qsizetype workRamLength;
};

NestopiaStreams streamsOf(const QByteArray &file)
{
    const qsizetype ramLength = qFromLittleEndian<quint32>(file.constData() + 51) - 1;
    const qsizetype workRam = 4887 - 2049 + 1 + ramLength; // shifted by the RAM chunk's length
    const qsizetype workRamLength = qFromLittleEndian<quint32>(file.constData() + workRam - 5) - 1;
    return {56, ramLength, workRam, workRamLength};
}

void FloorLoadNestopiaCompressed(benchmark::State &state, bool checked)
{
    const auto read = checked ? readChecked : Bench::readAll;
    const QByteArray path = QFile::encodeName(nestopiaCompressed());
    for (auto _ : state) {
        const QByteArray file = read(path);
        const NestopiaStreams s = streamsOf(file);
        benchmark::DoNotOptimize(inflateTo(file.constData() + s.ram, s.ramLength, 0x800, 15));
        benchmark::DoNotOptimize(inflateTo(file.constData() + s.workRam, s.workRamLength, 0x2000, 15));
    }
}
BENCHMARK_CAPTURE(FloorLoadNestopiaCompressed, checked, true);
BENCHMARK_CAPTURE(FloorLoadNestopiaCompressed, bare, false);

void FloorSaveNestopiaCompressed(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(nestopiaCompressed());
    const QByteArray copy = path + ".copy";
    QFile::copy(QFile::decodeName(path), QFile::decodeName(copy));
    for (auto _ : state) {
        const QByteArray file = Bench::readChecked(path, true);
        const NestopiaStreams s = streamsOf(file);
        QByteArray ram = inflateTo(file.constData() + s.ram, s.ramLength, 0x800, 15);
        const QByteArray workRam = inflateTo(file.constData() + s.workRam, s.workRamLength, 0x2000, 15);
        ram[0x736] = char(ram[0x736] ^ 1);
        const QByteArray ramStream = StateBytes::zlibStream(ram, 9);
        const QByteArray workRamStream = StateBytes::zlibStream(workRam, 9);
        // Into a copy, read from the same file each time: the floor leaves the
        // lengths to the streams as they were.
        Bench::replace(copy, file.left(s.ram) + ramStream + file.mid(s.ram + s.ramLength, s.workRam - s.ram - s.ramLength)
                          + workRamStream + file.mid(s.workRam + s.workRamLength));
    }
}
BENCHMARK(FloorSaveNestopiaCompressed);

// The data's sizes and stream, at their places in the Mesen 2 fixture
// (tests/MoreStates.h): its header runs to the compression flag at 191.
constexpr qsizetype Mesen2Flag = 191;

QByteArray mesen2Data(const QByteArray &file)
{
    const qsizetype size = qFromLittleEndian<quint32>(file.constData() + Mesen2Flag + 1);
    return inflateTo(file.constData() + Mesen2Flag + 9, file.size() - Mesen2Flag - 9, size, 15);
}

void FloorLoadMesen2(benchmark::State &state, bool checked)
{
    const auto read = checked ? readChecked : Bench::readAll;
    const QByteArray path = QFile::encodeName(mesen2());
    for (auto _ : state)
        benchmark::DoNotOptimize(mesen2Data(read(path)));
}
BENCHMARK_CAPTURE(FloorLoadMesen2, checked, true);
BENCHMARK_CAPTURE(FloorLoadMesen2, bare, false);

void FloorSaveMesen2(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(mesen2());
    for (auto _ : state) {
        const QByteArray file = Bench::readChecked(path, true);
        QByteArray data = mesen2Data(file);
        data[2403 + 0x736] = char(data[2403 + 0x736] ^ 1);
        const QByteArray stream = StateBytes::zlibStream(data, 1);
        Bench::replace(path, file.left(Mesen2Flag + 1) + u32(quint32(data.size())) + u32(quint32(stream.size())) + stream);
    }
}
BENCHMARK(FloorSaveMesen2);

} // namespace

QUILLBORNE_BENCH_MAIN()
