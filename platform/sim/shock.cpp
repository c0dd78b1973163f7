// bbsim shock: jolts the simulated G-sensor chip on bus 3.
//
// A spread test over the last second of samples sees nothing in a value that
// is merely held, so a shock is a vibration: the chip's sample registers
// swing between rest + g/2 and rest - g/2 (g peak to peak, clamped to the
// chip's +-2 g range) every 7 ms for the hold time, then get their rest
// values back. 7 ms never locks onto the driver's 10 ms sampling, so every
// second of samples holds both extremes. Each write takes the bus lock, as a
// transfer does, so a read never sees half a sample.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "bbsim.h"
#include "sim_sleep.h"

namespace {

const char kBus[] = "/dev/i2c-3";

enum Packing { kPackLeft14, kPackBma, kPackMc, kPackAdxl };

// The chips in the order the G-sensor driver looks for them.
struct SimChip {
    const char* name;
    int address;
    int idReg;
    int idValue;
    int sampleReg;
    Packing packing;
};
const SimChip kChips[] = {
    {"DA280S", 0x27, 0x01, 0x13, 0x02, kPackLeft14}, {"BMA253", 0x18, 0x00, 0xFA, 0x02, kPackBma},
    {"MC3416P", 0x4C, 0x18, 0xA0, 0x0D, kPackMc},    {"DA280", 0x26, 0x01, 0x13, 0x02, kPackLeft14},
    {"BMA250E", 0x18, 0x00, 0xF9, 0x02, kPackBma},   {"ADXL345", 0x53, 0x00, 0xE5, 0x32, kPackAdxl},
};

volatile sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

std::string ChipPath(int address)
{
    char name[16];
    std::snprintf(name, sizeof name, "/0x%02x", address);
    return bbsim::Path(std::string(kBus) + name);
}

bool ReadByte(const std::string& path, int reg, uint8_t* value)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = pread(fd, value, 1, reg);
    close(fd);
    return n == 1;
}

const SimChip* FindChip()
{
    for (const SimChip& c : kChips) {
        uint8_t id = 0;
        if (ReadByte(ChipPath(c.address), c.idReg, &id) && id == c.idValue) return &c;
    }
    return nullptr;
}

// One signed 10-bit axis from its two register bytes, and back.
int Decode(Packing p, uint8_t low, uint8_t high)
{
    unsigned u = 0;
    switch (p) {
        case kPackLeft14:
            u = ((unsigned(low) >> 2) | (unsigned(high) << 6)) >> 4;
            break;
        case kPackBma:
            u = (unsigned(low) >> 6) | (unsigned(high) << 2);
            break;
        case kPackMc:
            u = (unsigned(low) | (unsigned(high) << 8)) >> 6;
            break;
        case kPackAdxl:
            u = unsigned(low) | ((unsigned(high) << 8) & 0x300);
            break;
    }
    u &= 0x3FF;
    return (u & 0x200) ? int(u) - 1024 : int(u);
}

void Encode(Packing p, int value, uint8_t* low, uint8_t* high)
{
    unsigned u = unsigned(value) & 0x3FF;
    switch (p) {
        case kPackLeft14:
        case kPackBma:
            *low = uint8_t((u & 3) << 6);
            *high = uint8_t(u >> 2);
            break;
        case kPackMc: {
            uint16_t w = uint16_t(int16_t(value * 64));
            *low = uint8_t(w & 0xFF);
            *high = uint8_t(w >> 8);
            break;
        }
        case kPackAdxl: {
            uint16_t w = uint16_t(int16_t(value));
            *low = uint8_t(w & 0xFF);
            *high = uint8_t(w >> 8);
            break;
        }
    }
}

// Reads or writes the six sample bytes under the bus lock.
bool SampleIo(const SimChip& chip, uint8_t bytes[6], bool write)
{
    int bus = open(bbsim::Path(kBus).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (bus < 0) return false;
    flock(bus, LOCK_EX);
    bool ok = false;
    int fd = open(ChipPath(chip.address).c_str(), (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n = write ? pwrite(fd, bytes, 6, chip.sampleReg) : pread(fd, bytes, 6, chip.sampleReg);
        ok = n == 6;
        close(fd);
    }
    flock(bus, LOCK_UN);
    close(bus);
    return ok;
}

int Clamp10(int v)
{
    return std::max(-512, std::min(511, v));
}

}  // namespace

BBSIM_COMMAND(shock, "[g] [--hold S] [--axis x|y|z|all]",
              "shake the G-sensor chip: g peak to peak (default 2.5, up to 4) for S seconds (default 0.5)")
{
    double g = 2.5, hold = 0.5;
    std::string axis = "all";
    bool haveG = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--hold" && i + 1 < args.size()) {
            if (!bbsim::ParseNumber(args[++i], 0.01, 600.0, &hold)) return bbsim::Usage("shock");
        } else if (a == "--axis" && i + 1 < args.size()) {
            axis = args[++i];
            if (axis != "x" && axis != "y" && axis != "z" && axis != "all") return bbsim::Usage("shock");
        } else if (!haveG && bbsim::ParseNumber(a, 0.0, 4.0, &g)) {
            haveG = true;
        } else {
            return bbsim::Usage("shock");
        }
    }

    const SimChip* chip = FindChip();
    if (!chip) {
        std::fprintf(stderr, "bbsim: no G-sensor chip on %s\n", kBus);
        return 1;
    }
    uint8_t rest[6];
    if (!SampleIo(*chip, rest, false)) {
        std::fprintf(stderr, "bbsim: cannot read the %s sample registers\n", chip->name);
        return 1;
    }

    // The two extremes of the swing, per chip axis X, Y, Z.
    const int half = int(std::lround(g * 256.0 / 2.0));
    uint8_t high[6], low[6];
    std::memcpy(high, rest, 6);
    std::memcpy(low, rest, 6);
    for (int a = 0; a < 3; ++a) {
        if (axis != "all" && axis[0] - 'x' != a) continue;
        int v = Decode(chip->packing, rest[2 * a], rest[2 * a + 1]);
        Encode(chip->packing, Clamp10(v + half), &high[2 * a], &high[2 * a + 1]);
        Encode(chip->packing, Clamp10(v - half), &low[2 * a], &low[2 * a + 1]);
    }

    // A chip armed for the wake-up (the unit sleeps) raises its motion
    // interrupt at the jolt.
    const bool interrupt = SimGsensorWakeInterrupt();

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("shock: %.2f g on %s at 0x%02x for %.2f s%s\n", g, chip->name, chip->address, hold,
                interrupt ? ", motion interrupt" : "");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::microseconds(int64_t(hold * 1e6));
    long lastPhase = -1;
    bool ok = true;
    while (!g_stop && Clock::now() < end) {
        long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        long phase = (ms / 7) % 2;
        if (phase != lastPhase) {
            if (!SampleIo(*chip, phase ? low : high, true)) {
                ok = false;
                break;
            }
            lastPhase = phase;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!SampleIo(*chip, rest, true)) ok = false;
    if (!ok) {
        std::fprintf(stderr, "bbsim: cannot write the %s sample registers\n", chip->name);
        return 1;
    }
    return 0;
}

BBSIM_STATE(gsensor)
{
    const SimChip* chip = FindChip();
    if (!chip) {
        out << "gsensor: no chip on " << kBus << "\n";
        return;
    }
    uint8_t b[6];
    if (!SampleIo(*chip, b, false)) {
        out << "gsensor: " << chip->name << " (samples unreadable)\n";
        return;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "gsensor: %s at 0x%02x, chip X %+.2f Y %+.2f Z %+.2f g\n", chip->name, chip->address,
                  Decode(chip->packing, b[0], b[1]) / 256.0, Decode(chip->packing, b[2], b[3]) / 256.0,
                  Decode(chip->packing, b[4], b[5]) / 256.0);
    out << buf;
}
