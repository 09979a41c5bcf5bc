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
#include <stdio.h> // renameat2
#include <sys/stat.h>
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

// As a Save puts a new state in place: a new file with no name yet, its data on
// disk, named beside path and swapped for it; the file swapped out looked at and
// given a second name among the copies, the oldest of which goes; the copies'
// folder, then path's, on disk.
inline void replace(const QByteArray &path, const QByteArray &content)
{
    static int kept = 0;
    const QByteArray dir = QFile::encodeName(folder->path());
    const QByteArray copies = dir + "/copies";
    ::mkdir(copies.constData(), 0700);
    const int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(::write(fd, content.constData(), size_t(content.size())));
    ::fsync(fd);
    const QByteArray temporary = path + ".new";
    const QByteArray entry = "/proc/self/fd/" + QByteArray::number(fd);
    ::linkat(AT_FDCWD, entry.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW);
    struct stat st;
    ::stat(path.constData(), &st); // the last look
    ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE);
    ::lstat(temporary.constData(), &st); // the file swapped out
    ::link(temporary.constData(), (copies + '/' + QByteArray::number(++kept)).constData());
    ::unlink((copies + '/' + QByteArray::number(kept - 20)).constData());
    const int copiesFd = ::open(copies.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(copiesFd);
    ::close(copiesFd);
    ::unlink(temporary.constData());
    ::close(fd);
    const int folderFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        /* The copies Saves keep, beside the states rather than the user's. */ \
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state")))); \
        benchmark::Initialize(&argc, argv);                                    \
        benchmark::RunSpecifiedBenchmarks();                                   \
        benchmark::Shutdown();                                                 \
        return 0;                                                              \
    }
