// The cost of the card logs and of the user-data sampler, in one sandbox.
//  1. A boot-log save (CLog::BootLogSave: the record window moved, the
//     header and record written into the image, the whole 48 KiB image
//     rewritten synchronously) beside a plain synchronous rewrite of the same
//     48 KiB into the same file, alternating. Target: the save at most 1.2x
//     the plain rewrite.
//  2. The sampler at rate 20 for 10 s with the real drivers on the simulated
//     board, each record sent to the recorder's queue as the supervisor does
//     (a reader drains it): the sampler thread's CPU time against the wall
//     time. Target: under 1 % of one core.
//   log_bench [ROUNDS [SECONDS]]   (default 200 rounds, 10 s)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "battery.h"
#include "bench_timing.h"
#include "file_write.h"
#include "gps.h"
#include "gsensor.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_driver.h"
#include "mic.h"
#include "sandbox.h"
#include "settings.h"
#include "system_msg.h"
#include "temp.h"
#include "trace.h"
#include "userdata.h"

namespace {

using bbbench::Millis;
using bbbench::Percentile;

using Clock = std::chrono::steady_clock;

// The rewrite without the driver: open synchronous, 48 KiB from offset 0, close.
bool PlainRewrite(const std::string& hostPath, const std::vector<uint8_t>& image)
{
    const int fd = open(hostPath.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = BBWriteAll(fd, image.data(), image.size());
    close(fd);
    return ok;
}

// The sampler thread's CPU time, taken by the callback on that thread.
std::atomic<long long> g_firstCpuNs{-1}, g_lastCpuNs{0};
std::atomic<long long> g_samples{0};

long long ThreadCpuNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// As the supervisor's callback: the record to the recorder's queue.
int SendSample(const void* data, int size)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_USERDATA_UPDATE, data, size);
    IPCMessageSend(&msg);
    const long long now = ThreadCpuNs();
    long long unset = -1;
    g_firstCpuNs.compare_exchange_strong(unset, now);
    g_lastCpuNs = now;
    ++g_samples;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    bbtest::Sandbox box;
    FILE* quiet = std::fopen("/dev/null", "w");
    BBLogSetStream(quiet);
    SettingResetForTest();
    SystemMessageInit(47234725, "log-bench");
    IPCMessageInit(0, "log-bench");

    // 1. Boot-log saves.
    box.write("/mnt/mmc/CONFIG/" BOOT_LOG_SWITCH_FILE, "");
    std::vector<double> plain, saves;
    {
        CLog log(DRIVER_ID_LOG, "Log Driver", nullptr, nullptr, false, nullptr);
        if (log.BootEnable(1, 0, nullptr, nullptr) != 1) {
            std::fprintf(stderr, "the boot log did not open\n");
            return 1;
        }
        const std::string hostPath = box.path("/mnt/mmc/CONFIG/" BOOT_LOG_FILE);
        std::vector<uint8_t> image(log.GetBootLogImage(), log.GetBootLogImage() + BOOT_LOG_SIZE);
        const char line[] = "[2026/01/01-00:00:00] DRIVE ON                  \r\n";
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            if (!PlainRewrite(hostPath, image)) {
                std::fprintf(stderr, "the plain rewrite failed\n");
                return 1;
            }
            plain.push_back(Millis(Clock::now() - t0));
            t0 = Clock::now();
            log.BootLogSave(line);
            saves.push_back(Millis(Clock::now() - t0));
            std::memcpy(image.data(), log.GetBootLogImage(), BOOT_LOG_SIZE);
        }
    }
    const double plainMedian = Percentile(plain, 0.5), saveMedian = Percentile(saves, 0.5);
    std::printf("log_bench: %d rounds, 48 KiB synchronous rewrite of boot.log in ms\n", rounds);
    std::printf("  plain open/write/close:  median %.3f, p90 %.3f\n", plainMedian, Percentile(plain, 0.9));
    std::printf("  CLog::BootLogSave:       median %.3f, p90 %.3f\n", saveMedian, Percentile(saves, 0.9));
    std::vector<double> paired;
    for (size_t i = 0; i < saves.size(); ++i) paired.push_back(saves[i] / std::max(plain[i], 1e-6));
    std::printf("  save / plain:            %.2fx of the medians, %.2fx round by round (target <= 1.2x)\n",
                saveMedian / std::max(plainMedian, 1e-6), Percentile(paired, 0.5));

    // 2. The sampler at rate 20.
    {
        CBattery battery(DRIVER_ID_BATTERY, "Battery Driver");
        battery.SetParkMode(0);
        battery.Enable();
        CTemp temp(DRIVER_ID_TEMP, "Temp Driver", nullptr);
        temp.Enable();
        CGsensor gsensor(DRIVER_ID_GSENSOR, "Gsensor Driver");
        gsensor.Enable();
        CGps gps(DRIVER_ID_GPS, "GPS Driver");
        CMic mic(DRIVER_ID_MIC, "Mic Driver");
        DriverRefs refs;
        refs.battery = &battery;
        refs.temp = &temp;
        refs.gsensor = &gsensor;
        refs.gps = &gps;
        refs.mic = &mic;

        std::atomic<bool> draining{true};
        std::thread drain([&] {
            IPC_MSG msg;
            while (draining.load()) IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_QUONTA, 100);
        });
        CUserData userData(DRIVER_ID_USERDATA, "UserData Driver", &refs);
        userData.SetCallback(SendSample);
        const UserDataInfo info{20, 0};
        userData.SetInfo(&info);
        const auto start = Clock::now();
        userData.Enable();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        userData.Disable();
        const double wallMs = Millis(Clock::now() - start);
        userData.Destroy();
        draining = false;
        drain.join();
        const double cpuMs = double(g_lastCpuNs.load() - std::max(0LL, g_firstCpuNs.load())) / 1e6;
        std::printf("log_bench: the sampler at rate 20 for %.1f s: %lld samples (%.1f a second)\n", wallMs / 1000.0,
                    g_samples.load(), double(g_samples.load()) * 1000.0 / wallMs);
        std::printf("  sampler thread CPU: %.2f ms, %.3f %% of one core (target < 1 %%)\n", cpuMs,
                    100.0 * cpuMs / wallMs);
    }
    IPCMessageRemove();
    SystemMessageRemove();
    BBLogSetStream(stdout);
    std::fclose(quiet);
    return 0;
}
