// The driver frame shared by every driver: construction line and debug
// levels, Enable/Disable/Destroy life cycle, the polling thread and its cycle
// timing; and the small frame-only drivers (LCD, gear).
#include <atomic>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

#include "bbclock.h"
#include "driver_table.h"
#include "gear.h"
#include "lcd.h"
#include "sandbox.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// A polling driver built the way the threaded drivers are.
class PollDriver : public CDriverBase {
public:
    PollDriver(int id, const char* name, int intervalMs) : interval_(intervalMs)
    {
        InitDriver(id, name, "BB_DEBUG_POLLTEST");
        Create();
    }
    ~PollDriver() override
    {
        DrvDebug(2, "~%s\n", name_);
        Destroy();
    }
    int Create() override
    {
        pollInterval_ = interval_;
        running_ = 1;
        return StartThread(&Entry);
    }
    int Destroy() override
    {
        StopThread();
        return 1;
    }
    int Enable() override { return ThreadEnable(); }
    int Disable() override { return ThreadDisable(); }

    std::atomic<int> enabledCycles{0};
    std::atomic<int> cycles{0};

private:
    static void* Entry(void* self)
    {
        static_cast<PollDriver*>(self)->Run();
        return nullptr;
    }
    void Run()
    {
        DrvDebug(0, "start Thread\n");
        // The first cycle a whole interval after the start, whatever the
        // host's uptime (the monotonic clock's zero).
        uint64_t last = Clock_GetSystemElapseMSEC();
        while (running_) {
            if (!WaitNextCycle(&last, pollInterval_)) break;
            ++cycles;
            if (enabled_) ++enabledCycles;
        }
        DrvDebug(2, "end Thread\n");
    }
    int interval_;
};

struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name_); }
    const char* name_;
};

TEST(DriverCycle, SleepBeforeTheNextCycle)
{
    struct Case {
        uint64_t last, now;
        int interval;
        int sleep;
    } cases[] = {
        {1000, 900, 10, 10},                    // the last cycle lies after now: a whole interval
        {1000, 1009, 10, 1},                    // interval - 1 ms passed: 1 ms
        {1000, 1050, 10, 1},                    // late: 1 ms, never a negative sleep
        {1000, 1000, 10, 9},                    // just ran: the rest up to interval - 1
        {1000, 1004, 10, 5}, {0, 5000, 50, 1},  // the battery thread starts from 0
        {1000, 1000, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriverCycleSleepMs(c.last, c.now, c.interval), c.sleep)
            << "last " << c.last << " now " << c.now << " interval " << c.interval;
    }
}

TEST(DriverFrame, ConstructionLogsNameIdAndLevelAndNothingAboveLevelZero)
{
    unsetenv("BB_DEBUG_POLLTEST");
    testing::internal::CaptureStdout();
    {
        PollDriver drv(8, "Poll Driver", 5);
        EXPECT_EQ(drv.GetID(), 8);
        EXPECT_STREQ(drv.GetName(), "Poll Driver");
        EXPECT_EQ(drv.IsEnabled(), 0);
        drv.Enable();
        drv.Destroy();
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Poll Driver, ID:8, Dbg:0\n"));
    EXPECT_THAT(out, HasSubstr("thread - create ok : pid - 0, tid - "));
    EXPECT_THAT(out, HasSubstr("thread enable\n"));
    EXPECT_THAT(out, Not(HasSubstr("thread - destroy")));
    EXPECT_THAT(out, Not(HasSubstr("end Thread")));
    EXPECT_THAT(out, Not(HasSubstr("~Poll Driver")));
}

TEST(DriverFrame, DebugLevelFromTheDriversVariable)
{
    ScopedEnv env("BB_DEBUG_POLLTEST", "2");
    testing::internal::CaptureStdout();
    {
        PollDriver drv(8, "Poll Driver", 5);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Poll Driver, ID:8, Dbg:2\n"));
    EXPECT_THAT(out, HasSubstr("~Poll Driver\n"));
    EXPECT_THAT(out, HasSubstr("thread - destroy\n"));
    EXPECT_THAT(out, HasSubstr("end Thread\n"));
}

TEST(DriverFrame, ThreadWorksOnlyWhileEnabledAndStopsOnDestroy)
{
    PollDriver drv(2, "Poll Driver", 2);
    ASSERT_TRUE(bbtest::WaitFor([&] { return drv.cycles.load() >= 3; }));
    EXPECT_EQ(drv.enabledCycles.load(), 0);
    drv.Enable();
    ASSERT_TRUE(bbtest::WaitFor([&] { return drv.enabledCycles.load() >= 3; }));
    drv.Disable();
    EXPECT_EQ(drv.IsEnabled(), 0);
    drv.Destroy();
    EXPECT_EQ(drv.IsRunning(), 0);
    int after = drv.cycles.load();
    drv.Destroy();  // a second Destroy finds nothing to stop
    EXPECT_EQ(drv.cycles.load(), after);
}

TEST(DriverFrame, DestroyWakesAThreadInItsSleep)
{
    // A poll interval far longer than the test: Destroy must not wait it out.
    PollDriver drv(2, "Poll Driver", 3600 * 1000);
    ASSERT_TRUE(bbtest::WaitFor([&] { return drv.IsRunning() != 0; }));
    drv.Destroy();
    EXPECT_EQ(drv.IsRunning(), 0);
    EXPECT_EQ(drv.cycles.load(), 0);
}

TEST(DriverFrame, EnableAndDisableAfterDestroyOnlyLogTheirError)
{
    // The generic threaded frame and the gear driver's frame behave alike.
    PollDriver poll(2, "Poll Driver", 5);
    CGear gear(0, "Gear Driver");
    CDriverBase* drivers[] = {&poll, &gear};
    for (CDriverBase* drv : drivers) {
        drv->Enable();
        drv->Destroy();
        testing::internal::CaptureStdout();
        drv->Enable();
        drv->Disable();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr("thread enable error - already destroy\n")) << drv->GetName();
        EXPECT_THAT(out, HasSubstr("thread disable error - already destroy\n")) << drv->GetName();
        EXPECT_EQ(drv->IsEnabled(), 0) << drv->GetName();
    }
}

TEST(GearDriver, FrameWithoutThread)
{
    testing::internal::CaptureStdout();
    CGear gear(0, "Gear Driver");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Gear Driver, ID:0, Dbg:0\n"));
    // Running from construction, so Enable succeeds although no thread runs.
    EXPECT_EQ(gear.IsRunning(), 1);
    gear.Enable();
    EXPECT_EQ(gear.IsEnabled(), 1);
    EXPECT_EQ(gear.GetFirstValue(), 0);
    gear.SetSecondValue(7);
    EXPECT_EQ(gear.GetSecondValue(), 7);
    EXPECT_EQ(gear.WaitIdle(3), 1);  // still running
    gear.Destroy();
    EXPECT_EQ(gear.WaitIdle(3), 0);
    gear.Create();
    EXPECT_EQ(gear.IsRunning(), 1);
}

TEST(LcdDriver, NoScreenAndDisableAlwaysLogs)
{
    unsetenv("BB_DEBUG_LCD");
    testing::internal::CaptureStdout();
    {
        CLcd lcd(DRIVER_ID_LCD, "Lcd Driver");
        EXPECT_EQ(lcd.IsPresent(), 0);
        lcd.LcdOn();
        lcd.SetBrightness(80);
        lcd.LcdOff();
        EXPECT_EQ(lcd.Create(), lcd.Destroy());
        lcd.Enable();
        EXPECT_EQ(lcd.IsEnabled(), 1);
        lcd.Disable();
        EXPECT_EQ(lcd.IsEnabled(), 0);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[Lcd Driver] Lcd Driver, ID:12, Dbg:0\n"));
    EXPECT_THAT(out, HasSubstr("[Lcd Driver] enable\n"));
    EXPECT_THAT(out, HasSubstr("[Lcd Driver] disable\n"));
    EXPECT_THAT(out, Not(HasSubstr("~Lcd Driver")));  // level 2
}

}  // namespace
