// The periodic wake of a parked, sleeping unit that finds nothing to do:
// from "resume timer" to the next "suspend" in sim/power.log, over N timer
// wakes (default 5), with the supervisor's sleep wait and the real drivers on
// the simulated board (ignition off, healthy battery). The target is at most
// 5.5 s: the 5 s of supply samples and half a second for the rest.
//   sleep_bench [N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app_device.h"
#include "app_log.h"
#include "app_post.h"
#include "app_sleep.h"
#include "app_state.h"
#include "battery.h"
#include "driver_manager.h"
#include "ipc_service.h"
#include "sandbox.h"
#include "settings.h"
#include "system_msg.h"
#include "text_order.h"
#include "timer_service.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv)
{
    const int wakes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bbtest::Sandbox box;
    box.write("/mnt/mmc/CONFIG/.keep", "");
    IPCMessageInit(1, "sleep-bench");
    SystemMessageInit(43214399, "sleep-bench");
    TimerInit("App", 44, AppTimerCallback);
    AppLogInit();
    AppLogSetLevel(-1);
    AppStateInit();
    AppStateCycleReset();
    DeviceDrvInit();
    if (!bbtest::WaitFor([] { return g_driverRefs.battery && g_driverRefs.battery->GetVoltage() > 11.5f; },
                         std::chrono::seconds(30))) {
        std::fprintf(stderr, "the battery driver has no reading\n");
        return 1;
    }
    if (box.run("bbsim", {"acc", "off"}) != 0) return 1;
    g_tarskInfo.recordMode = 1;

    std::atomic<bool> done{false};
    std::thread sleeper([&] {
        AppPowerCommand out = {0, 0};
        AppPowerOnWait(&out);
        done = true;
    });
    auto log = [&] { return box.read("/sim/power.log"); };

    std::vector<double> ms;
    auto suspended = [&](size_t n) {
        return bbtest::Occurrences(log(), "suspend\n") >= n && box.exists("/sim/suspend");
    };
    if (!bbtest::WaitFor([&] { return suspended(1); }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the unit did not suspend\n");
        return 1;
    }
    for (int i = 0; i < wakes; ++i) {
        const size_t n = bbtest::Occurrences(log(), "suspend\n");
        if (box.run("bbsim", {"wake", "timer"}) != 0) break;
        // bbsim returns once the suspend has ended: "resume timer" is there.
        const auto t0 = Clock::now();
        while (!suspended(n + 1) && Clock::now() - t0 < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!suspended(n + 1)) {
            std::fprintf(stderr, "wake %d: no suspend again\n", i + 1);
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    // The ignition ends the sleep.
    box.run("bbsim", {"acc", "on"});
    bbtest::WaitFor([&] { return done.load(); }, std::chrono::seconds(60));
    sleeper.join();
    for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
        delete g_driverTable.entry[id];
        g_driverTable.entry[id] = nullptr;
    }
    TimerDestroy();
    if (ms.empty()) return 1;
    std::sort(ms.begin(), ms.end());
    std::printf("timer wakes with nothing to do: %zu of %d\n", ms.size(), wakes);
    std::printf("resume timer to the next suspend: median %.0f ms, worst %.0f ms (target 5500 ms)\n", ms[ms.size() / 2],
                ms.back());
    return 0;
}
