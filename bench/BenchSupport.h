// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmark programs share: a temporary folder for their save states,
// the bare calls their floors are made of, and their main(). A floor does what the
// program must: a compressed state's is read with the checks and locks every pass
// makes, and put in place with the steps a Save takes to make it last. The states' pieces
// (sizes, chunks, zlib streams) are the tests' own, from tests/StateBytes.h.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <stdio.h> // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// As a pass reads a state whole, with every check the design makes there: the
// name found with O_PATH and looked at, that very file reopened through
// /proc/self/fd, both kinds of lock, the pass's own lock on a handle of its own
// (with the look at the file system that tells NFS), the length, one read of it
// all, the three closes. check reads as a Save's check does: for writing too,
// under the writer's locks, with the length taken once they are held.
inline QByteArray readChecked(const QByteArray &path, bool check = false)
{
    static const int entries = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    constexpr off_t passByte = std::numeric_limits<off_t>::max() - 1;
    const int found = ::open(path.constData(), O_PATH | O_CLOEXEC);
    struct stat st;
    ::fstat(found, &st);
    char entry[16];
    std::snprintf(entry, sizeof entry, "%d", found);
    const int access = (check ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    const int fd = ::openat(entries, entry, access);
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct flock whole = {};
    whole.l_type = check ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    whole.l_len = passByte;
    ::fcntl(fd, F_OFD_SETLK, &whole);
    if (check)
        ::fstat(fd, &st);
    const int pass = ::openat(entries, entry, access);
    struct statfs fs;
    ::fstatfs(pass, &fs);
    struct flock byte = {};
    byte.l_type = check ? F_WRLCK : F_RDLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = passByte;
    byte.l_len = 1;
    ::fcntl(pass, F_OFD_SETLK, &byte);
    ::fstat(fd, &st);
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    bytes.truncate(n);
    ::close(fd);
    ::close(pass);
    ::close(found);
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
