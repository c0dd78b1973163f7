// The driver manager: creation order, the table and GetDriver, the mode push
// and sensor disable, teardown before an upgrade, the sound path, the ready
// wait and the upgrade log set-up.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app_device.h"
#include "driver_manager.h"
#include "driver_steps.h"
#include "gps.h"
#include "key.h"
#include "lcd.h"
#include "led.h"
#include "log_driver.h"
#include "rearcam.h"
#include "rtc.h"
#include "sandbox.h"
#include "settings_access.h"
#include "sound_table.h"
#include "temp.h"
#include "userdata.h"
#include "watchdog.h"
#include "wifi.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Stands in for a driver class of another subsystem: the common frame only.
class StandInDriver : public CDriverBase {
public:
    StandInDriver(int id, const char* name)
    {
        InitDriver(id, name, "BB_DEBUG_STANDIN");
        running_ = 1;
    }
    // Prints a line that names the deleted driver. The teardown test searches the captured output
    // for "~" plus the name to tell which objects were really deleted, so the format must stay in
    // step with that search.
    ~StandInDriver() override { DrvDebug(0, "~%s\n", name_); }
    int Create() override { return 1; }
    // There is no thread to join, so clearing both flags is the whole shutdown.
    int Destroy() override
    {
        running_ = 0;
        enabled_ = 0;
        return 1;
    }
    int Enable() override { return ThreadEnable(); }
    int Disable() override { return ThreadDisable(); }
};

// One factory serves every id: the manager passes in the id and name of the step it is creating,
// which lets the tests compare both against kOrder.
CDriverBase* MakeStandIn(DriverId id, const char* name)
{
    return new StandInDriver(id, name);
}

// The real GPS driver: it needs no device to be built.
CDriverBase* MakeGps(DriverId id, const char* name)
{
    CGps* gps = new CGps(id, name);
    // The typed reference has to be filled here, since the tests read the GPS power through
    // g_driverRefs and not through the table. MakeStandIn sets no such reference.
    g_driverRefs.gps = gps;
    return gps;
}

// The creation order, ids and names of the drivers of this system.
const std::vector<std::pair<int, std::string>> kOrder = {
    {10, "RTC Driver"},   {1, "Battery Driver"},   {2, "Gsensor Driver"},  {8, "Temp Driver"},
    {20, "Log Driver"},   {3, "GPS Driver"},       {4, "Key Driver"},      {5, "Led Driver"},
    {7, "SDcard Driver"}, {11, "Watchdog Driver"}, {12, "Lcd Driver"},     {13, "Speaker Driver"},
    {14, "Mic Driver"},   {0, "Audio Driver"},     {15, "RearCam Driver"}, {19, "UserData Driver"},
    {17, "Wifi Driver"},
};

// The driver table, the factories and the typed references are globals that outlive a test. This
// fixture empties them after each one, so every test starts with no drivers and no factories of
// its own.
class DriverManager : public testing::Test {
protected:
    void TearDown() override
    {
        // Deleting an empty entry is harmless, so ids without a driver need no check. The entry is
        // nulled at once so that GetDriver can't return a deleted object, and the null factory
        // lets a later DeviceDrvInit use the built-in classes again.
        for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
            delete g_driverTable.entry[id];
            g_driverTable.entry[id] = nullptr;
            DeviceDrvSetFactory(DriverId(id), nullptr);
        }
        // The references point at the objects just deleted, or at nothing, so they are reset
        // together with the table.
        g_driverRefs = DriverRefs();
    }
    void InitWithStandIns()
    {
        // The factories must be registered before DeviceDrvInit, which is the call that creates
        // the drivers.
        for (const auto& step : kOrder) DeviceDrvSetFactory(DriverId(step.first), &MakeStandIn);
        DeviceDrvInit();
    }
};

TEST_F(DriverManager, GetDriverOutsideTheTableOrWithoutDriverGivesNone)
{
    InitWithStandIns();
    // 6, 9, 16 and 18 are gaps in kOrder; the other values lie below 0 or above 20, its highest
    // id. The two integer limits catch a range check that looks at one end only.
    for (int id : {-1, 6, 9, 16, 18, 21, 22, INT_MAX, INT_MIN}) {
        EXPECT_EQ(GetDriver(id), nullptr) << id;
    }
    for (const auto& step : kOrder) {
        ASSERT_NE(GetDriver(step.first), nullptr) << step.second;
        EXPECT_EQ(GetDriver(step.first)->GetID(), step.first);
        EXPECT_EQ(std::string(GetDriver(step.first)->GetName()), step.second);
    }
}

TEST_F(DriverManager, InitCreatesInOrderAndLeavesLogAndUserDataDisabled)
{
    testing::internal::CaptureStdout();
    InitWithStandIns();
    std::string out = testing::internal::GetCapturedStdout();
    // Each search starts where the previous match ended, so a line printed too early is not found
    // and the test fails. For example, "Battery Driver, ID:1, Dbg:0" counts only if it comes after
    // "RTC Driver, ID:10, Dbg:0".
    size_t at = 0;
    for (const auto& step : kOrder) {
        std::string line = step.second + ", ID:" + std::to_string(step.first) + ", Dbg:0\n";
        size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in:\n" << out;
        at = found + line.size();
    }
    for (const auto& step : kOrder) {
        // These two are created by DeviceDrvInit like the rest but not enabled by it, hence the
        // expected 0.
        bool disabled = step.first == DRIVER_ID_LOG || step.first == DRIVER_ID_USERDATA;
        EXPECT_EQ(GetDriver(step.first)->IsEnabled(), disabled ? 0 : 1) << step.second;
    }
}

TEST_F(DriverManager, InitWithTheBuiltInClassesOnly)
{
    // The real drivers open their board files: give them the default board.
    bbtest::Sandbox sb;
    testing::internal::CaptureStdout();
    // The last step's result: the LED's start-up status mode.
    EXPECT_EQ(DeviceDrvInit(), 1);
    // The capture ends here, so the text checks below cover only what DeviceDrvInit printed, not
    // the output of the calls made at the end of the test.
    std::string out = testing::internal::GetCapturedStdout();
    // The classes this program has are created; every other step stays an
    // empty reference. The rear-camera and Wi-Fi drivers run no thread, so
    // their Enable finds nothing to enable.
    const std::vector<int> built = {DRIVER_ID_RTC,     DRIVER_ID_BATTERY, DRIVER_ID_GSENSOR, DRIVER_ID_TEMP,
                                    DRIVER_ID_KEY,     DRIVER_ID_LED,     DRIVER_ID_SDCARD,  DRIVER_ID_WATCHDOG,
                                    DRIVER_ID_LCD,     DRIVER_ID_SPEAKER, DRIVER_ID_MIC,     DRIVER_ID_AUDIO,
                                    DRIVER_ID_REARCAM, DRIVER_ID_WIFI};
    for (int id : built) {
        ASSERT_NE(GetDriver(id), nullptr) << id;
        const bool idle = id == DRIVER_ID_REARCAM || id == DRIVER_ID_WIFI;
        EXPECT_EQ(GetDriver(id)->IsEnabled(), idle ? 0 : 1) << id;
    }
    // A driver is reachable both by id and by its typed reference. Both must lead to the same
    // object, otherwise code using one route would act on a different driver than code using the
    // other.
    EXPECT_EQ(GetDriver(DRIVER_ID_LCD), static_cast<CDriverBase*>(g_driverRefs.lcd));
    EXPECT_EQ(GetDriver(DRIVER_ID_RTC), static_cast<CDriverBase*>(g_driverRefs.rtc));
    EXPECT_EQ(GetDriver(DRIVER_ID_TEMP), static_cast<CDriverBase*>(g_driverRefs.temp));
    EXPECT_EQ(GetDriver(DRIVER_ID_WATCHDOG), static_cast<CDriverBase*>(g_driverRefs.watchdog));
    EXPECT_EQ(GetDriver(DRIVER_ID_KEY), static_cast<CDriverBase*>(g_driverRefs.key));
    EXPECT_EQ(GetDriver(DRIVER_ID_LED), static_cast<CDriverBase*>(g_driverRefs.led));
    EXPECT_EQ(GetDriver(DRIVER_ID_REARCAM), static_cast<CDriverBase*>(g_driverRefs.rearCam));
    EXPECT_EQ(GetDriver(DRIVER_ID_WIFI), static_cast<CDriverBase*>(g_driverRefs.wifi));
    EXPECT_THAT(out, HasSubstr("Lcd Driver, ID:12, Dbg:0\n"));
    // The GPS driver is built with its reader dormant: Enable finds no thread.
    ASSERT_NE(g_driverRefs.gps, nullptr);
    EXPECT_EQ(GetDriver(DRIVER_ID_GPS), static_cast<CDriverBase*>(g_driverRefs.gps));
    EXPECT_EQ(GetDriver(DRIVER_ID_GPS)->IsEnabled(), 0);
    EXPECT_THAT(out, HasSubstr("[GPS Driver] thread enable error - already destroy\n"));
    EXPECT_THAT(out, HasSubstr("Key Driver, ID:4, Dbg:0, Max:3\n"));
    EXPECT_THAT(out, HasSubstr("[Wifi Driver] <<<<< WIFI POWER ON >>>>>\n"));
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio195/value"), "1\n");
    EXPECT_EQ(g_driverRefs.led->GetStatusMode(), 3);
    ASSERT_THAT(out, HasSubstr("[Led Driver] SetStatusMode - 3\n"));
    // The assertion just before is needed for this comparison: a missing LED line would give npos,
    // which is larger than any position and would pass as "later".
    EXPECT_GT(out.find("[Led Driver] SetStatusMode - 3\n"), out.find("[Wifi Driver] <<<<< WIFI POWER ON"))
        << "the last step, after the Wi-Fi driver";
    // The log and user-data drivers are built and left for the core to
    // enable.
    ASSERT_NE(g_driverRefs.log, nullptr);
    ASSERT_NE(g_driverRefs.userData, nullptr);
    EXPECT_EQ(GetDriver(DRIVER_ID_LOG), static_cast<CDriverBase*>(g_driverRefs.log));
    EXPECT_EQ(GetDriver(DRIVER_ID_USERDATA), static_cast<CDriverBase*>(g_driverRefs.userData));
    EXPECT_EQ(GetDriver(DRIVER_ID_LOG)->IsEnabled(), 0);
    EXPECT_EQ(GetDriver(DRIVER_ID_USERDATA)->IsEnabled(), 0);
    EXPECT_THAT(out, HasSubstr("[Log Driver] Log Driver, ID:20, Dbg:0, Kmsg:0, LogSize:49152, LogMax:800\n"));
    EXPECT_THAT(out, HasSubstr("[UserData Driver] UserData Driver, ID:19, Dbg:0\n"));
    for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
        // These three exist as well, but were checked separately above and are not in the built
        // list, so they must be skipped before testing that the remaining ids are empty.
        if (id == DRIVER_ID_GPS || id == DRIVER_ID_LOG || id == DRIVER_ID_USERDATA) continue;
        if (std::find(built.begin(), built.end(), id) == built.end()) {
            EXPECT_EQ(GetDriver(id), nullptr) << id;
        }
    }
    EXPECT_EQ(g_driverRefs.powerCtrl, nullptr);
    // With the other drivers missing, their operations do nothing.
    EXPECT_EQ(DeviceDrvGetRearCamCount(), 0);
    EXPECT_EQ(DeviceDrvIsRearCamConnected(0), 0);
    DeviceDrvSensorDisable();
    EXPECT_EQ(DeviceDrvWatchdogOff(), 1);
    EXPECT_EQ(DeviceDrvWatchdogPowerOffSet(), 1);
    EXPECT_EQ(DeviceDrvWatchdogPowerOffSetTime(9), 1);
    EXPECT_EQ(DeviceDrvWatchdogSleep(1), 1);
    // The call returns to its caller with the code it was given, 42 in and 42 out, and the test
    // goes on running after it.
    EXPECT_EQ(DeviceDrvAbort(42), 42);
    EXPECT_EQ(DeviceDrvPowerOffPrepare(), 0);
    DeviceDrvStop();
}

// Stopping differs from destroying: the objects stay in the table and GetDriver still finds them,
// only disabled. The fixture deletes them afterwards.
TEST_F(DriverManager, StopDisablesEveryDriverAndDeletesNone)
{
    InitWithStandIns();
    DeviceDrvStop();
    for (const auto& step : kOrder) {
        ASSERT_NE(GetDriver(step.first), nullptr) << step.second;
        EXPECT_EQ(GetDriver(step.first)->IsEnabled(), 0) << step.second;
    }
}

TEST_F(DriverManager, DestroyKeepsOnlySoundLedWatchdogLcdAndSpeaker)
{
    InitWithStandIns();
    // The speaker stays too: the sound driver plays the upgrade's prompts
    // through it.
    auto keep = [](int id) { return id == 0 || id == 5 || id == 11 || id == 12 || id == 13; };
    CDriverBase* kept[DRIVER_ID_COUNT] = {};
    // The pointers are noted before the teardown so that the check below proves the same objects
    // survived, not that new ones took their place.
    for (int id : {0, 5, 11, 12, 13}) kept[id] = GetDriver(id);
    testing::internal::CaptureStdout();
    DeviceDrvDestroy();
    std::string out = testing::internal::GetCapturedStdout();
    // Runs one step past the table at both ends. keep() is false for -1 and for DRIVER_ID_COUNT,
    // so kept is not read outside its bounds.
    for (int id = -1; id <= DRIVER_ID_COUNT; ++id) {
        if (keep(id)) {
            EXPECT_EQ(GetDriver(id), kept[id]) << id;
            EXPECT_EQ(GetDriver(id)->IsEnabled(), 1) << id;
        } else {
            EXPECT_EQ(GetDriver(id), nullptr) << id;
        }
    }
    for (const auto& step : kOrder) {
        // The two sides must agree: a destructor line for each driver that goes, none for each
        // that stays. This also catches an entry that was merely nulled without deleting its
        // driver.
        EXPECT_EQ(out.find("~" + step.second + "\n") != std::string::npos, !keep(step.first)) << step.second;
    }
}

TEST_F(DriverManager, RecordModePushAndSensorDisable)
{
    bbtest::Sandbox sb;
    for (const auto& step : kOrder) DeviceDrvSetFactory(DriverId(step.first), &MakeStandIn);
    DeviceDrvSetFactory(DRIVER_ID_GPS, &MakeGps);
    DeviceDrvInit();
    // DeviceDrvInit leaves most drivers enabled, so all are switched off first; an enabled driver
    // in the first case is then the work of the mode push.
    for (const auto& step : kOrder) GetDriver(step.first)->Disable();

    struct Case {
        int record, park, gsensorEvents, parkRear;
        int temp, gsensor, battery, rear, gpsPower;
    } cases[] = {
        // Parked in PARK mode: the rear camera follows the park setting.
        {1, 0, 1, 1, 1, 1, 1, 1, 0},
        {1, 0, 0, 0, 1, 0, 1, 0, 0},
        // DRIVE with the car driven: the rear camera always runs, the GPS
        // is powered.
        {0, 1, 1, 0, 1, 1, 1, 1, 1},
        // (0, 0): parked although the record mode is DRIVE; the GPS stays
        // as it was.
        {0, 0, 1, 0, 1, 1, 1, 0, 1},
    };
    // The cases depend on their order, because the GPS power is not reset between them: the last
    // one expects 1 only because the DRIVE case before it switched the power on.
    for (const Case& c : cases) {
        AppSetGsensorEventEnable(c.gsensorEvents);
        SetParkRearCameraUseValue(c.parkRear);
        testing::internal::CaptureStdout();
        DeviceDrvSetRecordMode(c.record, c.park);
        std::string out = testing::internal::GetCapturedStdout();
        // The two arguments use opposite codes: 1 means PARK for the record mode but DRIVE for the
        // park mode. The case (1, 0) therefore prints "recordMode:PARK, parkMode:PARK".
        std::string line = std::string("[Device Drv] recordMode:") + (c.record ? "PARK" : "DRIVE") +
                           ", parkMode:" + (c.park > 0 ? "DRIVE" : "PARK") + "\n";
        EXPECT_THAT(out, HasSubstr(line));
        EXPECT_EQ(GetDriver(DRIVER_ID_TEMP)->IsEnabled(), c.temp) << line;
        EXPECT_EQ(GetDriver(DRIVER_ID_GSENSOR)->IsEnabled(), c.gsensor) << line;
        EXPECT_EQ(GetDriver(DRIVER_ID_BATTERY)->IsEnabled(), c.battery) << line;
        EXPECT_EQ(GetDriver(DRIVER_ID_REARCAM)->IsEnabled(), c.rear) << line;
        EXPECT_EQ(g_driverRefs.gps->GetPower(), c.gpsPower) << line;

        // Turns off the G-sensor, temperature and rear-camera drivers but leaves the battery
        // driver as it was. It also gives the next case a disabled starting point for those three.
        DeviceDrvSensorDisable();
        EXPECT_EQ(GetDriver(DRIVER_ID_GSENSOR)->IsEnabled(), 0);
        EXPECT_EQ(GetDriver(DRIVER_ID_TEMP)->IsEnabled(), 0);
        EXPECT_EQ(GetDriver(DRIVER_ID_REARCAM)->IsEnabled(), 0);
        EXPECT_EQ(GetDriver(DRIVER_ID_BATTERY)->IsEnabled(), c.battery);
    }
    AppSetGsensorEventEnable(1);
    // After a wake-up the GPS is powered whatever the mode was.
    g_driverRefs.gps->SetPower(0, 3, 0);
    // The last case left the GPS powered, so it is switched off just before; the 1 read afterwards
    // can then come only from the wake-up.
    DeviceDrvWakeup();
    EXPECT_EQ(g_driverRefs.gps->GetPower(), 1);
}

// The mode push and the wake-up with the LED and rear-camera drivers.
TEST_F(DriverManager, RecordModePushSetsTheLedsAndTheRearCameraPower)
{
    bbtest::Sandbox sb;
    testing::internal::CaptureStdout();
    DeviceDrvInit();
    CLed* led = g_driverRefs.led;
    CRearCam* rear = g_driverRefs.rearCam;
    ASSERT_NE(led, nullptr);
    ASSERT_NE(rear, nullptr);
    SetSecurityLedValue(0, 1);  // driving: on
    SetSecurityLedValue(1, 0);  // parking: off
    struct Case {
        int record, park, parkRear;
        int status, security, ledPark;
        const char* dimming;
        const char* rearPower;
    } cases[] = {
        {0, 1, 0, 5, 1, 0, "5", "1"},  // DRIVE, driven: the rear camera always runs
        {1, 0, 0, 6, 0, 1, "7", "0"},  // PARK without the rear camera
        {1, 0, 1, 6, 0, 1, "7", "1"},
        {0, 0, 0, 5, 1, 0, "5", "0"},  // (0, 0): parked although the record mode is DRIVE
    };
    for (const Case& c : cases) {
        // The setting is stored before the push, because the push takes it into account when it
        // decides on the rear camera's power.
        SetParkRearCameraUseValue(c.parkRear);
        DeviceDrvSetRecordMode(c.record, c.park);
        // The LED values follow the record mode, while the rear camera follows the park argument
        // and its setting. In the last case, (0, 0) with the setting off, the LEDs show the
        // driving values 5, 1 and 0 although the rear camera's power is "0".
        EXPECT_EQ(led->GetStatusMode(), c.status) << c.record << c.park;
        EXPECT_EQ(led->GetSecurityMode(), c.security) << c.record << c.park;
        EXPECT_EQ(led->GetParkMode(), c.ledPark) << c.record << c.park;
        EXPECT_EQ(sb.read(LED_DIMMING_PATH), c.dimming) << c.record << c.park;
        EXPECT_EQ(sb.read(REARCAM_POWER_PATH), c.rearPower) << c.record << c.park;
    }
    // The last case left the rear camera off with its park setting at 0, so the "1" read next
    // shows that the wake-up powers it regardless of that setting.
    DeviceDrvWakeup();
    EXPECT_EQ(sb.read(REARCAM_POWER_PATH), "1");
    EXPECT_EQ(rear->IsPowerOn(), 1);
    // Power alone does not make a camera count as connected: the power is on here, yet both the
    // connection and the count stay at 0.
    EXPECT_EQ(DeviceDrvIsRearCamConnected(0), 0);
    EXPECT_EQ(DeviceDrvGetRearCamCount(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[RearCam Driver] <<<<< REAR CAMERA POWER OFF >>>>>\n"));
    EXPECT_THAT(out, HasSubstr("[Led Driver] SetSecurityMode - 0\n"));
}

TEST(SoundPath, BlockByLanguageAndTheTablesExceptions)
{
    bbtest::Sandbox sb;
    // Common folder of the normal sounds. Ids 106 and 111 come from the upgrade folder instead, so
    // their expected paths are spelled out in full.
    const std::string wav = "/mnt/blackbox/res/orbelin_wifi_no_lcd/wav/";
    struct Case {
        int language, id;
        std::string path;
    } cases[] = {
        {1, 0, wav + "eng/start_system.wav"},
        {2, 8, wav + "chi/no_sd.wav"},
        {3, 125, ""},  // Korean only
        {0, 125, wav + "kor/pd_effect.wav"},
        {0, 1, wav + "kor/turn_off.wav"},
        {1, 106, "/mnt/blackbox/upgrade/eng/start_system.wav"},
        {0, 111, "/mnt/blackbox/upgrade/kor/system_reset.wav"},
        {0, 117, wav + "on_autopark.wav"},  // no language folder
        {1, 118, wav + "eng/off_autopark.wav"},
        {1, 121, ""},
        {1, 126, ""},  // outside the table
        {1, -1, ""},
    };
    for (const Case& c : cases) {
        // GetSoundPath takes only the id and picks the language from the stored setting, so that
        // must be set first. The assertion after it stops the test if the setting did not take,
        // before a wrong path could be blamed on the table.
        SetLanguageTypeValue(c.language);
        ASSERT_EQ(GetLanguageTypeValue(), c.language);
        EXPECT_EQ(std::string(GetSoundPath(c.id)), c.path) << c.language << " " << c.id;
    }
    // A language outside the menu's values also falls back to Korean.
    EXPECT_EQ(SoundBlockOfLanguage(4), SOUND_BLOCK_KOR);
    EXPECT_EQ(SoundBlockOfLanguage(-3), SOUND_BLOCK_KOR);
    for (int b = 0; b < kSoundBlockCount; ++b) {
        // Ids 0 to 120 have a path in every language block. Gaps start only above that: 121 is
        // empty in English, and 125 is filled for Korean but empty for language 3.
        for (int id = 0; id < 121; ++id) EXPECT_STRNE(SoundTablePath(b, id), "") << b << " " << id;
    }
}

TEST(ReadyWait, ReadyOrTimedOut)
{
    int polls = 0;
    testing::internal::CaptureStdout();
    // The condition turns true on its third call. A count of exactly 3 afterwards shows that
    // polling goes on until then and stops as soon as the condition holds.
    EXPECT_EQ(DeviceDrvWaitReady("Battery", [&] { return ++polls >= 3; }), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(polls, 3);
    EXPECT_THAT(out, HasSubstr("[Battery] Wait Ready ..."));
    EXPECT_THAT(out, HasSubstr("[Battery] Wait Ready Complete(1).\n"));
    EXPECT_THAT(out, Not(HasSubstr("time out")));

    testing::internal::CaptureStdout();
    EXPECT_EQ(DeviceDrvWaitReady(
                  "RearCam", [] { return false; }, 300),
              0);
    out = testing::internal::GetCapturedStdout();
    // The completion line is printed after a time-out too, with 0 in the brackets, so its presence
    // alone does not mean the device was ready.
    EXPECT_THAT(out, HasSubstr("[RearCam] Wait Ready...time out.[RearCam] Wait Ready Complete(0).\n"));

    testing::internal::CaptureStdout();
    // The last argument, false, suppresses the completion line; the result is still returned.
    EXPECT_EQ(DeviceDrvWaitReady(
                  "Temp", [] { return true; }, 300, false),
              1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, Not(HasSubstr("Complete")));
}

TEST(ReadyWait, TemperatureWaitGivesTheFirstAverage)
{
    bbtest::Sandbox sb;
    // Runs while no temperature reference is set, which holds because the driver manager's fixture
    // clears the references after each of its tests.
    EXPECT_EQ(DeviceDrvTempWaitReady(), 0) << "no temperature driver";
    struct Case {
        const char* zone;
        int result;
    } cases[] = {{"45000\n", 45}, {"10000\n", 0}};
    for (const Case& c : cases) {
        // The reading is in place before the driver is built, so its first average already rests
        // on this value.
        sb.write(TEMP_ZONE0_PATH, c.zone);
        CTemp temp(DRIVER_ID_TEMP, "Temp Driver", nullptr);
        g_driverRefs.temp = &temp;
        testing::internal::CaptureStdout();
        // The result and the printed value can differ: "45000" gives 45 in both, whereas "10000"
        // prints temp:10 but returns 0, the same result as with no driver.
        EXPECT_EQ(DeviceDrvTempWaitReady(), c.result) << c.zone;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr("[Temp] Wait Ready ..."));
        EXPECT_THAT(
            out, HasSubstr("[Temp] Wait Ready Complete(1). temp:" + std::to_string(std::atoi(c.zone) / 1000) + "\n"));
        // The driver is a local object that ends with this pass of the loop, so the global
        // reference must be cleared before it would point at a destroyed object.
        g_driverRefs.temp = nullptr;
    }
}

TEST(FWUpgradeLogSetUp, LevelFromEnvironmentAndZeroedBuffer)
{
    setenv("BB_DEBUG_FWUP", "4", 1);
    FWUpgradeLogInit();
    EXPECT_EQ(FWUpgradeLogLevel(), 4);
    ASSERT_NE(FWUpgradeLogBuffer(), nullptr);
    for (int i = 0; i < kFWUpgradeLogSize; ++i) ASSERT_EQ(FWUpgradeLogBuffer()[i], 0);
    unsetenv("BB_DEBUG_FWUP");
    // The level is taken from the environment on every call, not just the first: with the variable
    // removed, a second set-up brings it from 4 back to 0.
    FWUpgradeLogInit();
    EXPECT_EQ(FWUpgradeLogLevel(), 0);
}

TEST(AppDeviceCalls, ModelAndSleepMode)
{
    EXPECT_STREQ(AppGetModelName(), "K47-R9M_1CH");
    testing::internal::CaptureStdout();
    EXPECT_EQ(AppSetSleepMode(1, 3), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Set Sleep Mode:1, Type:3\n"));
    EXPECT_EQ(AppGetSleepMode(), 1);
    EXPECT_EQ(AppGetSleepType(), 3);
    // The call returns the mode it was given, 1 above and 0 here. Being last, it also leaves the
    // sleep mode off for whatever runs next in this process.
    EXPECT_EQ(AppSetSleepMode(0, 0), 0);
}

}  // namespace
