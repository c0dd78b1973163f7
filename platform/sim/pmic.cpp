// "bbsim pmic watch": the power-management chip's hardware watchdog
// (sim_pmic.h), run beside the unit (scripts/run-unit does), and its line in
// "bbsim state".
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbsim.h"
#include "key_value.h"
#include "power_model.h"
#include "sim_pmic.h"

namespace {

constexpr int kPollMs = 100;

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

std::string Value(const char* name)
{
    std::string s = bbsim::ReadText(std::string(SIM_PMIC_DIR) + name);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Adds or removes this process in sim/outside.pids, so that the resets and
// cuts it causes, and those of the power model, leave it alone.
void ListOutside(bool add)
{
    const std::string self = std::to_string(getpid());
    std::string text = bbsim::ReadText(kOutsidePidsPath);
    std::string kept;
    BBEachLine(text, [&](const std::string& line) {
        if (!line.empty() && line != self) kept += line + "\n";
        return true;
    });
    if (add) kept += self + "\n";
    bbsim::WriteText(kOutsidePidsPath, kept);
}

int Watch()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    ListOutside(true);
    std::printf("bbsim pmic: watching %s\n", bbsim::Path(SIM_PMIC_DIR).c_str());
    std::fflush(stdout);
    SimPmicWatchdog chip;
    const std::string root = bbsim::Path("/");
    while (!g_stop) {
        // A sandbox that is gone has no board left to watch.
        if (access(root.c_str(), F_OK) != 0) return 0;
        const SimPmicEvent e = chip.Poll(Clock_GetSystemElapseMSEC());
        if (e != SimPmicEvent::kNone) {
            std::printf("bbsim pmic: %s\n", e == SimPmicEvent::kReset ? "watchdog reset" : "watchdog power off");
            std::fflush(stdout);
        }
        usleep(kPollMs * 1000);
    }
    ListOutside(false);
    return 0;
}

}  // namespace

BBSIM_COMMAND(pmic, "watch", "run the PMIC watchdog chip in the foreground")
{
    if (args.size() != 1 || args[0] != "watch") return bbsim::Usage("pmic");
    return Watch();
}

BBSIM_STATE(pmic)
{
    auto shown = [](const std::string& v) { return v.empty() ? std::string("-") : v; };
    const std::string status = Value("status");
    std::string ago = "-";
    struct stat st;
    if (stat(bbsim::Path(std::string(SIM_PMIC_DIR) + "refresh").c_str(), &st) == 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const double s = double(now.tv_sec - st.st_mtim.tv_sec) + double(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", s < 0 ? 0.0 : s);
        ago = buf;
    }
    out << "pmic watchdog: enable " << shown(Value("enable")) << ", interval " << shown(Value("interval"))
        << " s, refreshed " << ago << " s ago, force " << shown(Value("force")) << ", status "
        << (status.empty() ? "wakeup" : status) << "\n";
}
