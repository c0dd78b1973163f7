// Firmware upgrade from the card: the check (find, rename, read and verify
// the whole file) and the write of every image (copy tool or boot request,
// each target read back and compared) of a firmware file of N MiB (default
// 64) in a sandbox, beside `cp` of the same images to the same targets in the
// same run. Prints the elapsed times of each round, their ratio (target: at
// most 3x) and the peak resident memory of the process doing the upgrade
// (target: at most the file size plus 32 MiB) and of its copy tool.
//   fwup_bench [MiB] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app_fwup.h"
#include "bench_timing.h"
#include "driver_manager.h"
#include "firmware_file.h"
#include "sandbox.h"

namespace {

using bbbench::Millis;

using Clock = std::chrono::steady_clock;

const char kName[] = "/mnt/mmc/K47-R9M_1CH_firmware_v1.05.dat";

struct Target {
    int entry;
    const char* unitPath;
    size_t size;  // 0: the rest of the file
};

// The images and where each ends up.
const Target kTargets[] = {
    {FW_ENTRY_LOGO, "/dev/nanda", 256 << 10},      {FW_ENTRY_UBOOT, "/sim/nand/uboot", 512 << 10},
    {FW_ENTRY_BOOT, "/dev/nandc", 4 << 20},        {FW_ENTRY_ROOTFS, "/dev/nandd", 0},
    {FW_ENTRY_BOOT0, "/sim/nand/boot0", 64 << 10}, {FW_ENTRY_ENV, "/dev/nandb", 128 << 10},
};

// Runs fn in a child (so that its memory is its own) and returns what it
// wrote into the pipe.
template <typename Fn>
std::string InChild(Fn fn)
{
    int p[2];
    if (pipe(p) != 0) return std::string();
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        const std::string out = fn();
        (void)!write(p[1], out.data(), out.size());
        _exit(0);
    }
    close(p[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// Lays the file out on the card and each image beside it (for cp).
bool MakeFiles(bbtest::Sandbox& box, size_t total)
{
    const std::string ok = InChild([&] {
        std::string images[FW_ENTRY_COUNT];
        size_t rest = total - sizeof(FirmwareHeader) - sizeof(FirmwareTrailer);
        for (const Target& t : kTargets) rest -= t.size;
        for (const Target& t : kTargets) {
            std::string& im = images[t.entry];
            im.resize(t.size ? t.size : rest);
            for (size_t i = 0; i < im.size(); ++i) im[i] = char((i * 131 + size_t(t.entry) * 7 + (i >> 12)) & 0xFF);
            box.write("/tmp/image." + std::to_string(t.entry), im);
        }
        box.write(kName, FirmwareFileBuild("K47-R9M_1CH", "v1.05", images));
        return std::string("ok");
    });
    return ok == "ok";
}

// cp of every image to its target; with `durable`, each target's data is
// flushed after it (sync -d), as the upgrade flushes each target before it
// reads it back.
double CopyRound(bbtest::Sandbox& box, bool durable)
{
    const auto t0 = Clock::now();
    for (const Target& t : kTargets) {
        const std::string src = box.path("/tmp/image." + std::to_string(t.entry));
        std::string cmd = "cp '" + src + "' '" + box.path(t.unitPath) + "'";
        if (durable) cmd += " && sync -d '" + box.path(t.unitPath) + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cp failed: %s\n", cmd.c_str());
    }
    return Millis(Clock::now() - t0);
}

struct UpgradeRound {
    double ms = -1;
    long peakKiB = -1;
    long toolKiB = -1;
    bool ok = false;
};

UpgradeRound Upgrade(bbtest::Sandbox& box)
{
    // The check renames the file; each round starts from the name it has on a card.
    std::rename(box.path("/mnt/mmc/firmware.bin").c_str(), box.path(kName).c_str());
    for (const Target& t : kTargets) box.write(t.unitPath, "");
    const std::string out = InChild([] {
        const auto t0 = Clock::now();
        const char* failed = nullptr;
        const bool ok = FWUpgradeFileCheck() == 1 && FWUpgradeWriteImages(&failed) == 1;
        const double ms = Millis(Clock::now() - t0);
        struct rusage ru;
        getrusage(RUSAGE_CHILDREN, &ru);
        char line[128];
        std::snprintf(line, sizeof line, "%d %.3f %ld %ld", ok ? 1 : 0, ms, bbbench::PeakRssKiB(), long(ru.ru_maxrss));
        return std::string(line);
    });
    UpgradeRound r;
    int ok = 0;
    if (std::sscanf(out.c_str(), "%d %lf %ld %ld", &ok, &r.ms, &r.peakKiB, &r.toolKiB) == 4) r.ok = ok == 1;
    // Every target holds its image.
    for (const Target& t : kTargets)
        r.ok = r.ok && box.read(t.unitPath) == box.read("/tmp/image." + std::to_string(t.entry));
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t mib = argc > 1 ? size_t(std::max(1, std::atoi(argv[1]))) : 64;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const size_t total = mib << 20;
    bbtest::Sandbox box;
    setenv("BB_DEBUG_FWUP", "-1", 1);  // errors only
    FWUpgradeLogInit();
    if (!MakeFiles(box, total)) {
        std::fprintf(stderr, "fwup_bench: cannot lay out the firmware file\n");
        return 1;
    }
    std::printf("firmware file %zu MiB, 6 images, %d rounds\n", mib, rounds);
    std::vector<double> ratios, durableRatios;
    long peak = 0, tool = 0;
    bool allOk = true;
    for (int k = 0; k < rounds; ++k) {
        const double cp = CopyRound(box, false);
        const double cpSync = CopyRound(box, true);
        const UpgradeRound up = Upgrade(box);
        allOk = allOk && up.ok;
        peak = std::max(peak, up.peakKiB);
        tool = std::max(tool, up.toolKiB);
        ratios.push_back(up.ms / cp);
        durableRatios.push_back(up.ms / cpSync);
        std::printf("round %d: check+write %.1f ms, cp %.1f ms (ratio %.2f), cp+sync %.1f ms (ratio %.2f)%s\n", k + 1,
                    up.ms, cp, up.ms / cp, cpSync, up.ms / cpSync, up.ok ? "" : " (FAILED: a target differs)");
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(durableRatios.begin(), durableRatios.end());
    std::printf("median ratio to cp %.2f (target <= 3.00), to cp with sync %.2f\n", ratios[ratios.size() / 2],
                durableRatios[durableRatios.size() / 2]);
    std::printf("peak RSS of the upgrade: %.1f MiB (target <= %zu MiB); copy tool: %.1f MiB\n", peak / 1024.0, mib + 32,
                tool / 1024.0);
    return allOk ? 0 : 1;
}
