// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmark programs share: a temporary folder for their save states,
// the bare calls their floors are made of, and their main(). The states' pieces
// (sizes, chunks, zlib streams) are the tests' own, from tests/StateBytes.h.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace Bench {

// Where each run keeps its save states; made by QUILLBORNE_BENCH_MAIN.
inline QTemporaryDir *folder = nullptr;

inline QByteArray readAll(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    bytes.truncate(n);
    return bytes;
}

// A new file beside path, its data on disk, renamed over path, the rename on disk.
inline void replace(const QByteArray &path, const QByteArray &content)
{
    const QByteArray temporary = path + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(::write(fd, content.constData(), size_t(content.size())));
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.constData(), path.constData());
    const int folderFd = ::open(QFile::encodeName(folder->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folderFd);
    ::close(folderFd);
}

} // namespace Bench

// The window is never shown: no display needed.
#define QUILLBORNE_BENCH_MAIN()                                                \
    int main(int argc, char *argv[])                                           \
    {                                                                          \
        qputenv("QT_QPA_PLATFORM", "offscreen");                               \
        QApplication app(argc, argv);                                          \
        QTemporaryDir dir;                                                     \
        Bench::folder = &dir;                                                  \
        benchmark::Initialize(&argc, argv);                                    \
        benchmark::RunSpecifiedBenchmarks();                                   \
        benchmark::Shutdown();                                                 \
        return 0;                                                              \
    }
