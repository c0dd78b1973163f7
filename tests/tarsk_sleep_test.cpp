// Sleep and wake of the parked unit with the real drivers on the simulated
// board: the entry's board writes, the suspend in the power model, each wake
// source and what the wake-up decides (sleep again, resume, power off), the
// clock after a timer wake; the interrupt counts; the CPU voltage steps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app_park_event.h"
#include "app_sleep.h"
#include "battery.h"
#include "bbclock.h"
#include "driver_manager.h"
#include "ipc_ids.h"
#include "rtc.h"
#include "tarsk_harness.h"
#include "temp.h"
#include "text_order.h"

namespace {

using bbtest::Occurrences;
using bbtest::WaitFor;
using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

// The lines of `text` holding `what`, in order.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    // Splits on newlines and keeps the order. A last line without a newline still counts: in
    // "a\nb" the second search finds no end, so the end becomes 3, "b" is tested, and the next
    // start of 4 ends the loop.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(at, eol - at);
        if (line.find(what) != std::string::npos) out.push_back(line);
        at = eol + 1;
    }
    return out;
}

// The supervisor's core with every driver of this system on the default
// board, parked with the ignition off: what a unit about to sleep has.
class Sleep : public tarsktest::SupervisorCore {
protected:
    void SetUp() override
    {
        SupervisorCore::SetUp();
        sandbox_.write("/mnt/mmc/CONFIG/.keep", "");
        DeviceDrvInit();
        // These are fatal checks because the wait below and the tests use the drivers through
        // these pointers without testing them again.
        ASSERT_NE(g_driverRefs.battery, nullptr);
        ASSERT_NE(g_driverRefs.gsensor, nullptr);
        ASSERT_NE(g_driverRefs.rtc, nullptr);
        // The driver fills in its reading some time after DeviceDrvInit, so the set-up holds until
        // the voltage is above 11.5 V. A test that began earlier could have its supply check
        // decide from a reading that is not there yet.
        ASSERT_TRUE(
            WaitFor([] { return g_driverRefs.battery->IsReady() && g_driverRefs.battery->GetVoltage() > 11.5f; }, 30s));
        Bbsim({"acc", "off"});
        g_tarskInfo.recordMode = 1;
        AppSetSleepMode(0, 0);
        // Drops what the set-up printed, so that the texts and counts a test looks at come from
        // its own actions.
        log_.Take();
    }
    void TearDown() override
    {
        // Must come first: a wait still running on its thread uses the drivers that the loop below
        // deletes.
        EndWait();
        for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
            delete g_driverTable.entry[id];
            g_driverTable.entry[id] = nullptr;
        }
        // Clears the second set of pointers as well, so that code running after this finds null
        // instead of a deleted driver.
        g_driverRefs = DriverRefs();
        SupervisorCore::TearDown();
    }

    std::string Bbsim(const std::vector<std::string>& args)
    {
        std::string out;
        EXPECT_EQ(sandbox_.run("bbsim", args, &out), 0) << out;
        return out;
    }
    std::string PowerLog() const { return sandbox_.read("/sim/power.log"); }
    bool WaitSuspends(size_t n) const
    {
        // The log is never cleared within a test, so n counts all suspends since its start, not
        // since the last wake. The second condition says that the unit is suspended now; the count
        // alone would stay true after a wake.
        return WaitFor([&] { return Occurrences(PowerLog(), "suspend\n") >= n && sandbox_.exists("/sim/suspend"); },
                       60s);
    }

    // AppPowerOnWait on a thread of its own, as the main thread runs it.
    void StartWait()
    {
        // Has to be cleared before the thread starts. A test that waits several times would
        // otherwise see the true of its previous round, and WaitDone would return at once.
        done_ = false;
        sleeper_ = std::thread([this] {
            // The result is written before done_ is set, so a test that has seen done_ may read
            // out_ while the thread is just ending.
            AppPowerOnWait(&out_);
            done_ = true;
        });
    }
    bool WaitDone() const
    {
        return WaitFor([&] { return done_.load(); }, 120s);
    }
    // Ends a wait a failed test left behind: the ignition wakes the unit.
    void EndWait()
    {
        // A test that got to its own join leaves nothing to do. After a fatal check the thread is
        // still joinable, and destroying a joinable std::thread would terminate the whole test
        // program.
        if (!sleeper_.joinable()) return;
        while (!done_.load()) {
            // The ignition is set again in each round, as one try may not end the wait within its
            // 15 seconds. The loop has no limit of its own: it ends only when AppPowerOnWait
            // returns.
            Bbsim({"acc", "on"});
            if (WaitFor([&] { return done_.load(); }, 15s)) break;
        }
        sleeper_.join();
    }
    std::vector<int> QuontaIds() { return Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)); }

    tarsktest::LogCapture log_;
    std::thread sleeper_;
    std::atomic<bool> done_{false};
    // Starts at -1 because 0 is a real result, the one for resuming: a 0 found later shows that
    // the wait wrote it.
    AppPowerCommand out_{-1, -1};
};

TEST_F(Sleep, TimerWakeWithNothingElseChecksTheSupplyAndSleepsAgain)
{
    // Not zero, so that the check of the park event file further down can tell a kept count from
    // one that was started afresh.
    g_app.parkGsensorCount = 2;  // the parking period so far
    const time_t clockBefore = Clock_GetSystemTime();
    struct tm chip;
    ASSERT_EQ(g_driverRefs.rtc->GetRTCTime(&chip), 1);
    // Both chip readings go through mktime, so its reading of them as local time does not matter:
    // only their difference is used.
    const time_t chipBefore = mktime(&chip);

    StartWait();
    ASSERT_TRUE(WaitSuspends(1)) << PowerLog();
    // The entry, in its order, ending with the suspend.
    const std::vector<std::string> entry = {
        "echo 84AA > /sys/class/axp/axp_reg",
        "echo sleep > /sys/devices/platform/n5/state",
        "echo 0 > /sys/devices/platform/soc/pmu0/pmu_ws",
        "echo 1800000 > /sys/power/sunxi_debug/time_to_wakeup_ms",
        "echo 1 > /sys/devices/platform/pmic-watchdog/refresh",
        "echo sleep > /sys/devices/platform/pmic-watchdog/status",
        "echo mem > /sys/power/state",
    };
    const std::string sysfs = sandbox_.read("/sim/sysfs.log");
    size_t at = 0;
    for (const std::string& line : entry) {
        const size_t found = sysfs.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in:\n" << sysfs;
        // The next search starts behind this line, which is what enforces the order; other writes
        // may lie between. The position stops before the newline, so after the last entry line
        // exactly one newline must remain.
        at = found + line.size();
    }
    EXPECT_EQ(sysfs.substr(at), "\n") << "the suspend is the last write";
    EXPECT_THAT(Bbsim({"state"}), HasSubstr("sleep: suspended since "));
    EXPECT_THAT(Bbsim({"state"}), HasSubstr("interrupts: gsensor 0, acc 1 (gsensor wake armed)"));

    Bbsim({"wake", "timer"});
    // The second suspend is reached only after the supply check has run to its end, so the log
    // taken next holds the whole decision. 12.0 V is 120 in tenths, not below the cut-off of 117,
    // which gives ret:1, sleep again.
    ASSERT_TRUE(WaitSuspends(2)) << PowerLog() << log_.Text();
    const std::string text = log_.Take();
    const size_t samples = Occurrences(text, "[V526 Exit Sleep] Wait Check Voltage. dc:1, acc:0, type:12V, volt:12.0V");
    // The number of samples depends on timing, so a range is checked rather than an exact count.
    EXPECT_GE(samples, 10u) << text;
    EXPECT_LE(samples, 50u) << text;
    EXPECT_THAT(text, HasSubstr("[V526 Exit Sleep] Stop Check Voltage.\n"));
    EXPECT_THAT(text, HasSubstr("End Check Voltage. ret:1, dc:1, acc:0, type:12V, volt:12.0V(120), cutoff:11.7V(117)"));
    EXPECT_THAT(text, HasSubstr("[V526 Exit Sleep] AHD RX wakeup skip\n"));
    EXPECT_THAT(text, HasSubstr("Set Sleep Mode:1, Type:1\n"));
    EXPECT_THAT(text, HasSubstr("stop App PowerOnWait. exit sleep:1\n"));
    EXPECT_THAT(PowerLog(), HasSubstr("suspend\nresume timer\nsuspend\n"));
    EXPECT_TRUE(QuontaIds().empty()) << "the recorder is not woken";
    EXPECT_THAT(sandbox_.read("/sim/calls.log"), HasSubstr("S01app restart\n"));

    // The ignition ends the sleep: drive recording resumes.
    Bbsim({"acc", "on"});
    ASSERT_TRUE(WaitDone()) << log_.Text();
    sleeper_.join();
    EXPECT_EQ(out_.command, 0);
    EXPECT_EQ(AppGetSleepMode(), 0);
    EXPECT_EQ(AppGetSleepType(), 2);
    const std::string after = log_.Take();
    EXPECT_THAT(after, HasSubstr("stop App PowerOnWait. exit sleep:2\n"));
    EXPECT_THAT(after, HasSubstr("Set Sleep Mode:0, Type:2\n"));
    EXPECT_THAT(after, HasSubstr("stop App PowerOnWait. command:0\n"));
    EXPECT_THAT(PowerLog(), HasSubstr("resume acc\n"));
    EXPECT_EQ(QuontaIds(), std::vector<int>{IPC_MSG_ID_QUONTA_EXIT_SLEEP});
    EXPECT_THAT(sandbox_.read("/sim/sysfs.log"), HasSubstr("echo wakeup > /sys/devices/platform/n5/state\n"));
    EXPECT_EQ(sandbox_.read("/sys/devices/platform/pmic-watchdog/status"), "wakeup\n");
    EXPECT_THAT(sandbox_.read(APP_PARK_EVENT_FILE), HasSubstr("\n2\n0\n")) << "the parking period is kept";
    // One call of AppPowerOnWait slept twice here: once at the entry and once after the timer
    // wake.
    EXPECT_EQ(g_app.sleepCount, 2);

    // The clock and the chip both moved on by the timer's period (only a
    // timer wake moves them), each from its own time.
    const long long clockMoved = (long long)(Clock_GetSystemTime() - clockBefore);
    ASSERT_EQ(g_driverRefs.rtc->GetRTCTime(&chip), 1);
    const long long chipMoved = (long long)(mktime(&chip) - chipBefore);
    // The period written at the entry was 1800000 ms, which is 1800 s. The 120 s on top leave room
    // for the real time the test itself takes.
    EXPECT_GE(clockMoved, 1800);
    EXPECT_LT(clockMoved, 1800 + 120);
    EXPECT_GE(chipMoved, 1800);
    EXPECT_LT(chipMoved, 1800 + 120);
    EXPECT_EQ(g_app.cpuVoltageLevel, 92);
}

TEST_F(Sleep, TimerWakeWithTheBatteryBelowTheCutOffPowersOff)
{
    StartWait();
    ASSERT_TRUE(WaitSuspends(1)) << PowerLog();
    // Set while the unit is suspended, so the check after the wake is the first to meet it: 11.6 V
    // is 116, below 117, and the result is 6 instead of 1.
    Bbsim({"volt", "11.6"});
    Bbsim({"wake", "timer"});
    ASSERT_TRUE(WaitDone()) << log_.Text();
    sleeper_.join();
    EXPECT_EQ(out_.command, MICOM_CMD_VOLTAGE_CUT_OFF);
    EXPECT_EQ(out_.subtype, 0);
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("End Check Voltage. ret:6, dc:1, acc:0, type:12V, volt:11.6V(116), cutoff:11.7V(117)"));
    EXPECT_THAT(text, HasSubstr("stop App PowerOnWait. exit sleep:6\n"));
    EXPECT_THAT(text, HasSubstr("stop App PowerOnWait. command:8\n"));
    // That line belongs to the path that goes back to sleep, which a cut-off must not take.
    EXPECT_THAT(text, Not(HasSubstr("AHD RX wakeup skip")));
    EXPECT_EQ(QuontaIds(), std::vector<int>{IPC_MSG_ID_QUONTA_EXIT_SLEEP});
}

// What one wake-up right after the entry decides, by its source.
TEST_F(Sleep, EarlyWakesByTheirSource)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> bbsim;  // while suspended
        int radarDebug;
        // ret is the number printed after "exit sleep:". A type of -1 means that the sleep mode
        // and type are not checked for that case.
        int ret, type, command;
        const char* resume;
    };
    // The first two cases raise only the interrupt and leave the ignition off, so they end with 4
    // or 3. An ignition that is really on gives 2, as in the timer test.
    const Case cases[] = {
        {"ACC interrupt", {{"wake", "acc"}}, 0, 4, 4, 0, "resume acc\n"},
        {"ACC interrupt with radar debug", {{"wake", "acc"}}, 1, 3, 3, 0, "resume acc\n"},
        {"armed shock", {{"shock", "3", "--hold", "0.2"}}, 0, 3, 3, 0, "resume gsensor\n"},
        {"G-sensor wake", {{"wake", "gsensor"}}, 0, 3, 3, 0, "resume gsensor\n"},
        {"supply lost", {{"volt", "0"}}, 0, 5, -1, MICOM_CMD_DCOUT_POWER_OFF, "resume dc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a good supply and sleep mode 0, since the one before may have
        // left mode 1 behind.
        Bbsim({"volt", "12"});
        AppSetSleepMode(0, 0);
        g_app.radarDebug = c.radarDebug;
        // The power log keeps growing over the cases, so each one waits for one suspend more than
        // it found.
        const size_t before = Occurrences(PowerLog(), "suspend\n");
        StartWait();
        ASSERT_TRUE(WaitSuspends(before + 1)) << PowerLog();
        for (const auto& args : c.bbsim) Bbsim(args);
        ASSERT_TRUE(WaitDone()) << log_.Text();
        sleeper_.join();
        const std::string text = log_.Take();
        EXPECT_THAT(PowerLog(), HasSubstr(c.resume));
        EXPECT_THAT(text, HasSubstr("stop App PowerOnWait. exit sleep:" + std::to_string(c.ret) + "\n"));
        EXPECT_EQ(out_.command, c.command);
        if (c.type >= 0) {
            EXPECT_EQ(AppGetSleepMode(), 1);
            EXPECT_EQ(AppGetSleepType(), c.type);
        }
        EXPECT_EQ(QuontaIds(), std::vector<int>{IPC_MSG_ID_QUONTA_EXIT_SLEEP});
    }
    // g_app is global and outlives this fixture, so the debug setting is taken back.
    g_app.radarDebug = 0;
    Bbsim({"volt", "12"});
}

// With the automatic wake-up of the trigger files every timer wake is an
// event wake; a duration from the card too long for the timer is cut to
// the largest period it holds.
TEST_F(Sleep, AutomaticWakeUpPeriod)
{
    g_app.autoWakeupCheck = 1;
    g_app.autoWakeupDuration = 60;
    StartWait();
    ASSERT_TRUE(WaitSuspends(1)) << PowerLog();
    // The duration is in seconds and the timer takes milliseconds: 60 becomes 60000.
    EXPECT_THAT(sandbox_.read("/sim/sysfs.log"), HasSubstr("echo 60000 > /sys/power/sunxi_debug/time_to_wakeup_ms\n"));
    Bbsim({"wake", "timer"});
    ASSERT_TRUE(WaitDone()) << log_.Text();
    sleeper_.join();
    EXPECT_EQ(out_.command, 0);
    EXPECT_EQ(AppGetSleepMode(), 1);
    EXPECT_EQ(AppGetSleepType(), 3);
    // This kind of timer wake is decided without sampling the supply, unlike the one with the
    // check switched off.
    EXPECT_THAT(log_.Take(), Not(HasSubstr("Start Check Voltage")));

    // INT_MAX / 100 is 21474836 s, or 21474836000 ms, about ten times what an int holds. The value
    // written must be 2147483647, not a wrapped product.
    g_app.autoWakeupDuration = INT_MAX / 100;
    StartWait();
    ASSERT_TRUE(WaitSuspends(2)) << PowerLog();
    EXPECT_THAT(sandbox_.read("/sim/sysfs.log"),
                HasSubstr("echo 2147483647 > /sys/power/sunxi_debug/time_to_wakeup_ms\n"));
    Bbsim({"wake", "acc"});
    ASSERT_TRUE(WaitDone());
    sleeper_.join();
}

// The PMIC's watchdog holds its countdown while the unit sleeps: a suspend
// three times its interval long ends by the wake timer, not by a reset.
TEST_F(Sleep, SuspendLongerThanThePmicWatchdogIsNotReset)
{
    const pid_t pmic = sandbox_.startOutside("bbsim", {"pmic", "watch"});
    // The watcher must be running before the unit suspends, or the test would pass with no
    // watchdog there to fire.
    ASSERT_TRUE(sandbox_.waitLog("bbsim", "bbsim pmic: watching"));
    g_app.autoWakeupCheck = 1;
    g_app.autoWakeupDuration = 60;
    StartWait();
    ASSERT_TRUE(WaitSuspends(1)) << PowerLog();
    EXPECT_EQ(sandbox_.read("/sys/devices/platform/pmic-watchdog/status"), "sleep\n");
    // No wake is sent here: the 60 s timer has to run out by itself, which fits within the 120 s
    // of WaitDone.
    ASSERT_TRUE(WaitDone()) << PowerLog();
    sleeper_.join();
    // Compared as a whole, so a reset line from the watchdog would fail it too.
    EXPECT_EQ(PowerLog(), "suspend\nresume timer\n");
    EXPECT_EQ(AppGetSleepType(), 3);
    EXPECT_EQ(sandbox_.read("/sys/devices/platform/pmic-watchdog/status"), "wakeup\n");
    sandbox_.stop(pmic);
}

// The entry is refused while the ignition stays on; the wake-up then resumes
// the drive at once.
TEST_F(Sleep, IgnitionOnAtTheEntryResumesWithoutSuspending)
{
    // Undoes the ignition-off of the set-up before the wait starts, so the entry itself meets
    // acc:1.
    Bbsim({"acc", "on"});
    StartWait();
    ASSERT_TRUE(WaitDone()) << log_.Text();
    sleeper_.join();
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("[V526 Enter Sleep] DC or ACC Error dc:1, acc:1\n"));
    EXPECT_THAT(text, HasSubstr("stop App PowerOnWait. exit sleep:2\n"));
    EXPECT_EQ(out_.command, 0);
    EXPECT_EQ(AppGetSleepType(), 2);
    EXPECT_THAT(PowerLog(), Not(HasSubstr("suspend")));
}

TEST_F(Sleep, CpuVoltageStepsWithTheTemperature)
{
    // Recording with no event is the state in which a step is allowed; the cases further down
    // change one of the two at a time.
    g_tarskInfo.recordStatus = 1;
    g_tarskInfo.eventStatus = 0;
    g_app.cpuVoltageLevel = 92;
    Bbsim({"temp", "75"});
    // The driver reads the sensor in its own time, so the test waits until it reports the new
    // value before asking for a step.
    ASSERT_TRUE(WaitFor([] { return g_driverRefs.temp->GetTemperature() >= 75; }, 30s));
    log_.Take();
    // A call moves one step of 0.02 V: 92, 90, 88, 86. The fourth finds the lowest level, changes
    // nothing and still returns 1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AppAdjustCpuVoltage(), 1);
    EXPECT_EQ(g_app.cpuVoltageLevel, 86);
    std::string text = log_.Take();
    EXPECT_EQ(LinesWith(text, "[SYS VOLTAGE]").size(), 7u) << text;
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] DOWN 0.92V => 0.90V\n"));
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] DOWN 0.90V => 0.88V\n"));
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] DOWN 0.88V => 0.86V\n"));
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] 0.86V\n"));
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] DOWN done\n"));
    // The last two hex digits follow the level one to one: 0xA4 is 164 for 86 and 0xAA is 170 for
    // 92, both 78 above it.
    EXPECT_EQ(sandbox_.read("/sys/class/axp/axp_reg"), "84A4\n");
    EXPECT_THAT(Bbsim({"state"}), HasSubstr("cpu voltage: 0.86 V (0xA4)\n"));

    // Skipped while an event file is written or recording is stopped.
    for (int status : {1, 3}) {
        g_tarskInfo.eventStatus = status;
        EXPECT_EQ(AppAdjustCpuVoltage(), 0);
    }
    g_tarskInfo.eventStatus = 0;
    g_tarskInfo.recordStatus = 0;
    EXPECT_EQ(AppAdjustCpuVoltage(), 0);
    text = log_.Take();
    // One line for each of the two event states; the third refused call has its own reason and is
    // counted below.
    EXPECT_EQ(Occurrences(text, "[SYS VOLTAGE] record status is event. skip\n"), 2u);
    EXPECT_EQ(Occurrences(text, "[SYS VOLTAGE] record status is stopped. skip\n"), 1u);
    EXPECT_EQ(g_app.cpuVoltageLevel, 86);

    g_tarskInfo.recordStatus = 1;
    Bbsim({"temp", "65"});
    ASSERT_TRUE(WaitFor([] { return g_driverRefs.temp->GetTemperature() < 70; }, 30s));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AppAdjustCpuVoltage(), 1);
    EXPECT_EQ(g_app.cpuVoltageLevel, 92);
    text = log_.Take();
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] UP 0.86V => 0.88V\n"));
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] UP 0.90V => 0.92V\n"));
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] UP done\n"));
    EXPECT_EQ(sandbox_.read("/sys/class/axp/axp_reg"), "84AA\n");

    // A level off the steps is an error; so is writing one.
    g_app.cpuVoltageLevel = 87;
    // 87 lies between the steps 86 and 88. The temperature is still 65, so the refusal comes from
    // the way up, as its message shows.
    EXPECT_EQ(AppAdjustCpuVoltage(), 0);
    EXPECT_EQ(AppSetCpuVoltage(50), 0);
    text = log_.Take();
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] target voltage UP error:87/86\n"));
    EXPECT_THAT(text, HasSubstr("[SYS VOLTAGE] target voltage error:50/86\n"));
    // Both refusals come before any write: the register keeps the value for 0.92 V.
    EXPECT_EQ(sandbox_.read("/sys/class/axp/axp_reg"), "84AA\n");
}

// Uses the plain core without the drivers, as AppGetInterruptCnt needs only the interrupts file
// that each case lays out.
class InterruptCount : public tarsktest::SupervisorCore {};

TEST_F(InterruptCount, FirstMatchingLineOfTheBoardsFile)
{
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        const char* irq;
        int count;
    };
    // A name matches anywhere in a line, so "gsensor" also fits "gsensor-b", and the first
    // matching line with a colon decides: 3, not 9 or the sum of 12. Whatever gives no number
    // counts as 0.
    const Case cases[] = {
        {"laid out", "           CPU0\n 45:          7  gpio-int  gsensor\n 46:         12  gpio-int  acc\n", "acc",
         12},
        {"first of two lines", " 45: 3 gsensor\n 47: 9 gsensor-b\n", "gsensor", 3},
        {"line without a colon skipped", "gsensor 5\n 45: 8 gsensor\n", "gsensor", 8},
        {"no such line", " 45: 3 gsensor\n", "acc", 0},
        {"no count after the colon", " 45: gsensor\n", "gsensor", 0},
        {"missing file", nullptr, "gsensor", 0},
        {"no name", " 45: 3 gsensor\n", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sandbox is shared by all cases, so the missing-file case has to delete what the one
        // before it wrote.
        if (c.file)
            sandbox_.write("/proc/interrupts", c.file);
        else
            std::remove(sandbox_.path("/proc/interrupts").c_str());
        tarsktest::LogCapture log;
        EXPECT_EQ(AppGetInterruptCnt(c.irq), c.count);
        if (!c.file) {
            EXPECT_THAT(log.Text(), HasSubstr("AppGetInterruptCnt. Can't open /proc/interrupts file\n"));
        }
    }
}

}  // namespace
