// The simulated PMIC watchdog: a countdown over the watchdog's attribute files.
#include "sim_pmic.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "board_io.h"
#include "power_model.h"

namespace {

constexpr int kPowerOnInterval = 20;

std::string File(const char* name)
{
    return std::string(SIM_PMIC_DIR) + name;
}

// The file's text without its line end, so that it can be compared with a plain word such as
// "sleep".
std::string Value(const char* name)
{
    std::string s;
    BBReadFile(File(name), &s);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The modification time in nanoseconds, -1 when the file is missing.
long long Modified(const char* name)
{
    struct stat st;
    if (stat(BBPath(File(name)).c_str(), &st) != 0) return -1;
    return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// Trailing line ends go first, or the last line would be empty: "x\npower off\n" yields "power
// off".
bool LastLineIsOff(std::string log)
{
    while (!log.empty() && log.back() == '\n') log.pop_back();
    const size_t nl = log.rfind('\n');
    const std::string last = nl == std::string::npos ? log : log.substr(nl + 1);
    return last == "power off" || last == "watchdog power off";
}

}  // namespace

void SimPmicWatchdog::PowerOnValues()
{
    BBWriteFile(File("enable"), "1\n");
    BBWriteFile(File("interval"), std::to_string(kPowerOnInterval) + "\n");
    BBWriteFile(File("refresh"), "0\n");
    BBWriteFile(File("force"), "0\n");
    // A missing status file stays missing; Poll takes that as awake.
    if (BBFileExists(File("status"))) BBWriteFile(File("status"), "wakeup\n");
}

// Compares the files with what the previous call saw, so it has to be called again and again; the
// first call finds armed_ false and starts a full countdown.
SimPmicEvent SimPmicWatchdog::Poll(uint64_t nowMs)
{
    const bool dc = PowerModelDcPresent();
    // A cut of the board leaves the chip without power too.
    std::string log;
    BBReadFile(kPowerLogPath, &log);
    // The last line is judged only when the log's size has changed; otherwise an old "power off"
    // would put the chip to rest again after each power-up.
    if (log.size() != logSize_) {
        logSize_ = log.size();
        if (LastLineIsOff(log)) resting_ = true;
    }
    if (resting_) {
        // Nothing counts until the supply is back; then it powers up.
        if (!dc) return SimPmicEvent::kNone;
        PowerOnValues();
        resting_ = false;
        // Makes the countdown below start afresh.
        armed_ = false;
    }
    const std::string enable = Value("enable");
    // Text that is no number reads as 0 and so becomes one second.
    const int interval = std::max(1, std::atoi(Value("interval").c_str()));
    const long long refresh = Modified("refresh");
    const bool sleeping = Value("status") == "sleep";
    const bool armed = !enable.empty() && std::atoi(enable.c_str()) != 0;

    // Must be worked out before the fields below take the new values. Waking gives the whole
    // interval again, not what was left.
    const bool restart = !armed_ || interval != interval_ || refresh != refresh_ || (sleeping_ && !sleeping);
    interval_ = interval;
    refresh_ = refresh;
    armed_ = armed;
    sleeping_ = sleeping;
    if (!armed || sleeping) return SimPmicEvent::kNone;
    // An interval of 20 seen at 5000 ms sets 25000; a poll at 24900 does nothing, one at 25000
    // acts.
    if (restart) deadlineMs_ = nowMs + uint64_t(interval) * 1000;
    if (nowMs < deadlineMs_) return SimPmicEvent::kNone;

    const SimPmicEvent e = dc ? SimPmicEvent::kReset : SimPmicEvent::kPowerOff;
    PowerModelLog(dc ? "watchdog reset" : "watchdog power off");
    PowerModelKillUnit();
    PowerOnValues();
    armed_ = false;
    resting_ = !dc;
    std::string after;
    BBReadFile(kPowerLogPath, &after);
    // Taken after the line logged above, so the next poll reacts only to later ones.
    logSize_ = after.size();
    return e;
}
