// SPDX-License-Identifier: GPL-3.0-or-later
// Load and Save of a compressed save state in the editor window, beside the floor
// of the same work done bare: read the file and inflate it; then inflate, deflate,
// write a new file with its data on disk, rename it over the old one and put the
// rename on disk. The state is the compressed fixture that fceux made of the test
// cartridge.
#include "BenchSupport.h"
#include "SMB3.h"
#include "SpinEdit.h"
#include "StateBytes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

QString fixture(const char *name)
{
    const QString path = QDir(Bench::folder->path()).filePath(QFileInfo(QString::fromLatin1(name)).fileName());
    if (!QFile::exists(path)
        && !QFile::copy(QStringLiteral(QUILLBORNE_FIXTURES "/") + QString::fromLatin1(name), path))
        qFatal("no fixture %s", name);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString compressedFceux()
{
    return fixture("fceux/status-compressed.fc0");
}

void LoadCompressedFceux(benchmark::State &state)
{
    const QString path = compressedFceux();
    TfrmSMB3 form;
    form.OpenSaveState(path);
    for (auto _ : state)
        form.LoadState(path);
}
BENCHMARK(LoadCompressedFceux);

// Each Save has a field to write, as when the user has changed one.
void SaveCompressedFceux(benchmark::State &state)
{
    const QString path = compressedFceux();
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
BENCHMARK(SaveCompressedFceux);

// A Load's floor reads the file as a pass does, with its checks and locks, and
// bare, as a plain read() of it; a Save's reads it as its check does.
QByteArray readChecked(const QByteArray &path)
{
    return Bench::readChecked(path);
}

QByteArray inflated(const QByteArray &file)
{
    uLongf size = qFromLittleEndian<quint32>(file.constData() + 4);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(file.constData() + 16),
               uLong(file.size() - 16));
    return out;
}

void FloorLoadCompressed(benchmark::State &state, bool checked)
{
    const auto read = checked ? readChecked : Bench::readAll;
    const QByteArray path = QFile::encodeName(compressedFceux());
    for (auto _ : state)
        benchmark::DoNotOptimize(inflated(read(path)));
}
BENCHMARK_CAPTURE(FloorLoadCompressed, checked, true);
BENCHMARK_CAPTURE(FloorLoadCompressed, bare, false);

void FloorSaveCompressed(benchmark::State &state)
{
    // Into a state of its own, read from the fixture each time: the Loads,
    // interleaved with it, read the fixture as it was.
    const QByteArray path = QFile::encodeName(compressedFceux());
    const QByteArray copy = path + ".floor";
    QFile::copy(QFile::decodeName(path), QFile::decodeName(copy));
    for (auto _ : state) {
        const QByteArray file = Bench::readChecked(path, true);
        QByteArray payload = inflated(file);
        payload[100] = char(payload[100] ^ 1);
        const QByteArray stream = StateBytes::zlibStream(payload, Z_DEFAULT_COMPRESSION);
        Bench::replace(copy, file.left(12) + StateBytes::u32(quint32(stream.size())) + stream);
    }
}
BENCHMARK(FloorSaveCompressed);

} // namespace

QUILLBORNE_BENCH_MAIN()
