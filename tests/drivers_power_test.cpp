// The power-hold line, reboot and the simulated board's power model: the
// unit ends when the hold line is released without DC and on a reboot, as a
// power cut does; bbsim sets the lines the drivers read.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "battery.h"
#include "driver_manager.h"
#include "power_ctrl.h"
#include "power_model.h"
#include "sandbox.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The value file holds 1 while the unit keeps itself powered and 0 once the line is released.
const char kHoldValue[] = "/sys/class/gpio/gpio363/value";
const char kHoldDirection[] = "/sys/class/gpio/gpio363/direction";

// Runs `fn` in a forked child; the wait status. A child that returns from
// `fn` exits with 0: it was not cut off.
int InChild(const std::function<void()>& fn)
{
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        // _exit skips exit handlers and static destructors. The child shares the test framework's
        // state and must not run the parent's clean-up or go on with further tests.
        _exit(0);
    }
    int status = 0;
    // waitpid can return -1 when a signal interrupts it, so the wait is repeated until the child's
    // status has arrived.
    while (waitpid(pid, &status, 0) < 0) {}
    return status;
}

bool KilledBySigkill(int status)
{
    // SIGKILL cannot be caught, so no handler or destructor runs. That makes it the signal that
    // stands for a power cut.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string Trimmed(const std::string& s)
{
    // Some of the files end in a newline and others do not, depending on who wrote them last, so
    // trailing newlines and spaces are dropped before the comparison.
    std::string t = s;
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
}

TEST(PowerHold, HighFromCreationLowAfterHoldOffWhileDcKeepsTheUnit)
{
    bbtest::Sandbox sb;  // default board: 12 V, DC present
    testing::internal::CaptureStdout();
    {
        // The inner block ends the driver's life before the captured output is fetched, because
        // the line printed by its destructor is checked as well.
        CPowerCtrl power(DRIVER_ID_POWERCTRL, "PowerCtrl Driver");
        EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "1");
        EXPECT_EQ(Trimmed(sb.read(kHoldDirection)), "out");
        power.HoldOff();
        EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "0");
        power.Disable();  // the flag changes nothing about the line
        EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "0");
        power.HoldOn();
        EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "1");
        power.Enable();
        EXPECT_EQ(power.IsEnabled(), 1);
        power.Destroy();
        power.HoldOff();  // without a handle it only logs
        // Destroy came after HoldOn, so the line was high and must stay high. Releasing it through
        // a destroyed driver has no effect on the board.
        EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "1");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("PowerCtrl Driver, ID:18, Dbg:0\n"));
    EXPECT_THAT(out, HasSubstr(" Turn Off \n"));
    EXPECT_THAT(out, HasSubstr(" Turn On \n"));
    EXPECT_THAT(out, HasSubstr("[PowerCtrl Driver] disable\n"));
    EXPECT_THAT(out, HasSubstr("~PowerCtrl Driver\n"));
    // With DC present the two releases above cut nothing off, so the power model has logged no
    // event.
    EXPECT_EQ(sb.read("/sim/power.log"), "");
}

TEST(PowerHold, ManagerCreatesTheDriverOnFirstUseOutsideTheTable)
{
    bbtest::Sandbox sb;
    // The test covers creation on first use, so no driver may be left over from an earlier test in
    // the same process.
    ASSERT_EQ(g_driverRefs.powerCtrl, nullptr);
    DeviceDrvPowerHoldOff();  // first call: created (line high), then low
    ASSERT_NE(g_driverRefs.powerCtrl, nullptr);
    // Kept so that the later calls can be shown to use the same object and not create a second
    // one.
    CPowerCtrl* first = g_driverRefs.powerCtrl;
    EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "0");
    // The manager's table does not know this driver. Nothing that walks the table would free it,
    // so the test deletes it through g_driverRefs below.
    EXPECT_EQ(GetDriver(DRIVER_ID_POWERCTRL), nullptr);
    DeviceDrvPowerHoldOn();
    EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "1");
    DeviceDrvPowerCtrlPrepare();
    EXPECT_EQ(g_driverRefs.powerCtrl, first);
    EXPECT_EQ(Trimmed(sb.read(kHoldValue)), "1");
    delete g_driverRefs.powerCtrl;
    // Reset after the delete, so that a later first use creates a new driver and does not follow a
    // dangling pointer.
    g_driverRefs.powerCtrl = nullptr;
}

TEST(PowerModel, ReleasingTheHoldLineWithoutDcEndsTheUnit)
{
    bbtest::Sandbox sb;
    pid_t other = sb.start("/bin/sleep", {"60"});          // another process of the unit
    pid_t runner = sb.startOutside("/bin/sleep", {"60"});  // runs the unit from outside
    ASSERT_GT(other, 0);
    ASSERT_GT(runner, 0);
    sb.write("/sys/devices/platform/gpadc_iio/gp1data", "0\n");  // supply gone

    // Releasing the line kills the calling process, so it happens in a child and the test lives on
    // to look at the result.
    int status = InChild([] {
        CPowerCtrl power(DRIVER_ID_POWERCTRL, "PowerCtrl Driver");
        power.HoldOff();
    });
    EXPECT_TRUE(KilledBySigkill(status)) << status;
    EXPECT_EQ(sb.read("/sim/power.log"), "power off\n");
    // The other process may end a moment after the child, so its end is waited for. The runner
    // must still be alive afterwards, which shows that the kill is limited to the unit.
    EXPECT_TRUE(bbtest::WaitFor([&] { return !sb.running(other); }));
    EXPECT_TRUE(sb.running(runner));
}

TEST(PowerModel, HoldLineHighOrDcPresentKeepsTheUnit)
{
    bbtest::Sandbox sb;
    sb.write("/sys/devices/platform/gpadc_iio/gp1data", "0\n");
    // Driving the line high with no supply is the unit holding itself up.
    int status = InChild([] {
        CPowerCtrl power(DRIVER_ID_POWERCTRL, "PowerCtrl Driver");
        power.HoldOn();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The same call that ended the unit in the test before is harmless now, the supply being the
    // one difference.
    sb.write("/sys/devices/platform/gpadc_iio/gp1data", "1549\n");  // 12 V
    status = InChild([] {
        CPowerCtrl power(DRIVER_ID_POWERCTRL, "PowerCtrl Driver");
        power.HoldOff();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The file covers both children: neither the high line without supply nor the low line with
    // supply left an entry.
    EXPECT_EQ(sb.read("/sim/power.log"), "");
}

TEST(PowerModel, RebootDisarmsThePmicWatchdogAndEndsTheUnit)
{
    bbtest::Sandbox sb;
    // The watchdog is armed on a fresh board. Without this check the 0 read after the reboot would
    // prove nothing.
    ASSERT_EQ(Trimmed(sb.read("/sys/devices/platform/pmic-watchdog/enable")), "1");
    pid_t other = sb.start("/bin/sleep", {"60"});
    pid_t runner = sb.startOutside("/bin/sleep", {"60"});
    ASSERT_GT(other, 0);
    ASSERT_GT(runner, 0);

    // This test process only set BB_ROOT for itself: it is not part of the
    // unit and sees the call return.
    testing::internal::CaptureStdout();
    EXPECT_EQ(DeviceDrvReboot(0), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[System Reboot] /sys/devices/platform/pmic-watchdog/enable > 0\n"));
    EXPECT_THAT(out, HasSubstr("[System Reboot] reboot -nf"));
    // Compared without trimming: the driver writes the bare digit, without a newline.
    EXPECT_EQ(sb.read("/sys/devices/platform/pmic-watchdog/enable"), "0");
    EXPECT_EQ(sb.read("/sim/power.log"), "reboot -nf\n");
    EXPECT_THAT(sb.read("/sim/calls.log"), HasSubstr("reboot -nf\n"));
    EXPECT_TRUE(bbtest::WaitFor([&] { return !sb.running(other); }));
    EXPECT_TRUE(sb.running(runner));
}

TEST(PowerModel, RebootEndsTheCallingProgramOfTheUnit)
{
    bbtest::Sandbox sb;
    // If the simulated reboot returned, the shell would turn into a sleep under the same process
    // id and stay alive for 60 seconds. The end of the process therefore shows that the reboot
    // stopped its own caller.
    pid_t caller = sb.start("/bin/bash", {"-c", "\"$BB_ROOT/sim/bin/reboot\" -nf; exec sleep 60"});
    ASSERT_GT(caller, 0);
    EXPECT_TRUE(bbtest::WaitFor([&] { return !sb.running(caller); }));
    EXPECT_EQ(sb.read("/sim/power.log"), "reboot -nf\n");
}

TEST(PowerModel, RebootGoesOnWithoutThePmicWatchdogFile)
{
    bbtest::Sandbox sb;
    unlink(sb.path("/sys/devices/platform/pmic-watchdog/enable").c_str());
    EXPECT_EQ(DeviceDrvReboot(0), 1);
    // The missing file is skipped and not created, and the reboot is still carried out.
    EXPECT_FALSE(sb.exists("/sys/devices/platform/pmic-watchdog/enable"));
    EXPECT_EQ(sb.read("/sim/power.log"), "reboot -nf\n");
}

TEST(PowerModel, WatchdogRunExtForcesThePmic)
{
    bbtest::Sandbox sb;
    // The result is 1 whether or not the file exists, so a caller cannot tell from it that the
    // write was skipped.
    EXPECT_EQ(DeviceDrvWatchdogRunExt(), 1);
    EXPECT_EQ(sb.read("/sys/devices/platform/pmic-watchdog/force"), "2000");
    unlink(sb.path("/sys/devices/platform/pmic-watchdog/force").c_str());
    EXPECT_EQ(DeviceDrvWatchdogRunExt(), 1);  // skipped when the file is missing
    EXPECT_FALSE(sb.exists("/sys/devices/platform/pmic-watchdog/force"));
}

// bbsim volt writes the count that the battery driver, after its
// corrections, reads as the voltage given; the supervisor prints it as such.
TEST(PowerModel, TheSupplyReadsBackAsTheVoltageSet)
{
    bbtest::Sandbox sb;
    const std::string rear = "/sys/devices/platform/n5/status1";
    // The conversion takes the rear camera into account, so each voltage is tested in both states.
    // The assertion on the model makes sure that it has noticed the change before any voltage is
    // set.
    for (bool camera : {false, true}) {
        sb.write(rear, camera ? "3\n" : "0\n");
        ASSERT_EQ(PowerModelRearCameraConnected(), camera);
        for (const char* volts : {"12.0", "24.5", "11.5", "6.2", "17.8", "18.1", "29.9"}) {
            ASSERT_EQ(sb.run("bbsim", {"volt", volts}), 0) << volts;
            const int adc = std::atoi(sb.read("/sys/devices/platform/gpadc_iio/gp1data").c_str());
            char shown[16];
            // The value is rounded to one decimal, so a small error of the integer count is
            // hidden: 12040 mV still shows as 12.0.
            std::snprintf(shown, sizeof shown, "%02.1f", double(float(BatteryConvert(adc, camera) / 1000.0)));
            EXPECT_STREQ(shown, volts) << "adc " << adc << (camera ? " with" : " without") << " a rear camera";
            int mv = 0;
            ASSERT_TRUE(PowerModelSupplyMillivolts(&mv));
            // The power model has to arrive at exactly the millivolts of the driver's own
            // conversion; otherwise the two could disagree about whether DC is present.
            EXPECT_EQ(mv, BatteryConvert(adc, camera));
        }
    }
    // The camera is taken away first, because the count for a given voltage is worked out for the
    // current camera state.
    sb.write(rear, "0\n");
    ASSERT_EQ(sb.run("bbsim", {"volt", "12"}), 0);
    EXPECT_EQ(Trimmed(sb.read("/sys/devices/platform/gpadc_iio/gp1data")), "1549") << "the board's default";
}

TEST(BbsimBoard, LinesOfTheBoard)
{
    bbtest::Sandbox sb;
    const std::string bbsim = bbtest::BinDir() + "/bbsim";
    std::string out;

    ASSERT_EQ(sb.run(bbsim, {"state"}, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("acc: on\n"));
    EXPECT_THAT(out, HasSubstr("supply: 12.0 V (adc 1549), DC present\n"));
    EXPECT_THAT(out, HasSubstr("temperature: 45.0 C\n"));
    EXPECT_THAT(out, HasSubstr("i2c i2c-3: 0x18\n"));
    EXPECT_THAT(out, HasSubstr("i2c i2c-2: 0x30 0x31 0x32\n"));

    EXPECT_EQ(sb.run(bbsim, {"acc", "off"}), 0);
    // The raw line is inverted: 1 means the ignition is off and 0 that it is on.
    EXPECT_EQ(Trimmed(sb.read("/sys/devices/platform/soc/gpiokey/acc_raw")), "1");
    EXPECT_EQ(sb.run(bbsim, {"acc", "on"}), 0);
    EXPECT_EQ(Trimmed(sb.read("/sys/devices/platform/soc/gpiokey/acc_raw")), "0");

    struct Volt {
        const char* arg;
        int lo, hi;  // millivolts the driver's DC check reads
        // The table brackets the DC limit: 6.2 V counts as present and 5 V does not. The range of
        // 10 mV either way allows for the whole-number count, while 0 V must read exactly 0.
        bool dc;
    } volts[] = {{"24", 23990, 24010, true},
                 {"11.5", 11490, 11510, true},
                 {"6.2", 6190, 6210, true},
                 {"5", 4990, 5010, false},
                 {"0", 0, 0, false}};
    for (const Volt& v : volts) {
        ASSERT_EQ(sb.run(bbsim, {"volt", v.arg}), 0) << v.arg;
        // Starts at -1, so a call that left the value untouched would fail even in the row that
        // expects 0.
        int mv = -1;
        ASSERT_TRUE(PowerModelSupplyMillivolts(&mv));
        EXPECT_GE(mv, v.lo) << v.arg;
        EXPECT_LE(mv, v.hi) << v.arg;
        EXPECT_EQ(PowerModelDcPresent(), v.dc) << v.arg;
    }
    ASSERT_EQ(sb.run(bbsim, {"state"}, &out), 0);
    // The last row left the supply at 0 V, which is what the state shows here.
    EXPECT_THAT(out, HasSubstr("DC out\n"));

    EXPECT_EQ(sb.run(bbsim, {"temp", "71"}), 0);
    // The file holds thousandths of a degree, so 71 becomes 71000.
    EXPECT_EQ(Trimmed(sb.read("/sys/devices/virtual/thermal/thermal_zone0/temp")), "71000");

    // Bad input changes nothing.
    const std::string before = sb.read("/sys/devices/platform/gpadc_iio/gp1data");
    // The list covers a missing value, text, a negative number, one above the range, a unit suffix
    // and an exponent. Each is refused with exit code 2, and the readings taken before must still
    // stand afterwards.
    for (auto args : std::vector<std::vector<std::string>>{{"volt"},
                                                           {"volt", "abc"},
                                                           {"volt", "-1"},
                                                           {"volt", "31"},
                                                           {"volt", "12V"},
                                                           {"acc", "maybe"},
                                                           {"temp", "hot"},
                                                           {"temp", "1e9"}}) {
        EXPECT_EQ(sb.run(bbsim, args), 2) << args[0];
    }
    EXPECT_EQ(sb.read("/sys/devices/platform/gpadc_iio/gp1data"), before);
    EXPECT_EQ(Trimmed(sb.read("/sys/devices/virtual/thermal/thermal_zone0/temp")), "71000");
}

}  // namespace
