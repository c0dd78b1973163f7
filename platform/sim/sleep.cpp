// bbsim wake: ends the pending suspend of the simulated SoC with a wake
// source, and the sleep, core-voltage and interrupt lines of "bbsim state".
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "bbsim.h"
#include "sim_sleep.h"

namespace {

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

// An ACC wake counts an ACC interrupt and leaves the line as it is; a
// G-sensor wake counts a G-sensor interrupt (and latches the chip's wake
// status when its motion interrupt is armed). The command returns once the
// suspend has ended.
BBSIM_COMMAND(wake, "timer|acc|gsensor", "end the pending suspend with that wake source")
{
    if (args.size() != 1 || (args[0] != "timer" && args[0] != "acc" && args[0] != "gsensor"))
        return bbsim::Usage("wake");
    if (!SimSuspendPending()) {
        std::fprintf(stderr, "bbsim: nothing to wake\n");
        return 1;
    }
    if (args[0] == "gsensor") {
        // The new interrupt count ends the suspend by itself.
        if (!SimGsensorWakeInterrupt()) SimInterruptAdd("gsensor");
    } else {
        if (args[0] == "acc") SimInterruptAdd("acc");
        if (!SimSuspendRequestWake(args[0])) {
            std::fprintf(stderr, "bbsim: nothing to wake\n");
            return 1;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SimSuspendPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

BBSIM_STATE(sleep)
{
    SimSuspend s;
    if (SimSuspendPending(&s)) {
        const time_t since = time_t(s.wallStart);
        struct tm tm;
        localtime_r(&since, &tm);
        char buf[96];
        std::snprintf(buf, sizeof buf, "sleep: suspended since %02d:%02d:%02d (wake timer %lld ms)\n", tm.tm_hour,
                      tm.tm_min, tm.tm_sec, s.periodMs);
        out << buf;
    } else {
        out << "sleep: awake\n";
    }
    const std::string core = Trim(bbsim::ReadText("/sim/core_voltage"));
    out << "cpu voltage: " << (core.empty() ? "0.92 V (power-on)" : core) << "\n";
    const long g = SimInterruptCount("gsensor"), a = SimInterruptCount("acc");
    if (g < 0 && a < 0) {
        out << "interrupts: not simulated\n";
    } else {
        out << "interrupts: gsensor " << g << ", acc " << a << (SimGsensorWakeArmed() ? " (gsensor wake armed)" : "")
            << "\n";
    }
}
