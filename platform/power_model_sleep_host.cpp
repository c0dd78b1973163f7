// The simulated SoC's suspend and the PMIC's core voltage register
// (power_model.h, sim_sleep.h).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "board_io.h"
#include "file_write.h"
#include "power_model.h"
#include "sim_clock.h"
#include "sim_sleep.h"

namespace {

constexpr const char* kPowerStatePath = "/sys/power/state";
constexpr const char* kAxpRegPath = "/sys/class/axp/axp_reg";
constexpr const char* kWakeupMsPath = "/sys/power/sunxi_debug/time_to_wakeup_ms";
constexpr const char* kCoreVoltagePath = "/sim/core_voltage";
constexpr int kPollMs = 20;

// Stays set once PowerModelSuspendAbort has stored true, so a wait in progress ends and each later
// suspend returns "stop" at once.
std::atomic<bool> g_aborted{false};

// Line ends are stripped from the back only. Text of nothing but blanks gives an empty string.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t k = s.find_first_not_of(" \t");
    return k == std::string::npos ? std::string() : s.substr(k);
}

double PhysicalSeconds()
{
    struct timespec ts;
    Clock_GetPhysicalTime(&ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Durability is switched off: these files describe the running simulation.
bool ReplaceBoardFile(const char* unitPath, const std::string& text)
{
    BBReplaceOptions board;
    board.durable = false;
    return BBReplaceFile(BBPath(unitPath), text, board);
}

// The ignition input is active low.
bool AccOn()
{
    std::string text;
    if (!BBReadFile(kAccLinePath, &text)) return false;
    // "0" means on and "1" off. Text that does not start with a number also counts as on, because
    // atoi gives 0, while an unreadable file counts as off.
    return std::atoi(text.c_str()) <= 0;
}

// A wake request of another process, taken once.
std::string TakeWakeRequest()
{
    std::string text;
    if (!BBReadFile(kSimWakePath, &text)) return std::string();
    // The file goes before its text is checked, so an unknown word is used up too and is not read
    // again at the next poll.
    unlink(BBPath(kSimWakePath).c_str());
    text = Trim(text);
    if (text == "timer" || text == "acc" || text == "gsensor") return text;
    return std::string();
}

// The register-0x84 value ("RRVV", hex) as the core voltage in volts.
void NoteAxpWrite(const std::string& text)
{
    const std::string v = Trim(text);
    // Exactly four characters are accepted, so a value with a 0x prefix is ignored and the voltage
    // file keeps its last text.
    if (v.size() != 4) return;
    char* end = nullptr;
    const unsigned long word = std::strtoul(v.c_str(), &end, 16);
    // The high byte must name register 0x84. For "84A4" the word is 0x84A4, the high byte 0x84
    // matches, and the low byte 0xA4 selects "0.86 V (0xA4)".
    if (!end || *end || (word >> 8) != 0x84) return;
    const char* volts = nullptr;
    switch (word & 0xFF) {
        case 0xA4:
            volts = "0.86";
            break;
        case 0xA6:
            volts = "0.88";
            break;
        case 0xA8:
            volts = "0.90";
            break;
        case 0xAA:
            volts = "0.92";
            break;
        default:
            break;
    }
    char line[64];
    if (volts)
        std::snprintf(line, sizeof line, "%s V (0x%02lX)\n", volts, word & 0xFF);
    else
        std::snprintf(line, sizeof line, "unknown step 0x%02lX\n", word & 0xFF);
    ReplaceBoardFile(kCoreVoltagePath, line);
}

}  // namespace

// A "mem" write runs the whole suspend in the caller's thread, so it returns only after the
// wake-up, and the wake source is dropped.
void PowerModelBoardWrite(const std::string& unitPath, const std::string& text)
{
    if (unitPath == kPowerStatePath && Trim(text) == "mem") {
        PowerModelSuspend();
    } else if (unitPath == kAxpRegPath) {
        NoteAxpWrite(text);
    }
}

std::string PowerModelSuspend()
{
    const std::string root = BBRoot();
    if (root.empty() || root == "/" || g_aborted.load()) return "stop";

    long period = 0;
    // A missing, unreadable or negative period becomes 0, which means no wake timer.
    if (!BBReadInt(kWakeupMsPath, &period) || period < 0) period = 0;
    SimGsensorClearWakeStatus();
    // Leftover requests are cleared before the suspend record appears. In the other order, a
    // request sent by a process that had just seen the record could be deleted here.
    unlink(BBPath(kSimWakePath).c_str());
    // Only interrupts after this count wake the unit: with 7 at the start, the eighth does.
    const long gsensorAtStart = SimInterruptCount("gsensor");
    const double physicalStart = PhysicalSeconds();
    char record[128];
    std::snprintf(record, sizeof record, "%ld %.6f %lld %ld\n", long(getpid()), physicalStart,
                  (long long)Clock_GetSystemTime(), period);
    ReplaceBoardFile(kSimSuspendPath, record);
    PowerModelLog("suspend");

    using Clock = std::chrono::steady_clock;
    // The wait is measured on the host's steady clock, while the simulated physical clock is only
    // corrected after the wake-up.
    const auto start = Clock::now();
    std::string source;
    // The order of the tests decides which source is reported when several hold: abort, request
    // file, timer, ignition, g-sensor, then loss of DC. An ignition that is already on ends the
    // suspend in the first pass.
    while (source.empty()) {
        if (g_aborted.load()) {
            source = "stop";
            break;
        }
        source = TakeWakeRequest();
        if (!source.empty()) break;
        if (period > 0 && Clock::now() - start >= std::chrono::milliseconds(period)) {
            source = "timer";
        } else if (AccOn()) {
            source = "acc";
        } else if (SimInterruptCount("gsensor") > gsensorAtStart) {
            source = "gsensor";
        } else if (!PowerModelDcPresent()) {
            source = "dc";
        } else {
            usleep(kPollMs * 1000);
        }
    }
    // The wake timer fired: as much time has passed as it was set for.
    if (source == "timer") {
        // A "timer" request can come early. With a period of 60000 ms and 2 s gone, 58 s are
        // missing and the clock is moved on by 58e9 ns. With period 0 the result is not positive
        // and the clock stays as it is.
        const double missing = double(period) / 1000.0 - (PhysicalSeconds() - physicalStart);
        if (missing > 0) Clock_AdvancePhysicalTime((long long)(missing * 1e9));
    }
    unlink(BBPath(kSimSuspendPath).c_str());
    PowerModelLog(("resume " + source).c_str());
    return source;
}

void PowerModelSuspendAbort()
{
    // The waiting loop polls this flag, so it notices the abort at its next pass, after a sleep of
    // about 20 ms.
    g_aborted = true;
}
