// The watchdog driver against the PMIC watchdog's files, the driver
// manager's watchdog steps over it, and the simulated chip itself: its
// countdown (stepped on a fake clock) and "bbsim pmic watch" resetting or
// cutting the unit.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver_manager.h"
#include "log_capture.h"
#include "sandbox.h"
#include "sim_pmic.h"
#include "text_order.h"
#include "watchdog.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kDir = "/sys/devices/platform/pmic-watchdog/";

// Files end in a newline, so without this "20\n" would not equal "20". An empty string comes back
// empty: back() may not be called on one, so empty() is tested first.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

using bbtest::Count;

// Each test creates its CWatchdog as a local, so the driver is gone before the sandbox and the log
// capture it works against are torn down.
class Watchdog : public testing::Test {
protected:
    std::string File(const char* name) { return Trim(sb_.read(kDir + name)); }
    void Write(const char* name, const std::string& value) { sb_.write(kDir + name, value + "\n"); }

    bbtest::Sandbox sb_;
    bbtest::LogCapture log_;
};

TEST_F(Watchdog, ArmsAtStartAndRefreshesWhetherEnabledOrNot)
{
    // 33 differs from the 20 expected below, so finding 20 there shows that the driver wrote it.
    Write("interval", "33");
    CWatchdog wd(DRIVER_ID_WATCHDOG, "Watchdog Driver");
    EXPECT_THAT(log_.Text(), HasSubstr("Watchdog Driver, ID:11, Dbg:0, stop:0\n"));
    ASSERT_TRUE(bbtest::WaitFor([&] { return File("refresh") == "1"; }));
    EXPECT_EQ(File("interval"), "20");
    EXPECT_THAT(log_.Text(), HasSubstr("\33[1m\33[31m[EXTERNAL WATCHDOG REFRESH START(20)]\33[0m\n"));
    // The next refresh comes within a poll, disabled as well.
    wd.Disable();
    // Clearing the mark makes the next "1" proof of a new refresh, not a leftover of the first.
    Write("refresh", "0");
    EXPECT_TRUE(bbtest::WaitFor([&] { return File("refresh") == "1"; }, std::chrono::seconds(5)));
    EXPECT_EQ(File("enable"), "1") << "untouched";
    EXPECT_EQ(File("force"), "0");
}

TEST_F(Watchdog, StoppedItLogsEveryPollAndWritesNothing)
{
    CWatchdog wd(DRIVER_ID_WATCHDOG, "Watchdog Driver");
    ASSERT_TRUE(bbtest::WaitFor([&] { return File("refresh") == "1"; }));
    wd.StopRefresh();
    EXPECT_EQ(wd.IsStopped(), 1);
    EXPECT_THAT(log_.Text(), HasSubstr("\33[1m\33[31m[EXTERNAL WATCHDOG REFRESH STOP]\33[0m\n"));
    Write("refresh", "0");
    // One line could come from a poll that ran before the 0 was written. A second shows that
    // polling went on after it and still left the file alone.
    ASSERT_TRUE(
        bbtest::WaitFor([&] { return Count(log_.Text(), "Watchdog Stopped\n") >= 2; }, std::chrono::seconds(8)));
    EXPECT_EQ(File("refresh"), "0");
    wd.StartRefresh();
    // The closing bracket right after START matters: the line logged at creation has "(20)" there
    // and would not match.
    EXPECT_THAT(log_.Text(), HasSubstr("[EXTERNAL WATCHDOG REFRESH START]"));
    EXPECT_TRUE(bbtest::WaitFor([&] { return File("refresh") == "1"; }, std::chrono::seconds(5)));
}

TEST_F(Watchdog, WithoutItsFilesItRunsAndWritesNothing)
{
    // std::remove needs the host's path, hence sb_.path(); read, write and exists take the path as
    // the unit sees it.
    for (const char* f : {"enable", "interval", "refresh", "force"}) std::remove(sb_.path(kDir + f).c_str());
    {
        // The block destroys the driver before the files are looked for, so its teardown is
        // covered by that check too.
        CWatchdog wd(DRIVER_ID_WATCHDOG, "Watchdog Driver");
        ASSERT_TRUE(bbtest::WaitFor([&] { return log_.Text().find("REFRESH START(") != std::string::npos; }));
        EXPECT_THAT(log_.Text(), HasSubstr("[EXTERNAL WATCHDOG REFRESH START()]"));
        wd.SetInterval(5);
        wd.Reset();
        wd.RunExternal();
    }
    for (const char* f : {"enable", "interval", "refresh", "force"}) EXPECT_FALSE(sb_.exists(kDir + f)) << f;
}

TEST_F(Watchdog, OperationsWriteTheirFiles)
{
    CWatchdog wd(DRIVER_ID_WATCHDOG, "Watchdog Driver");
    ASSERT_TRUE(bbtest::WaitFor([&] { return File("refresh") == "1"; }));
    Write("refresh", "0");
    wd.SetInterval(7);
    EXPECT_EQ(File("interval"), "7");
    // Read without waiting: SetInterval is expected to have refreshed by the time it returns.
    EXPECT_EQ(File("refresh"), "1");
    EXPECT_THAT(log_.Text(), HasSubstr("[EXTERNAL WATCHDOG REFRESH START(7)]"));
    wd.RunExternal();
    EXPECT_EQ(File("force"), "2000");
    EXPECT_THAT(log_.Text(), HasSubstr("[EXTERNAL WATCHDOG RUN EXT-WDG]"));
    wd.Reset();
    EXPECT_EQ(File("enable"), "0");
    EXPECT_THAT(log_.Text(), HasSubstr("[EXTERNAL WATCHDOG RESET]"));
}

TEST_F(Watchdog, ManagerStepsSetTheTimeOutAndStopOrKeepTheRefresh)
{
    CWatchdog wd(DRIVER_ID_WATCHDOG, "Watchdog Driver");
    ASSERT_TRUE(bbtest::WaitFor([&] { return File("refresh") == "1"; }));
    // The manager's steps find the driver through this global. It must be cleared before wd goes
    // out of scope, or it would dangle into later tests; the checks in between are all EXPECTs, so
    // a failed one does not skip that.
    g_driverRefs.watchdog = &wd;
    // The rows share one driver and depend on their order. "sleep keeping" follows a row that left
    // the refresh stopped, so its 0 shows a restart, and the last row has to bring the interval
    // back from 10 to 20.
    struct Case {
        const char* name;
        int (*step)();
        const char* printed;
        const char* interval;
        int stopped;
    } cases[] = {
        {"off", [] { return DeviceDrvWatchdogOff(); }, "[Watchdog Stop]\n", "20", 1},
        {"sleep keeping", [] { return DeviceDrvWatchdogSleep(1); }, "[Watchdog PowerOffSet]\n", "20", 0},
        {"power off", [] { return DeviceDrvWatchdogPowerOffSet(); }, "[Watchdog PowerOffSet]\n", "5", 1},
        {"power off in 10", [] { return DeviceDrvWatchdogPowerOffSetTime(10); }, "[Watchdog PowerOffSet time : 10]\n",
         "10", 1},
        {"sleep", [] { return DeviceDrvWatchdogSleep(0); }, "[Watchdog PowerOffSet]\n", "20", 1},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.step(), 1) << c.name;
        // An exact comparison: any other output to stdout during the step would fail it.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_EQ(File("interval"), c.interval) << c.name;
        EXPECT_EQ(wd.IsStopped(), c.stopped) << c.name;
    }
    g_driverRefs.watchdog = nullptr;
    // Without the driver they print and change nothing.
    Write("interval", "3");
    testing::internal::CaptureStdout();
    EXPECT_EQ(DeviceDrvWatchdogPowerOffSet(), 1);
    EXPECT_EQ(DeviceDrvWatchdogSleep(1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // 3 is none of the values the steps write (5, 10 or 20), so neither call touched the file.
    EXPECT_EQ(File("interval"), "3");
}

// ------------------------------------------------------------ the chip

class PmicChip : public Watchdog {
protected:
    // A write of the refresh file with a modification time of its own (two
    // writes within one file-time tick would show the same one).
    void Refresh()
    {
        Write("refresh", "1");
        struct timespec times[2];
        times[0].tv_sec = 0;
        // Leaves the access time as it is; only the modification time is set.
        times[0].tv_nsec = UTIME_OMIT;
        // Whole seconds apart: the first call stamps 1000001, the second 1000002, so each refresh
        // looks new to the chip however quickly they follow.
        times[1].tv_sec = 1000000 + ++refreshes_;
        times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, sb_.path(kDir + "refresh").c_str(), times, 0), 0);
    }
    // Not trimmed, unlike File(), so expected texts include the newline.
    std::string PowerLog() { return sb_.read("/sim/power.log"); }

    // A member of the derived class, so it is built after the sandbox and destroyed before it.
    SimPmicWatchdog chip_;
    int refreshes_ = 0;
};

TEST_F(PmicChip, CountdownRestartsOnRefreshAndIntervalAndRunsOutIntoAReset)
{
    EXPECT_EQ(chip_.Poll(1000), SimPmicEvent::kNone);  // armed: 20 s from now
    EXPECT_EQ(chip_.Poll(20900), SimPmicEvent::kNone);
    Refresh();
    // Without the refresh this poll would be the reset, as 1000 + 20000 = 21000. A refresh seen at
    // the very moment the time is up still counts.
    EXPECT_EQ(chip_.Poll(21000), SimPmicEvent::kNone);  // 20 s from here
    EXPECT_EQ(chip_.Poll(40900), SimPmicEvent::kNone);
    Write("interval", "5");
    EXPECT_EQ(chip_.Poll(41000), SimPmicEvent::kNone);  // 5 s from here
    EXPECT_EQ(chip_.Poll(45900), SimPmicEvent::kNone);
    EXPECT_EQ(PowerLog(), "");

    pid_t unit = sb_.start("/bin/sleep", {"60"});
    Write("force", "2000");
    // The new interval was seen at 41000, so the time is up at 41000 + 5000 = 46000.
    EXPECT_EQ(chip_.Poll(46000), SimPmicEvent::kReset);
    EXPECT_EQ(PowerLog(), "watchdog reset\n");
    EXPECT_TRUE(bbtest::WaitFor([&] { return !sb_.running(unit); })) << "the unit's processes end";
    // The reset restores the power-up values: the interval was 5 and force 2000 just before.
    EXPECT_EQ(File("interval"), "20");
    EXPECT_EQ(File("force"), "0");
    EXPECT_EQ(File("enable"), "1");
    // Powered up again: the next countdown is 20 s.
    EXPECT_EQ(chip_.Poll(47000), SimPmicEvent::kNone);
    // The countdown starts at the first poll after the reset, 47000. Counted from the reset itself
    // it would have ended at 66000, before this poll.
    EXPECT_EQ(chip_.Poll(66900), SimPmicEvent::kNone);
    EXPECT_EQ(chip_.Poll(67000), SimPmicEvent::kReset);
}

TEST_F(PmicChip, DisarmedOrAsleepItHoldsTheCountdown)
{
    Write("enable", "0");
    EXPECT_EQ(chip_.Poll(0), SimPmicEvent::kNone);
    // Five times the interval has passed, and nothing happens while enable is 0.
    EXPECT_EQ(chip_.Poll(100000), SimPmicEvent::kNone);
    Write("enable", "1");
    EXPECT_EQ(chip_.Poll(100000), SimPmicEvent::kNone);
    Write("status", "sleep");
    EXPECT_EQ(chip_.Poll(110000), SimPmicEvent::kNone);
    EXPECT_EQ(chip_.Poll(500000), SimPmicEvent::kNone);
    Write("status", "wakeup");
    EXPECT_EQ(chip_.Poll(500000), SimPmicEvent::kNone);  // 20 s from the wake-up
    // The wake-up gives a full 20 s. Carrying on with the 10 s left when it fell asleep would have
    // ended at 510000.
    EXPECT_EQ(chip_.Poll(519900), SimPmicEvent::kNone);
    EXPECT_EQ(PowerLog(), "");
    EXPECT_EQ(chip_.Poll(520000), SimPmicEvent::kReset);
}

TEST_F(PmicChip, WithoutSupplyItCutsTheUnitAndRestsUntilTheSupplyIsBack)
{
    ASSERT_EQ(sb_.run("bbsim", {"volt", "0"}), 0);
    EXPECT_EQ(chip_.Poll(0), SimPmicEvent::kNone);
    // The time is up as usual after 20 s, but with the voltage at 0 the result is a power-off, not
    // a reset.
    EXPECT_EQ(chip_.Poll(20000), SimPmicEvent::kPowerOff);
    EXPECT_EQ(PowerLog(), "watchdog power off\n");
    EXPECT_EQ(chip_.Poll(100000), SimPmicEvent::kNone);
    EXPECT_EQ(chip_.Poll(1000000), SimPmicEvent::kNone);
    EXPECT_EQ(PowerLog(), "watchdog power off\n") << "an unpowered chip counts nothing";
    ASSERT_EQ(sb_.run("bbsim", {"volt", "12"}), 0);
    EXPECT_EQ(chip_.Poll(1000000), SimPmicEvent::kNone);
    // Counted from the first poll with the supply back: 1000000 + 20000.
    EXPECT_EQ(chip_.Poll(1020000), SimPmicEvent::kReset);
}

TEST_F(PmicChip, APowerCutOfTheBoardStopsTheChipToo)
{
    ASSERT_EQ(sb_.run("bbsim", {"volt", "0"}), 0);
    EXPECT_EQ(chip_.Poll(0), SimPmicEvent::kNone);
    // The entry of a cut made by something other than the chip. Without it the poll at 100000
    // would be far past the 20 s and add the chip's own line.
    sb_.write("/sim/power.log", "power off\n");
    EXPECT_EQ(chip_.Poll(100000), SimPmicEvent::kNone);
    EXPECT_EQ(PowerLog(), "power off\n");
}

TEST_F(PmicChip, WatchResetsAFrozenUnitAndShowsInTheState)
{
    // This test runs on the real clock, so a short interval keeps it quick.
    Write("interval", "1");
    pid_t unit = sb_.start("/bin/sleep", {"60"});
    pid_t chip = sb_.start("bbsim", {"pmic", "watch"});
    // The chip reports once the unit is down and its files are back.
    ASSERT_TRUE(sb_.waitLog("bbsim", "bbsim pmic: watchdog reset\n")) << sb_.log("bbsim");
    EXPECT_EQ(PowerLog(), "watchdog reset\n");
    EXPECT_TRUE(bbtest::WaitFor([&] { return !sb_.running(unit); }));
    EXPECT_TRUE(sb_.running(chip)) << "the chip outlives the reset";
    // The newline keeps a pid such as 12 from matching the start of 123.
    EXPECT_THAT(sb_.read("/sim/outside.pids"), HasSubstr(std::to_string(chip) + "\n"));
    std::string state;
    ASSERT_EQ(sb_.run("bbsim", {"state"}, &state), 0);
    // Checked in two halves because the age between them varies. The interval reads 20, not the 1
    // written above, since the reset restored it.
    EXPECT_THAT(state, HasSubstr("pmic watchdog: enable 1, interval 20 s, refreshed "));
    EXPECT_THAT(state, HasSubstr(" s ago, force 0, status wakeup\n"));
    int status = sb_.stop(chip, SIGTERM);
    // WIFEXITED is false for a process killed by the signal, so the chip has to catch SIGTERM and
    // exit with 0 itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_THAT(sb_.read("/sim/outside.pids"), Not(HasSubstr(std::to_string(chip) + "\n")));
}

}  // namespace
