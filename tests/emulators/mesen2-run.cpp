// SPDX-License-Identifier: GPL-3.0-or-later
// mesen2-run CORE HOME ROM OUT [IN]
// Drives Mesen 2's emulation core (libMesenCore.so, loaded at run time) with no
// display, sound or input: starts the cartridge ROM, lets it run, loads the
// state IN if given and lets it run again, then saves a state to OUT. It also
// writes OUT.memory: the console's 2 KiB RAM followed by the cartridge's 8 KiB
// work RAM as the running core holds them, read through its debugger interface,
// so that a load is judged by the emulator's own memory. HOME must be an empty
// folder private to the run.
//
// Mesen 2 refuses a state quietly, keeping the memory the cartridge made: the
// caller judges by values that only the state can have put there.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The core's C interface, as its InteropDLL declares it.
using InitDllFn = void (*)();
using InitializeEmuFn = void (*)(const char *, void *, void *, bool, bool, bool, bool);
using LoadRomFn = bool (*)(char *, char *);
using StateFileFn = void (*)(char *);
using IsRunningFn = bool (*)();
using GetMesenVersionFn = uint32_t (*)();
using GetMemorySizeFn = uint32_t (*)(int);
using GetMemoryStateFn = void (*)(int, uint8_t *);
using ReleaseFn = void (*)();

// MemoryType in Core/Shared/MemoryType.h.
constexpr int NesInternalRam = 46;
constexpr int NesWorkRam = 47;
constexpr uint32_t ConsoleRamSize = 0x800;
constexpr uint32_t WorkRamSize = 0x2000;

int fail(const std::string &why)
{
    std::fprintf(stderr, "mesen2-run: %s\n", why.c_str());
    return 1;
}

template<typename T>
T symbol(void *core, const char *name)
{
    return reinterpret_cast<T>(dlsym(core, name));
}

void wait(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::vector<char> writable(const std::string &text)
{
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

bool exists(const std::string &path)
{
    return std::ifstream(path, std::ios::binary).good();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5 && argc != 6)
        return fail("usage: mesen2-run CORE HOME ROM OUT [IN]");
    const std::string home = argv[2];
    const std::string out = argv[4];
    void *core = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!core)
        return fail(std::string("cannot load the core: ") + dlerror());
    const auto initDll = symbol<InitDllFn>(core, "InitDll");
    const auto initializeEmu = symbol<InitializeEmuFn>(core, "InitializeEmu");
    const auto loadRom = symbol<LoadRomFn>(core, "LoadRom");
    const auto loadStateFile = symbol<StateFileFn>(core, "LoadStateFile");
    const auto saveStateFile = symbol<StateFileFn>(core, "SaveStateFile");
    const auto isRunning = symbol<IsRunningFn>(core, "IsRunning");
    const auto version = symbol<GetMesenVersionFn>(core, "GetMesenVersion");
    const auto memorySize = symbol<GetMemorySizeFn>(core, "GetMemorySize");
    const auto memoryState = symbol<GetMemoryStateFn>(core, "GetMemoryState");
    const auto release = symbol<ReleaseFn>(core, "Release");
    if (!initDll || !initializeEmu || !loadRom || !loadStateFile || !saveStateFile || !isRunning || !version
        || !memorySize || !memoryState || !release)
        return fail("the core lacks a function of Mesen 2's interface");

    initDll();
    initializeEmu(home.c_str(), nullptr, nullptr, true, true, true, true);
    std::vector<char> rom = writable(argv[3]);
    if (!loadRom(rom.data(), nullptr))
        return fail(std::string("the core cannot start the cartridge ") + argv[3]);
    for (int i = 0; i < 100 && !isRunning(); ++i)
        wait(20);
    if (!isRunning())
        return fail("the cartridge does not run");
    // The cartridge writes its values in its first frames; a busy machine can be slow.
    wait(600);
    if (argc == 6) {
        if (!exists(argv[5]))
            return fail(std::string("cannot read the state ") + argv[5]);
        std::vector<char> in = writable(argv[5]);
        loadStateFile(in.data());
        wait(300);
    }
    std::vector<char> target = writable(out);
    saveStateFile(target.data());
    if (!exists(out))
        return fail("the core saved no state to " + out);

    if (memorySize(NesInternalRam) != ConsoleRamSize || memorySize(NesWorkRam) != WorkRamSize)
        return fail("the core does not show the console's RAM and the cartridge's work RAM");
    std::vector<uint8_t> memory(ConsoleRamSize + WorkRamSize);
    memoryState(NesInternalRam, memory.data());
    memoryState(NesWorkRam, memory.data() + ConsoleRamSize);
    std::ofstream dump(out + ".memory", std::ios::binary | std::ios::trunc);
    dump.write(reinterpret_cast<const char *>(memory.data()), static_cast<std::streamsize>(memory.size()));
    if (!dump.flush())
        return fail("cannot write " + out + ".memory");
    const uint32_t v = version();
    std::fprintf(stderr, "mesen2-run: Mesen %u.%u.%u\n", v >> 16, (v >> 8) & 0xFF, v & 0xFF);
    release();
    return 0;
}
