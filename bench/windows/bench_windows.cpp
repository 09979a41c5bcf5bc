// SPDX-License-Identifier: GPL-3.0-or-later
// The Load and Save passes of the Windows build on a 16 KiB save state, beside the
// floor of the same byte transfers as bare Win32 calls (floor.c), in one run, which
// scripts/bench-windows.sh makes under Wine. Google Benchmark has no Windows build
// here, so each figure is the median of nine rounds of 200 ms.
#include "SMB3.h"
#include "StatusFields.h"
#include "floor.h"
#include "formats/SaveFormats.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Where NESten keeps the fields, in the order of the field map.
std::vector<long long> offsets()
{
    std::vector<long long> o;
    for (const Status::Field &field : Status::fields())
        o.push_back(NestenStates().fixedLayout()->offsetOf(field));
    return o;
}

// Microseconds per run: the median of nine rounds.
double timed(const std::function<void()> &run)
{
    std::vector<double> rounds;
    for (int round = 0; round < 9; ++round) {
        QElapsedTimer timer;
        timer.start();
        long long runs = 0;
        do {
            run();
            ++runs;
        } while (timer.nsecsElapsed() < 200000000);
        rounds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0 / static_cast<double>(runs));
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("bench.ss0"));
    const std::vector<long long> at = offsets();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        QByteArray bytes(16 * 1024, '\0');
        for (const long long offset : at)
            bytes[offset] = 1;
        file.write(bytes);
    }
    const QString native = QDir::toNativeSeparators(path);
    const auto *wide = reinterpret_cast<const wchar_t *>(native.utf16());
    const int count = static_cast<int>(at.size());
    const auto floorPass = [&](int write) {
        if (floor_transfers(wide, at.data(), count, write) != count)
            qFatal("the floor could not move its bytes in %s", qPrintable(native));
    };

    TfrmSMB3 form;
    form.OpenSaveState(path); // watched, as in the program
    const double load = timed([&] { form.LoadState(path); });
    const double floorLoad = timed([&] { floorPass(0); });
    const double save = timed([&] { form.SaveState(path); });
    // What a Save moves: 34 writes, then 34 reads.
    const double floorSave = timed([&] {
        floorPass(1);
        floorPass(0);
    });
    std::printf("%-10s %12s %12s %7s\n", "pass", "time (us)", "floor (us)", "ratio");
    std::printf("%-10s %12.1f %12.1f %7.2f\n", "Load", load, floorLoad, load / floorLoad);
    std::printf("%-10s %12.1f %12.1f %7.2f\n", "Save", save, floorSave, save / floorSave);
    return 0;
}
