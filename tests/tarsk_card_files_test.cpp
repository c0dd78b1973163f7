// The trigger files on the card: what the start-up scan makes of each file
// and its numbers (limits, defaults, bad values), the files acted on once,
// and the real supervisor meeting the files that end the scan (a reboot, a
// halt) and factory mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sys/wait.h>

#include "app_card_files.h"
#include "app_core.h"
#include "app_record.h"
#include "app_ui.h"
#include "bbclock.h"
#include "driver_table.h"
#include "ipc_ids.h"
#include "settings_access.h"
#include "speaker.h"
#include "tarsk_harness.h"
#include "text_order.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kConfig = "/mnt/mmc/CONFIG/";

using bbtest::Occurrences;

class CardFiles : public tarsktest::SupervisorCore {
protected:
    void SetUp() override
    {
        SupervisorCore::SetUp();
        sandbox_.write(kConfig + ".keep", "");
        TakeIpc(IPC_MSG_TYPE_QUONTA);
        TakeIpc(IPC_MSG_TYPE_VELMO);
    }
    void TearDown() override
    {
        g_driverRefs.speaker = nullptr;
        SupervisorCore::TearDown();
    }
    // A fresh cycle's state, then the scan over `files` (unit path, text).
    std::string Scan(const std::map<std::string, std::string>& files)
    {
        AppStateCycleReset();
        for (const auto& f : files) sandbox_.write(f.first, f.second);
        log_.Take();
        AppConfigFileCheck();
        return log_.Take();
    }

    tarsktest::LogCapture log_;
};

// One file (or a few) and what the scan must make of it.
struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
    std::function<void(const std::string& log)> check;
};

TEST_F(CardFiles, EachFileSwitchesItsBehaviourWithinTheLimitsOfItsNumbers)
{
    const Case cases[] = {
        {"autoevent",
         {{kConfig + "autoevent.txt", "15\n"}},
         {"Auto Event duration changed:15 sec\n",
          "Auto Event Generate. /mnt/mmc/CONFIG/autoevent.txt, Type:0, Duration:15\n"},
         {},
         [](const std::string&) {
             EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_EVENT), 1);
             EXPECT_EQ(g_app.autoEventType, 0);
             EXPECT_EQ(g_app.autoEventDuration, 15);
         }},
        {"autoevent and autogsensor: the G-sensor file wins",
         {{kConfig + "autoevent.txt", "15\n"}, {kConfig + "autogsensor.txt", "30\n"}},
         {"Auto Event Generate. /mnt/mmc/CONFIG/autogsensor.txt, Type:1000, Duration:30\n"},
         {},
         [](const std::string&) {
             EXPECT_EQ(g_app.autoEventType, 0x1000);
             EXPECT_EQ(g_app.autoEventDuration, 30);
         }},
        {"autoevent that cannot be read keeps 50 s",
         {{kConfig + "autoevent.txt", ""}},
         {"Duration:50\n"},
         {"Auto Event duration changed"},
         [](const std::string&) { EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_EVENT), 1); }},
        {"autoevent with seconds past the timer's range starts nothing",
         {{kConfig + "autoevent.txt", "9999999\n"}},
         {"Timer 22: a period of 9999999 sec is out of range, not started\n"},
         {},
         [](const std::string&) { EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_EVENT), 0); }},
        {"autoevent of 0 s starts nothing",
         {{kConfig + "autoevent.txt", "0\n"}},
         {"Timer 22: a period of 0 sec is out of range, not started\n"},
         {},
         [](const std::string&) { EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_EVENT), 0); }},
        {"randomevent 30/20 falls back to 10 and 50",
         {{kConfig + "randomevent.txt", "30\n20\n"}},
         {"Random Event Min changed:30 sec\n", "Random Event Max changed:20 sec\n",
          ", Type:0, Min:10, Max:50, duration:"},
         {},
         [](const std::string& log) {
             const size_t at = log.find("duration:");
             ASSERT_NE(at, std::string::npos);
             const int d = std::atoi(log.c_str() + at + 9);
             EXPECT_GE(d, 10);
             EXPECT_LE(d, 49);
             EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_RANDOM_EVENT), 1);
         }},
        {"autotouch",
         {{kConfig + "autotouch.txt", "7\n100\n200\n"}},
         {"Auto Touch Generate. /mnt/mmc/CONFIG/autotouch.txt, 100 X 200, Duration:7\n"},
         {},
         [](const std::string&) { EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_TOUCH), 1); }},
        {"park and the protections",
         {{kConfig + "park.txt", ""}, {kConfig + "lowvol_disable.txt", ""}, {kConfig + "lcdon.txt", ""}},
         {"Forced Park Recording.(1)\n", "Low Voltage Power Off Disable(1). /mnt/mmc/CONFIG/lowvol_disable.txt\n",
          "LCD always on(1). /mnt/mmc/CONFIG/lcdon.txt\n"},
         {},
         [](const std::string&) {
             EXPECT_EQ(g_tarskInfo.recordMode, 1);
             EXPECT_EQ(g_app.forcedPark, 1);
             EXPECT_EQ(g_app.lowVoltageProtect, 1);
             EXPECT_EQ(g_tarskInfo.lcdOn, 1);
         }},
        {"autostartstop 10/10 is a recorder test",
         {{kConfig + "autostartstop.txt", "10\n10\n"}},
         {"Auto Record startstop Generate. /mnt/mmc/CONFIG/autostartstop.txt, Start:10, Stop:10\n",
          " Encoder Test Mode(1). Ignore encoder error. \n"},
         {},
         [](const std::string&) {
             EXPECT_EQ(g_app.encoderTestMode, 1);
             EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_START_STOP), 1);
         }},
        {"autoreset keeps its default of 120 s",
         {{kConfig + "autoreset.txt", ""}},
         {"Auto Reset Generate. /mnt/mmc/CONFIG/autoreset.txt, Value:120\n"},
         {},
         [](const std::string&) { EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_RESET), 1); }},
        {"parktimeout in milliseconds; past the int32 range none",
         {{kConfig + "parktimeout.txt", "3000000\n"}},
         {"park timeout: 3000000 sec is out of range, not used\n", "park timeout duration :0 msec\n"},
         {},
         [](const std::string&) { EXPECT_EQ(g_app.parkTimeoutOverride, 0); }},
        {"autolcd 5 gives 20 s",
         {{kConfig + "autolcd.txt", "5\n"}},
         {"LCD OnOff Time Set:20\n"},
         {},
         [](const std::string&) {
             EXPECT_EQ(g_app.autoLcdPeriod, 20);
             EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_LCD_OFF), 1);
         }},
        {"autolcd 5000 gives 1000 s",
         {{kConfig + "autolcd.txt", "5000\n"}},
         {"LCD OnOff Time Set:1000\n"},
         {},
         [](const std::string&) { EXPECT_EQ(g_app.autoLcdPeriod, 1000); }},
        {"autolcd without a line starts no timer",
         {{kConfig + "autolcd.txt", ""}},
         {"LCD OnOff Time Set:-1\n", "Timer 43: a period of -1 sec is out of range, not started\n"},
         {},
         [](const std::string&) { EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_LCD_OFF), 0); }},
        {"autoadas periods",
         {{kConfig + "autoadas.txt", "3\n4\n"}},
         {"auto adas ldws duration :3000 msec\n", "auto adas stop&go duration :4000 msec\n"},
         {},
         [](const std::string&) {
             EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_LDWS), 1);
             EXPECT_EQ(IsTimerStart(APP_TIMER_ID_AUTO_STOP_GO), 1);
         }},
        {"gmt -03:30 and its line end",
         {{"/mnt/mmc/gmt.txt", "-03:30\n"}},
         {"Read GMT Time:-03:30, -12600(3:30)\n"},
         {},
         [](const std::string& log) {
             EXPECT_EQ(Occurrences(log, "Read GMT Time Error:"), 1) << log;
             EXPECT_EQ(GetNetTimeZoneSettingValue(), 11);
             EXPECT_TRUE(IsSettingUpdate());
         }},
        {"gmt with a third digit of the hours: the digit is an error, no overflow",
         {{"/mnt/mmc/gmt.txt", "+0999999999:00"}},
         {"Read GMT Time:+0999999999:00, +32400(9:0)\n", "Read GMT Time Error:9\n"},
         {},
         [](const std::string& log) {
             EXPECT_EQ(Occurrences(log, "Read GMT Time Error:"), 8) << log;
             EXPECT_EQ(GetNetTimeZoneSettingValue(), 30);
         }},
        {"format and delete_list are removed",
         {{kConfig + "format.txt", ""}, {"/mnt/mmc/delete_list.txt", "x"}},
         {"PC Viewer delete all files.(/mnt/mmc/CONFIG/format.txt)\n",
          "/mnt/mmc/CONFIG/format.txt file delete success.\n", "KS delete list is found.(/mnt/mmc/delete_list.txt)\n",
          "/mnt/mmc/delete_list.txt file delete success.\n"},
         {},
         nullptr},
        {"wifi switches and the system info",
         {{"/mnt/mmc/wifion.txt", ""}, {"/mnt/mmc/wifipwron.txt", ""}, {kConfig + "sys_info.txt", ""}},
         {"WIFI Timeout Disable(1)\n", "WIFI Power ON(1)\n", "SYSTEM info(1)\n"},
         {},
         [](const std::string&) {
             EXPECT_EQ(g_app.wifiTimeoutDisable, 1);
             EXPECT_EQ(g_app.wifiPowerOn, 1);
         }},
        {"debug mode tells the GUI",
         {{kConfig + "debug.txt", ""}},
         {"Debug Mode On(1)\n", "AppDebugModeUpdate. enable(1),"},
         {},
         nullptr},
        {"nothing on the card",
         {},
         {},
         {"Generate", "Debug Mode On", "Encoder Test Mode"},
         [](const std::string&) {
             EXPECT_EQ(g_app.autoLcdPeriod, -1);
             EXPECT_EQ(g_app.speakerVolumeOverride, -1);
             for (int id = 18; id <= 43; ++id) EXPECT_EQ(IsTimerStart(id), 0) << id;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KillAllTimer();
        SettingResetForTest();
        const std::string log = Scan(c.files);
        for (const std::string& line : c.logged) EXPECT_THAT(log, HasSubstr(line));
        for (const std::string& line : c.notLogged) EXPECT_THAT(log, Not(HasSubstr(line)));
        if (c.check) c.check(log);
        const std::vector<IPC_MSG> gui = TakeIpc(IPC_MSG_TYPE_VELMO);
        if (c.files.count(kConfig + "debug.txt")) {
            ASSERT_EQ(gui.size(), 1u);
            EXPECT_EQ(gui[0].id, IPC_MSG_ID_VELMO_INIT_DEBUG_MODE);
            EXPECT_EQ(gui[0].payload[0], 1) << "enable";
        } else {
            EXPECT_TRUE(gui.empty());
        }
        for (const auto& f : c.files) std::remove(sandbox_.path(f.first).c_str());
    }
    KillAllTimer();
}

TEST_F(CardFiles, TheSpeakerVolumeIsBoundedAndZeroMutes)
{
    CSpeaker speaker(DRIVER_ID_SPEAKER, "Speaker Driver");
    g_driverRefs.speaker = &speaker;
    struct {
        const char* text;
        int volume, mute;
    } const cases[] = {{"0\n", 0, 1}, {"150\n", 100, 0}, {"40\n", 40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string log = Scan({{kConfig + "volume.txt", c.text}});
        EXPECT_THAT(log, HasSubstr("Speaker Volume Set:" + std::to_string(c.volume) + "\n"));
        EXPECT_EQ(g_app.speakerVolumeOverride, c.volume);
        EXPECT_EQ(speaker.GetVolume(), c.volume);
        EXPECT_EQ(speaker.IsMute(), c.mute);
    }
}

TEST_F(CardFiles, TheTimeFileSetsAClockOfTheRightYearsOnlyAndIsAlwaysRemoved)
{
    const std::string file = kConfig + "timeset.txt";
    std::string log = Scan({{file, "2025-03-04 05:06:07\n"}});
    EXPECT_THAT(log, HasSubstr("Timeset found. time:2025-03-04 05:06:07\n"));
    EXPECT_THAT(log, HasSubstr("Timeset Update. 2025/03/04-05:06:07\n"));
    EXPECT_THAT(log, HasSubstr("Timeset /mnt/mmc/CONFIG/timeset.txt file delete success.\n"));
    EXPECT_FALSE(sandbox_.exists(file));
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_TIME_ADJUST), 1);
    struct tm now {};
    ASSERT_EQ(Clock_GetSystemTimeTM(&now), 0);
    EXPECT_EQ(now.tm_year + 1900, 2025);
    EXPECT_EQ(now.tm_mon + 1, 3);
    EXPECT_EQ(now.tm_mday, 4);
    EXPECT_EQ(now.tm_hour, 5);

    KillAllTimer();
    for (const char* text : {"2019-12-31 23:59:59\n", "yesterday\n"}) {
        SCOPED_TRACE(text);
        log = Scan({{file, text}});
        EXPECT_THAT(log, Not(HasSubstr("Timeset Update.")));
        EXPECT_THAT(log, HasSubstr(text[0] == '2' ? "Timeset invalid time. 2019/12/31-23:59:59\n"
                                                  : "Timeset parsing error. time:yesterday\n"));
        EXPECT_FALSE(sandbox_.exists(file));
        ASSERT_EQ(Clock_GetSystemTimeTM(&now), 0);
        EXPECT_EQ(now.tm_year + 1900, 2025) << "the clock unchanged";
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_TIME_ADJUST), 0);
    }
}

TEST_F(CardFiles, TheRecordingChangeStepsGoToTheRecorderOnlyWithMoreThanOneStep)
{
    const std::string file = kConfig + "autorecchange.txt";
    std::string log = Scan({{file, "FRONT\n5\n"}});
    EXPECT_THAT(log, HasSubstr("AUTO-REC-CHANGE : Auto Record Change Started. /mnt/mmc/CONFIG/autorecchange.txt\n"));
    EXPECT_THAT(log, Not(HasSubstr("AUTO-REC-CHANGE [")));
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_QUONTA).empty());

    // Two whole steps (a name cut to its field, a step of 0 s ending the
    // log lines) and a name without its seconds, which does not count.
    log = Scan({{file, "FRONTREAR1\n30\nREAR\n0\nLAST\n"}});
    RecordTestSteps steps;
    ASSERT_NO_FATAL_FAILURE(TakeRecord(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_TEST_RECORD, 128, &steps));
    EXPECT_EQ(steps.count, 2);
    EXPECT_EQ(steps.index, 0);
    EXPECT_STREQ(steps.step[0].name, "FRONTRE");
    EXPECT_EQ(steps.step[0].seconds, 30u);
    EXPECT_STREQ(steps.step[1].name, "REAR");
    EXPECT_EQ(steps.step[2].name[0], '\0');
    EXPECT_THAT(log, HasSubstr("AUTO-REC-CHANGE [0] FRONTRE : 30 sec\n"));
    EXPECT_THAT(log, Not(HasSubstr("AUTO-REC-CHANGE [1]")));
    EXPECT_THAT(log, HasSubstr("Auto Record Change Started."));
}

TEST_F(CardFiles, TheCalibrationAndTheKernelLevelFiles)
{
    sandbox_.write("/mnt/userdata/pointercal", "1 2 3");
    setenv("TSLIB_CALIBFILE", "/mnt/userdata/pointercal", 1);
    sandbox_.write("/proc/sys/kernel/printk", "7");
    const std::string log = Scan({{kConfig + "touch.txt", ""}, {kConfig + "kernel_debug.txt", "4\n"}});
    unsetenv("TSLIB_CALIBFILE");
    EXPECT_THAT(log, HasSubstr("/mnt/mmc/CONFIG/touch.txt clear file delete success.\n"));
    EXPECT_THAT(log, HasSubstr("/mnt/userdata/pointercal calibration file delete success.\n"));
    EXPECT_FALSE(sandbox_.exists(kConfig + "touch.txt"));
    EXPECT_FALSE(sandbox_.exists("/mnt/userdata/pointercal"));
    EXPECT_EQ(sandbox_.read("/proc/sys/kernel/printk"), "4\n");
}

// The automatic tests' expiries: what each posts to the state machine.
class AutoTests : public tarsktest::SupervisorCore {
protected:
    AutoTests() : SupervisorCore(false) {}
    void TearDown() override
    {
        KillAllTimer();
        SupervisorCore::TearDown();
    }
    // One expiry; the ids it posted.
    std::vector<int> Expire(int id)
    {
        SYSTEM_MSG m = SystemMessageMake(APP_MSG_TYPE_UI, APP_MSG_ID_UI_TIMER, id, 0);
        AppPowerCommand out{0, 0};
        EXPECT_EQ(AppUiDispatch(&m, &out), APP_UI_CONTINUE) << id;
        std::vector<int> ids;
        for (const tarsktest::Posted& p : TakePosted()) ids.push_back(p.id);
        return ids;
    }
    std::vector<int> ExpireTimes(int id, int times)
    {
        std::vector<int> all;
        for (int i = 0; i < times; ++i)
            for (int posted : Expire(id)) all.push_back(posted);
        return all;
    }

    tarsktest::LogCapture log_;
};

TEST_F(AutoTests, TheEventTimersPostEventsInTurnWhileRecording)
{
    constexpr int G = APP_MSG_ID_UI_GSENSOR, M = APP_MSG_ID_UI_MANUAL, MO = APP_MSG_ID_UI_MOTION;
    struct {
        const char* what;
        int timer, type, recordMode, recordStatus;
        std::vector<int> posted;
    } const cases[] = {
        {"drive", APP_TIMER_ID_AUTO_EVENT, 0, 0, 1, {G, M, G, M}},
        {"park", APP_TIMER_ID_AUTO_EVENT, 0, 1, 1, {G, M, MO, G}},
        {"G-sensor only", APP_TIMER_ID_AUTO_EVENT, 0x1000, 0, 1, {G, G, G, G}},
        {"stopped", APP_TIMER_ID_AUTO_EVENT, 0, 0, 0, {}},
        {"random, park", APP_TIMER_ID_AUTO_RANDOM_EVENT, 0, 1, 1, {G, M, MO, G}},
        {"random ignores the G-sensor-only type", APP_TIMER_ID_AUTO_RANDOM_EVENT, 0x1000, 0, 1, {G, M, G, M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_app.autoEventType = c.type;
        g_app.autoEventDuration = 15;
        g_app.randomEventMin = 10;
        g_app.randomEventMax = 50;
        g_tarskInfo.recordMode = c.recordMode;
        g_tarskInfo.recordStatus = c.recordStatus;
        EXPECT_EQ(ExpireTimes(c.timer, 4), c.posted);
        EXPECT_EQ(IsTimerStart(c.timer), 1) << "re-armed";
    }
    const std::string log = log_.Take();
    EXPECT_THAT(log, HasSubstr(std::string(37, '+') + "\n"));
    EXPECT_THAT(log, HasSubstr(" Auto Event(recordStatus:0, type:1000)\n"));
    EXPECT_THAT(log, HasSubstr(" Random Auto Event(recordStatus:1, type:0 duration:"));
}

TEST_F(AutoTests, TheRecorderAndPowerTestsPostTheirRequests)
{
    struct {
        const char* what;
        int timer, recordMode, recordStatus, autoParkType;
        std::vector<int> posted;
        const char* banner;
    } const cases[] = {
        {"start-stop while recording",
         APP_TIMER_ID_AUTO_START_STOP,
         0,
         1,
         0,
         {APP_MSG_ID_UI_DRIVE_STOP},
         " Auto StartStop:Start -> Stop \n"},
        {"start-stop stopped in park",
         APP_TIMER_ID_AUTO_START_STOP,
         1,
         0,
         0,
         {APP_MSG_ID_UI_PARK_START},
         " Auto StartStop:Stop -> Start \n"},
        {"park change from drive",
         APP_TIMER_ID_AUTO_PARK_CHANGE,
         0,
         1,
         0,
         {APP_MSG_ID_UI_BATTERY_ACC_OUT},
         " Auto Change:Drive -> Park \n"},
        {"park change from park",
         APP_TIMER_ID_AUTO_PARK_CHANGE,
         1,
         1,
         1,
         {APP_MSG_ID_UI_BATTERY_ACC_IN},
         " Auto Change:Park -> Drive \n"},
        {"park change while stopped", APP_TIMER_ID_AUTO_PARK_CHANGE, 1, 0, 1, {}, nullptr},
        {"reset", APP_TIMER_ID_AUTO_RESET, 0, 1, 0, {APP_MSG_ID_UI_BATTERY_DC_OUT}, " Auto Reset:Send DC-OUT \n"},
        {"stop&go", APP_TIMER_ID_AUTO_STOP_GO, 0, 1, 0, {APP_MSG_ID_UI_STOP_GO}, " Auto Stop&Go \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_tarskInfo.recordMode = c.recordMode;
        g_tarskInfo.recordStatus = c.recordStatus;
        g_app.autoParkType = c.autoParkType;
        g_app.autoStartDuration = 10;
        g_app.autoStopDuration = 10;
        g_app.autoParkDuration = 30;
        g_app.autoStopGoPeriod = 4000;
        StartTimer(c.timer, 100000);
        EXPECT_EQ(Expire(c.timer), c.posted);
        const std::string log = log_.Take();
        if (c.banner) {
            EXPECT_THAT(log, HasSubstr(c.banner));
        }
        EXPECT_EQ(IsTimerStart(c.timer), c.timer == APP_TIMER_ID_AUTO_RESET ? 0 : 1);
    }
    EXPECT_EQ(g_app.autoParkType, 0);

    // The lane warning alternates its side.
    g_app.autoLdwsPeriod = 3000;
    EXPECT_EQ(ExpireTimes(APP_TIMER_ID_AUTO_LDWS, 3),
              (std::vector<int>{APP_MSG_ID_UI_LDWS_LEFT, APP_MSG_ID_UI_LDWS_RIGHT, APP_MSG_ID_UI_LDWS_LEFT}));

    // The recorder's restart: in park only while no park change runs.
    TakeIpc(IPC_MSG_TYPE_QUONTA);
    g_tarskInfo.recordMode = 0;
    Expire(APP_TIMER_ID_AUTO_RESTART);
    g_tarskInfo.recordMode = 1;
    g_app.autoParkDuration = 30;
    Expire(APP_TIMER_ID_AUTO_RESTART);
    g_app.autoParkDuration = 0;
    Expire(APP_TIMER_ID_AUTO_RESTART);
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)),
              (std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_DRIVE_RESTART, IPC_MSG_ID_QUONTA_ENCODING_PARK_RESTART}));

    // The touch test only logs; the screen-off period is ignored.
    g_app.autoTouchX = 100;
    g_app.autoTouchY = 200;
    g_app.autoTouchDuration = 5;
    log_.Take();
    EXPECT_TRUE(Expire(APP_TIMER_ID_AUTO_TOUCH).empty());
    EXPECT_THAT(log_.Take(), HasSubstr(" Auto Touch(recordStatus:1, 100 X 200)\n"));
    EXPECT_TRUE(Expire(APP_TIMER_ID_AUTO_LCD_OFF).empty());
    EXPECT_THAT(log_.Take(), Not(HasSubstr("Not used")));
}

TEST_F(AutoTests, TheChannelChangeStopsRecordingForARestartWithoutTheRearCamera)
{
    g_tarskInfo.recordMode = 0;
    g_tarskInfo.recordStatus = 1;
    g_quontaInfo.rearConnect[0] = 1;
    g_quontaInfo.rearConnect[1] = 1;
    Expire(APP_TIMER_ID_AUTO_CHANNEL_CHANGE);
    EXPECT_EQ(g_quontaInfo.rearConnect[0], 0) << "no rear camera is connected";
    EXPECT_EQ(g_quontaInfo.rearConnect[1], 0);
    EXPECT_THAT(log_.Take(), HasSubstr(" Auto Channel Change: 1:0, 2:0 \n"));
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_REAR_CHANGE_DRIVE);
}

// The real supervisor with the files that end the scan.
TEST(CardFilesUnit, TheClearFileRebootsBeforeAnyLaterFileAndInitConfigHaltsTheStart)
{
    {
        bbtest::Sandbox box;
        box.write(kConfig + "clear.txt", "");
        box.write(kConfig + "config.bin", "x");
        box.write(kConfig + "autoevent.txt", "15\n");
        box.write("/mnt/userdata/setting.cfg.bak", "x");
        const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
        ASSERT_GT(tarsk, 0);
        ASSERT_TRUE(bbtest::WaitFor([&] { return box.read("/sim/power.log").find("reboot") != std::string::npos; },
                                    std::chrono::seconds(90)))
            << box.log("tarsk");
        ASSERT_TRUE(bbtest::WaitFor([&] { return !box.running(tarsk); }, std::chrono::seconds(30)));
        const std::string log = box.log("tarsk");
        EXPECT_THAT(log, HasSubstr("/mnt/mmc/CONFIG/clear.txt clear file delete success.\n"));
        EXPECT_THAT(log, HasSubstr("/mnt/userdata/setting.cfg.bak internal config file delete success.\n"));
        EXPECT_THAT(log, HasSubstr("/mnt/mmc/CONFIG/config.bin mmc config file delete success.\n"));
        EXPECT_THAT(log, Not(HasSubstr("Auto Event")));
        EXPECT_FALSE(box.exists(kConfig + "clear.txt"));
        EXPECT_FALSE(box.exists(kConfig + "config.bin"));
        EXPECT_FALSE(box.exists("/mnt/userdata/setting.cfg.bak"));
        EXPECT_TRUE(box.exists(kConfig + "autoevent.txt"));
    }
    {
        bbtest::Sandbox box;
        box.write("/mnt/mmc/initconfig.txt", "");
        box.write(kConfig + "debug.txt", "");
        const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
        ASSERT_GT(tarsk, 0);
        ASSERT_TRUE(bbtest::WaitFor([&] { return Occurrences(box.log("tarsk"), "Make init Config File\n") >= 2; },
                                    std::chrono::seconds(90)))
            << box.log("tarsk");
        const int status = box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
        EXPECT_TRUE(WIFEXITED(status)) << status;
        const std::string log = box.log("tarsk");
        EXPECT_THAT(log, Not(HasSubstr("Debug Mode On")));
        EXPECT_THAT(log, Not(HasSubstr("PowerOn Time")));
        EXPECT_TRUE(box.exists("/mnt/mmc/initconfig.txt"));
    }
}

TEST(CardFilesUnit, FactoryModeStartsTheRecorderForTheFactory)
{
    bbtest::Sandbox box;
    box.write(kConfig + "factory.txt", "");
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
    ASSERT_GT(tarsk, 0);
    ASSERT_TRUE(box.waitLog("tarsk", "-r2 -c2 -f1", std::chrono::seconds(90))) << box.log("tarsk");
    EXPECT_THAT(box.log("tarsk"), HasSubstr("Factory Mode Enable. /mnt/mmc/CONFIG/factory.txt\n"));
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

TEST(CardFilesUnit, TheLogSwitchesAndAutomaticTestsOfAStart)
{
    bbtest::Sandbox box;
    box.write(kConfig + "gpslog.txt", "");
    box.write(kConfig + "systemlog.txt", "");
    box.write(kConfig + "autoevent.txt", "3\n");
    box.write(kConfig + "autostartstop.txt", "3\n8\n");
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
    ASSERT_GT(tarsk, 0);
    const auto card = [&] { return box.read(kConfig + "systemlog.txt"); };
    // Standard output goes to the card from the first record start until
    // recording stops; the automatic events reach the recorder in turn.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            return bbtest::InOrder(box.log("tarsk"),
                                   {"[RECORD] Event Start - Gsensor", "[RECORD] Event Start - Manual"}) &&
                   Occurrences(card(), " Auto StartStop:Start -> Stop \n") > 0;
        },
        std::chrono::seconds(120)))
        << box.log("tarsk") << "\n---- card:\n"
        << card();
    std::string log = box.log("tarsk");
    EXPECT_TRUE(bbtest::InOrder(log, {"GPS Log Generate. /mnt/mmc/CONFIG/gpslog.txt\n",
                                      "System Log Generate. /mnt/mmc/CONFIG/systemlog.txt\n"}));
    EXPECT_THAT(card(), HasSubstr(" Auto Event(recordStatus:0, type:0)\n"));
    EXPECT_THAT(card(), HasSubstr(" Auto Event(recordStatus:0, type:1)\n"));

    // The stop sent standard output back; the next start opens the same logs
    // without reading the card again.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            const std::string now = box.log("tarsk");
            return bbtest::InOrder(now.substr(log.find("System Log Generate.")),
                                   {" Auto StartStop:Stop -> Start \n", "AppLogOptionCheck skip. already checked.\n",
                                    "GPS Log /mnt/mmc/CONFIG/gpslog.txt open."});
        },
        std::chrono::seconds(120)))
        << box.log("tarsk");
    log = box.log("tarsk");
    EXPECT_EQ(Occurrences(log, "GPS Log Generate."), 1u);
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

}  // namespace
