/*
 * Steps the CPU core voltage with temperature and runs the suspend loop of the parked car.
 * AppPowerOnWait repeats AppEnterSleep and AppExitSleep until a wake-up calls for something other
 * than more sleep, then turns the result into a power command. The entry leaves interrupt counts
 * and its time in g_app; the exit compares them with fresh values to tell an event from the wake
 * timer, and after a timer wake AppSleepVoltageCheck samples the supply. An exit has to follow
 * each entry, even a refused one, because it switches the battery driver and the watchdog back.
 */
#include "app_sleep.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app_device.h"
#include "app_drivers.h"
#include "app_log.h"
#include "app_park_event.h"
#include "app_send.h"
#include "app_signal.h"
#include "app_state.h"
#include "battery.h"
#include "bbclock.h"
#include "bbroot.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "gsensor.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_driver.h"
#include "micom_cmd.h"
#include "rtc.h"
#include "settings_access.h"
#include "system_msg.h"
#include "temp.h"
#include "timer_service.h"

namespace {

constexpr int kVoltageTop = 92;
constexpr int kVoltageBottom = 86;
constexpr int kHotCelsius = 70;
constexpr int kDefaultWakePeriodMs = 1800000;  // 30 minutes
// A wake at most this long after the entry came before the wake timer: an
// event woke the unit.
constexpr long long kEventWakeSeconds = 1764;
constexpr int kCheckPeriodMs = 100;
constexpr int kCheckLengthMs = 4999;

const char kInterruptsPath[] = "/proc/interrupts";
const char kRearReceiverState[] = "/sys/devices/platform/n5/state";
const char kSleepCommand[] = "echo mem > /sys/power/state";

struct VoltageStep {
    int level;
    const char* volts;
    const char* command;
};
// The levels must stay 2 apart and run from kVoltageBottom to kVoltageTop: AppAdjustCpuVoltage
// moves by 2 and relies on finding an entry there.
const VoltageStep kSteps[] = {
    {86, "0.86", "echo 84A4  > /sys/class/axp/axp_reg"},
    {88, "0.88", "echo 84A6  > /sys/class/axp/axp_reg"},
    {90, "0.90", "echo 84A8  > /sys/class/axp/axp_reg"},
    {92, "0.92", "echo 84AA > /sys/class/axp/axp_reg"},
};

const VoltageStep* StepOf(int level)
{
    for (const VoltageStep& s : kSteps)
        if (s.level == level) return &s;
    return nullptr;
}

void MonotonicParts(int* sec, int* msec)
{
    const uint64_t ms = Clock_GetSystemElapseMSEC();
    *sec = int(ms / 1000);
    *msec = int(ms % 1000);
}

// A shell command logged under `tag` ("[V526 Enter Sleep] %s\n" and the
// like) before it runs; its status is not examined.
void Run(const char* format, const char* command)
{
    AppLog(0, format, command);
    BBSystem(command);
}

int Temperature()
{
    // Stays 0 if AppTempRead stores nothing, which AppAdjustCpuVoltage then takes as cool.
    int celsius = 0;
    AppTempRead(&celsius);
    return celsius;
}

int PowerOffTemperature()
{
    CTemp* temp = g_driverRefs.temp;
    return temp ? temp->GetPowerOffTemp() : 0;
}

// The supply as present: without a battery driver nothing says it is lost.
int CheckDc()
{
    CBattery* battery = g_driverRefs.battery;
    return battery ? battery->CheckDc() : 1;
}

int WakeupEvent()
{
    CGsensor* gsensor = g_driverRefs.gsensor;
    return gsensor ? gsensor->CheckWakeupEvent() : 0;
}

void ArmGsensorWakeup()
{
    if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->SetWakeupMode();
}

// The wake period: the trigger file's duration in ms when it is switched on.
// The duration comes from a file on the card: the product is taken in 64
// bits and cut to what the timer's int32 holds.
int WakePeriodMs()
{
    if (g_app.autoWakeupCheck <= 0) return kDefaultWakePeriodMs;
    const long long ms = (long long)g_app.autoWakeupDuration * 1000LL;
    // A duration of 3000000 makes 3000000000 ms, above INT32_MAX, so the period becomes 2147483647
    // ms.
    if (ms > INT32_MAX) return INT32_MAX;
    if (ms < INT32_MIN) return INT32_MIN;
    return int(ms);
}

void DropStaleWork()
{
    KillAllTimer();
    IPCMessageClear(0);
    SystemMessageClear(0);
}

}  // namespace

// Leaves g_app.cpuVoltageLevel alone: the callers keep that in step with the PMIC. The result is 0
// for a bad level too.
int AppSetCpuVoltage(int level)
{
    const VoltageStep* step = StepOf(level);
    if (!step) {
        AppLog(-1, "[SYS VOLTAGE] target voltage error:%d/%d\n", level, kVoltageBottom);
        return 0;
    }
    AppLog(0, "[SYS VOLTAGE] %sV\n", step->volts);
    BBSystem(step->command);
    return 0;
}

int AppAdjustCpuVoltage(void)
{
    if (g_tarskInfo.eventStatus == 1 || g_tarskInfo.eventStatus == 3) {
        AppLog(-1, "[SYS VOLTAGE] record status is event. skip\n");
        return 0;
    }
    if (g_tarskInfo.recordStatus != 1) {
        AppLog(-1, "[SYS VOLTAGE] record status is stopped. skip\n");
        return 0;
    }
    const int level = g_app.cpuVoltageLevel;
    const VoltageStep* step = StepOf(level);
    // Exactly 70 counts as hot; below that the voltage climbs back one step per call.
    const bool down = Temperature() >= kHotCelsius;
    if (!step) {
        AppLog(
            -1,
            down ? "[SYS VOLTAGE] target voltage DOWN error:%d/%d\n" : "[SYS VOLTAGE] target voltage UP error:%d/%d\n",
            level, kVoltageBottom);
        return 0;
    }
    if (down ? level == kVoltageBottom : level == kVoltageTop) {
        AppLog(0, down ? "[SYS VOLTAGE] DOWN done\n" : "[SYS VOLTAGE] UP done\n");
        return 1;
    }
    // Level 90 at 72 C gives step 88, logged as 0.90V => 0.88V. The ends of the range have
    // returned above, so the entry exists.
    const VoltageStep* next = StepOf(down ? level - 2 : level + 2);
    AppLog(0, "[SYS VOLTAGE] %s %sV => %sV\n", down ? "DOWN" : "UP", step->volts, next->volts);
    g_app.cpuVoltageLevel = next->level;
    AppSetCpuVoltage(next->level);
    return 1;
}

int AppGetInterruptCnt(const char* name)
{
    if (!name) return 0;
    FILE* f = std::fopen(BBPath(kInterruptsPath).c_str(), "r");
    if (!f) {
        AppLog(-1, "AppGetInterruptCnt. Can't open %s file\n", kInterruptsPath);
        return 0;
    }
    char line[256];
    int count = 0;
    while (std::fgets(line, sizeof line, f)) {
        const char* colon = std::strchr(line, ':');
        if (!colon || !std::strstr(line, name)) continue;
        // Starting after the colon skips the interrupt number itself: "57:  123  0  gsensor" gives
        // 123, the first CPU's column.
        const char* p = colon + 1;
        while (*p && (*p < '0' || *p > '9')) ++p;
        long long v = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            v = v * 10 + (*p - '0');
            // Held at INT_MAX in each round, so that v * 10 cannot overflow the 64 bits however
            // long the digits run.
            if (v > INT_MAX) v = INT_MAX;
        }
        count = int(v);
        AppLog(0, "AppGetInterruptCnt. %s:%d\n", name, count);
        break;
    }
    std::fclose(f);
    return count;
}

AppPowerCommand* AppPowerOnWait(AppPowerCommand* out)
{
    int r = 1;
    do {
        g_app.sleepCount += 1;
        // The result of the entry is not needed: after a refusal AppExitSleep reads supply and
        // ignition again and decides from them.
        AppEnterSleep();
        r = AppExitSleep();
        AppLog(0, "stop App PowerOnWait. exit sleep:%d\n", r);
    } while (r == 1 && !AppStopRequested());

    if (r == 6) {
        AppLogDriverBootPush(1, BOOT_LOG_OFF_LOW_VOLT, 0);
        out->command = MICOM_CMD_VOLTAGE_CUT_OFF;
    } else if (r == 5) {
        out->command = MICOM_CMD_DCOUT_POWER_OFF;
    } else {
        // Results 2, 3 and 4 end here, and so does 1 when a requested stop broke the loop.
        out->command = 0;
    }
    out->subtype = 0;
    AppLog(0, "stop App PowerOnWait. command:%d\n", out->command);
    return out;
}

int AppEnterSleep(void)
{
    const int period = WakePeriodMs();
    AppSetCpuVoltage(kVoltageTop);
    CBattery* battery = g_driverRefs.battery;
    if (battery) battery->Disable();

    char command[128];
    std::snprintf(command, sizeof command, "echo sleep > %s", kRearReceiverState);
    Run("[V526 Enter Sleep] %s\n", command);
    Run("[V526 Enter Sleep] %s\n", "echo 0 > /sys/devices/platform/soc/pmu0/pmu_ws");
    DeviceDrvWatchdogSleep(0);
    std::snprintf(command, sizeof command, "echo %d > /sys/power/sunxi_debug/time_to_wakeup_ms", period);
    Run("[V526 Enter Sleep] %s\n", command);

    if (g_app.radarDebug == 0) {
        ArmGsensorWakeup();
        CGsensor* gsensor = g_driverRefs.gsensor;
        if (gsensor && gsensor->GetChipType() == GSENSOR_CHIP_MC3416P) Sleep(50);
    }

    // The counts are taken after the G-sensor is armed, so an interrupt raised by the arming
    // belongs to the baseline and is not taken for a wake-up event.
    g_app.sleepInterruptCount[0] = AppGetInterruptCnt("gsensor");
    g_app.sleepInterruptCount[1] = AppGetInterruptCnt("acc");
    g_app.sleepEntryTime = Clock_GetSystemTime();
    int sec = 0, msec = 0;
    MonotonicParts(&sec, &msec);
    AppLog(-1, "[Enter Sleep] time: %d.%03dsec. system time:%llu\n", sec, msec,
           (unsigned long long)(int64_t)g_app.sleepEntryTime);

    const int dc = CheckDc();
    int acc = ReadAccStatus();
    if (acc <= 0 && dc == 0) {
        AppLog(-1, "[V526 Enter Sleep] DC or ACC Error dc:%d, acc:%d\n", 0, acc);
        return 1;
    }
    // The ignition must read on twice, 500 ms apart, to refuse the sleep; a short pulse does not.
    if (acc > 0) {
        Sleep(500);
        acc = ReadAccStatus();
        if (acc > 0) {
            AppLog(-1, "[V526 Enter Sleep] DC or ACC Error dc:%d, acc:%d\n", dc, acc);
            return 1;
        }
        AppLog(-1, "[V526 Enter Sleep] Radar Acc ON Continue Sleep mode dc:%d, acc:%d\n", dc, acc);
    }

    // Refreshed once more and then put to sleep just before the suspend, past both refusals, as
    // nothing here can refresh it while the SoC is down.
    Run("[V526 pmic watchdog thread stop] %s \n", "echo 1 > /sys/devices/platform/pmic-watchdog/refresh");
    Run("[V526 pmic watchdog thread stop] %s \n", "echo sleep > /sys/devices/platform/pmic-watchdog/status");

    AppLog(0, "[V526 Enter Sleep] %s, gsensor_int:%d, acc_int:%d\n", kSleepCommand, g_app.sleepInterruptCount[0],
           g_app.sleepInterruptCount[1]);
    // The SoC suspends here; the command returns after the wake-up.
    BBSystem(kSleepCommand);
    return 0;
}

int AppExitSleep(void)
{
    int sec = 0, msec = 0;
    MonotonicParts(&sec, &msec);
    AppLog(-1, "[V526 Wakeup] time: %d.%03dsec\n", sec, msec);
    BBSystem("/etc/init.d/S01app restart");
    AppLog(0, "[V526 Wakeup] S01app script restart\n");
    Run("[V526 pmic watchdog thread start] %s \n", "echo wakeup > /sys/devices/platform/pmic-watchdog/status");
    Run("[V526 interupt] %s \n", "echo sleep > /sys/devices/platform/soc/gpiokey/disable_irq_wake");

    // The clock: from the chip, or, when the chip lost its time, from the
    // entry time and a minute; the chip itself is not written.
    if (CRtc* rtc = g_driverRefs.rtc) {
        struct tm tm;
        std::memset(&tm, 0, sizeof tm);
        if (rtc->GetRTCTime(&tm) > 0) {
            // Year 2000 (tm_year 100) is taken as a chip that lost its time. The entry time plus
            // 60 s makes elapsed about 61 below: not early, and within kEventWakeSeconds.
            if (tm.tm_year + 1900 == 2000) {
                const time_t t = g_app.sleepEntryTime + 60;
                localtime_r(&t, &tm);
            }
            // Has to come before the time is read below, as elapsed is measured on the system
            // clock.
            rtc->SetSystemRtcTime(&tm, 0);
        }
    }

    const time_t now = Clock_GetSystemTime();
    // One is added to the difference, so an entry at 1000 and a wake at 1001 give 2, still early;
    // a wake at 1002 gives 3. A clock not past the entry time gives 0, which is early as well.
    const long long elapsed = now > g_app.sleepEntryTime ? (long long)(now - g_app.sleepEntryTime) + 1 : 0;
    const bool early = elapsed <= 2;
    DeviceDrvWatchdogSleep(1);
    MonotonicParts(&sec, &msec);
    AppLog(0, "[V526 Wakeup] rtc update time: %d.%03dsec, system time:%llu\n", sec, msec, (unsigned long long)elapsed);
    Run("[V526 Exit Sleep] %s\n", "echo 1801 > /sys/class/axp/axp_reg");

    const int gsensorAtEntry = g_app.sleepInterruptCount[0];
    const int accAtEntry = g_app.sleepInterruptCount[1];
    int gsensorNow = AppGetInterruptCnt("gsensor");
    const int accNow = AppGetInterruptCnt("acc");
    const int dc = CheckDc();
    const int acc = ReadAccStatus();
    CBattery* battery = g_driverRefs.battery;
    if (battery) {
        battery->SetAccStatus(acc);
        battery->Enable();
    }
    int ev = WakeupEvent();
    const bool gNew = gsensorNow != gsensorAtEntry;
    const bool aNew = accNow != accAtEntry;

    int r = 0;
    bool periodic = false;
    // The order ranks the causes: lost supply, ignition, an ACC interrupt without a G-sensor
    // event, an early wake, a G-sensor event. What is left goes to the periodic part, as does an
    // ACC wake that is not early and came with a G-sensor interrupt.
    if (dc == 0) {
        r = 5;
    } else if (acc > 0) {
        AppParkEventSave();
        AppSetSleepMode(0, 2);
        r = 2;
    } else if (aNew && ev == 0) {
        // For example, an ACC count going from 5 to 6 with the G-sensor count unchanged gives 4,
        // or 3 when radarDebug is not 0.
        if (!gNew)
            r = g_app.radarDebug == 0 ? 4 : 3;
        else if (early)
            r = 3;
        else
            periodic = true;
        if (!periodic) AppSetSleepMode(1, r);
    } else if (ev == 0 && early) {
        r = gNew ? 3 : 4;
        AppSetSleepMode(1, r);
    } else if (ev > 0) {
        r = 3;
        AppSetSleepMode(1, 3);
    } else {
        periodic = true;
    }

    bool dropped = false;
    if (periodic) {
        // With the default period of 1800 s a timer wake gives about 1801, above 1764, and goes on
        // to the check; a wake after 600 s is taken as an event.
        if (elapsed <= kEventWakeSeconds || gNew) {
            r = 3;
            AppSetSleepMode(1, 3);
        } else {
            // The wake timer fired and nothing else happened: look at the
            // supply for a while, then sleep again unless something did.
            ArmGsensorWakeup();
            // A new reference, since the arming just above may itself raise the count.
            const int reference = AppGetInterruptCnt("gsensor");
            AppSetSleepMode(1, 1);
            const int v = AppSleepVoltageCheck();
            gsensorNow = AppGetInterruptCnt("gsensor");
            ev = WakeupEvent();
            // An event during the check turns only a 1 into 3; ignition, lost supply and low
            // battery keep their own result.
            if (ev > 0 || gsensorNow != reference) {
                if (v == 1) {
                    r = 3;
                    AppSetSleepMode(1, 3);
                } else {
                    r = v;
                }
            } else {
                DropStaleWork();
                dropped = true;
                if (v == 1) AppLog(0, "[V526 Exit Sleep] AHD RX wakeup skip\n");
                r = v;
            }
        }
    }

    // With 1 the unit sleeps again at once, so the exit message is not sent and the rear receiver
    // is not woken.
    if (r != 1) {
        // Nothing of the cycle before the sleep reaches the next one.
        if (!dropped) DropStaleWork();
        AppQuontaCommand(IPC_MSG_ID_QUONTA_EXIT_SLEEP);
        char command[128];
        std::snprintf(command, sizeof command, "echo wakeup > %s", kRearReceiverState);
        Run("[V526 Exit Sleep] %s\n", command);
    }

    // AppEnterSleep wrote the top step without noting it; this brings the noted level back in
    // line.
    g_app.cpuVoltageLevel = kVoltageTop;
    MonotonicParts(&sec, &msec);
    AppLog(-1, "[V526 Exit Sleep] time: %d.%03dsec, ret:%d, evt:%d, dc:%d, acc:%d, gint[%d:%d], accint[%d:%d] \n", sec,
           msec, r, ev, dc, acc, gsensorAtEntry, gsensorNow, accAtEntry, accNow);
    return r;
}

int AppSleepVoltageCheck(void)
{
    CBattery* battery = g_driverRefs.battery;
    const int type = battery ? battery->GetVoltageType() : 12;
    const uint64_t t0 = Clock_GetSystemElapseMSEC();
    AppLog(0, "[V526 Exit Sleep] Start Check Voltage\n");

    int acc = 0, dc = 1;
    // Each round reads first and waits after, so the acc and dc judged below are those of the last
    // round. At 100 ms a round the loop ends after about 50, once more than 4999 ms have passed.
    for (;;) {
        acc = ReadAccStatus();
        float volt = battery ? battery->GetVoltage() : 0.0f;
        dc = battery ? battery->GetDcRaw() : 1;
        int temp = Temperature();
        Sleep(kCheckPeriodMs);
        if (Clock_GetSystemElapseMSEC() - t0 > uint64_t(kCheckLengthMs)) {
            AppLog(0, "[V526 Exit Sleep] Stop Check Voltage.\n");
            break;
        }
        AppLog(0, "[V526 Exit Sleep] Wait Check Voltage. dc:%d, acc:%d, type:%dV, volt:%02.1fV, temp:%dC/%dC\n", dc,
               acc, type, double(volt), temp, PowerOffTemperature() - 20);
        if (dc <= 0 || acc != 0 || AppStopRequested()) break;
    }

    const float volt = battery ? battery->GetVoltage() : 0.0f;
    const int temp = Temperature();
    const float cutoff = GetLowBatteryVoltageValue(type);
    // Tenths are compared, with the rest cut off: 11.59 V becomes 115, which passes a cut-off of
    // 11.5 V (115) and falls below one of 12.0 V (120), giving 6.
    const int voltTenths = int(volt * 10.0f);
    const int cutoffTenths = int(cutoff * 10.0f);
    int r = 1;
    // Without a battery driver there is no reading to compare.
    if (battery && cutoffTenths > voltTenths) {
        r = 6;
        AppParkEventSave();
    }
    AppLog(-1,
           "[V526 Exit Sleep] End Check Voltage. ret:%d, dc:%d, acc:%d, type:%dV, volt:%02.1fV(%d), "
           "cutoff:%02.1fV(%d) temp:%dC/%dC\n",
           r, dc, acc, type, double(volt), voltTenths, double(cutoff), cutoffTenths, temp, PowerOffTemperature() - 20);

    // Lost supply outranks ignition, and both outrank the low battery found above.
    if (dc == 0) return 5;
    if (acc > 0) {
        AppParkEventSave();
        if (battery) battery->SetAccStatus(acc);
        AppSetSleepMode(0, 2);
        return 2;
    }
    return r;
}

int AppGetSleepReason(void)
{
    return g_app.sleepReason;
}

// Only stored for AppGetSleepReason; the sleep and wake-up code above does not read it.
void AppSetSleepReason(int reason)
{
    g_app.sleepReason = reason;
}
