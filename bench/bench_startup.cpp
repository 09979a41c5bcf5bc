// SPDX-License-Identifier: GPL-3.0-or-later
// Time to first frame: starts two programs in turn, each showing a window centred
// on the screen, and takes the time from the start of the process until the pixel
// at the screen's centre changes, i.e. until the first frame reaches the X server.
// It asks the server for that pixel every millisecond. At that moment it reads
// the processor time the process has used so far and its resident memory, then
// ends it. Processor time varies less than the time on the clock on a machine
// that others share.
//
//   bench_startup RUNS PROGRAM_A PROGRAM_B
//
// Prints each program's medians and the medians of the per-round ratios A / B.
// Needs an X server (DISPLAY) that shows nothing at the centre.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Screen
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    int16_t x = 0;
    int16_t y = 0;

    bool open()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        root = screen->root;
        x = static_cast<int16_t>(screen->width_in_pixels / 2);
        y = static_cast<int16_t>(screen->height_in_pixels / 2);
        return true;
    }

    // The centre pixel as the server holds it, or -1 when the server did not answer.
    long long centre() const
    {
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(connection, cookie, nullptr);
        if (!reply)
            return -1;
        long long pixel = 0;
        const uint8_t *data = xcb_get_image_data(reply);
        const int length = std::min(xcb_get_image_data_length(reply), 4);
        for (int i = 0; i < length; ++i)
            pixel |= static_cast<long long>(data[i]) << (8 * i);
        std::free(reply);
        return pixel;
    }
};

// Resident memory of a process, in KiB.
long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Processor time of all the process's threads so far, in milliseconds.
double cpuMs(pid_t pid)
{
    double ns = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *folder = opendir(tasks.c_str());
    if (!folder)
        return -1;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double running = 0;
        if (schedstat >> running)
            ns += running;
    }
    closedir(folder);
    return ns / 1e6;
}

struct Run
{
    double ms = 0;
    double cpu = 0;
    long kib = 0;
};

bool waitFor(const Screen &screen, long long pixel, bool equal, Clock::time_point until)
{
    while (Clock::now() < until) {
        if ((screen.centre() == pixel) == equal)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool measure(const Screen &screen, long long empty, const char *program, Run &run)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    const bool shown = waitFor(screen, empty, false, start + std::chrono::seconds(20));
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.kib = residentKiB(pid);
    run.cpu = cpuMs(pid);
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The next run starts on an empty screen again.
    return shown && waitFor(screen, empty, true, Clock::now() + std::chrono::seconds(5));
}

template<typename T>
double median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM_A PROGRAM_B\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char *programs[2] = {argv[2], argv[3]};
    Screen screen;
    if (!screen.open()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const long long empty = screen.centre();

    std::vector<double> ms[2], cpu[2], timeRatios, cpuRatios, memoryRatios;
    std::vector<long> kib[2];
    // A warm-up round fills the page cache for both.
    for (int round = -1; round < runs; ++round) {
        Run result[2];
        for (int p = 0; p < 2; ++p) {
            // Alternate which goes first, so that neither always follows the other.
            const int which = (round & 1) ? 1 - p : p;
            if (!measure(screen, empty, programs[which], result[which])) {
                std::fprintf(stderr, "%s showed no window at the centre of the screen\n", programs[which]);
                return 1;
            }
        }
        if (round < 0)
            continue;
        for (int p = 0; p < 2; ++p) {
            ms[p].push_back(result[p].ms);
            cpu[p].push_back(result[p].cpu);
            kib[p].push_back(result[p].kib);
        }
        timeRatios.push_back(result[0].ms / result[1].ms);
        cpuRatios.push_back(result[0].cpu / result[1].cpu);
        memoryRatios.push_back(double(result[0].kib) / double(result[1].kib));
    }

    std::printf("%d alternating runs, medians\n", runs);
    std::printf("%-40s %14s %14s %14s\n", "", "first frame", "processor", "resident");
    for (int p = 0; p < 2; ++p)
        std::printf("%-40s %11.1f ms %11.1f ms %10.0f KiB\n", programs[p], median(ms[p]), median(cpu[p]),
                    median(kib[p]));
    std::printf("%-40s %12.2f x %12.2f x %12.2f x\n", "A / B (median of the runs' ratios)", median(timeRatios),
                median(cpuRatios), median(memoryRatios));
    return 0;
}
