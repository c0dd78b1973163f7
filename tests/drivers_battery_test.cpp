// The battery and power-line driver: ADC conversion and corrections, the
// noise filter, the voltage type, the ACC debounce, low voltage, DC out with
// the supercapacitor rule, and the driver on the simulated board's files and
// in the driver manager.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_ids.h"
#include "battery.h"
#include "driver_manager.h"
#include "gsensor.h"
#include "rearcam.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "system_msg.h"

namespace {

using testing::HasSubstr;

constexpr int kMsgKey = 47124712;

TEST(BatteryVoltage, AdcToMillivoltsOnTheThreeSegments)
{
    struct Case {
        int adc, mv;
    } cases[] = {
        {0, 1800},     {630, 6000},   {631, 6006},   {1080, 9000},  {1081, 9007},
        {1535, 12250}, {1915, 14964}, {1916, 15007}, {2500, 19333},
    };
    for (const Case& c : cases) EXPECT_EQ(BatteryAdcToMillivolts(c.adc), c.mv) << c.adc;
}

TEST(BatteryVoltage, CorrectionsForTheInputStageAndTheRearCamera)
{
    struct Case {
        int mv, rear, corrected;
    } cases[] = {
        {12000, 1, 11750}, {12000, 0, 11650},                // 12 V system
        {24000, 1, 23600}, {24000, 0, 23500},                // 24 V system
        {17999, 1, 17749}, {18000, 1, 17600}, {349, 0, 99},  // 99 or less after the drop: as it is
        {350, 0, 0},                                         // ...100 drops to 0 without a rear camera
        {200, 1, 0},       {-500, 0, 0},                     // never below 0
    };
    for (const Case& c : cases) EXPECT_EQ(BatteryCorrectMillivolts(c.mv, c.rear), c.corrected) << c.mv << "/" << c.rear;
    EXPECT_EQ(BatteryConvert(1535, 1), 12000);
    EXPECT_EQ(BatteryConvert(1535, 0), 11900);
}

TEST(BatteryVoltage, NoiseFilter)
{
    struct Case {
        int before, previous, current;
        bool accepted;
    } cases[] = {
        {12000, 12000, 12000, true},  {12000, 12000, 12500, true},
        {12000, 12000, 12501, false}, {12000, 12000, 12600, false},  // 600 mV above: noise
        {12000, 12600, 12600, true},                                 // the same reading again is near the mean
        {12600, 12600, 12600, true},  {12000, 12000, 11500, true},
        {12000, 12000, 11499, false}, {0, 0, 0, false},  // nothing measured yet: no 0 V in the average
        {-1, -1, 12000, false},                          // the first reading after start is not trusted alone
        {-1, 12000, 12000, false},    {12000, 12000, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatteryNoiseAccept(c.before, c.previous, c.current), c.accepted)
            << c.before << " " << c.previous << " " << c.current;
}

// The ADC count that the driver reads as at least `mv` (no rear camera).
int AdcFor(int mv)
{
    for (int adc = 0; adc < 4096; ++adc) {
        if (BatteryConvert(adc, 0) >= mv) return adc;
    }
    return 4095;
}

// The world of a driver without its thread, on a clock of its own.
struct FakeIo : BatteryIo {
    int adc = AdcFor(12000);
    int acc = 1;
    uint64_t now = 1000000;
    int rear = -1;        // no rear-camera driver
    bool linked = false;  // the rear-camera driver of the table instead (GetDriver(15))
    std::vector<int> posted;

    int ReadAdc(char* text, int size) override
    {
        std::snprintf(text, size_t(size), "%d\n", adc);
        return adc;
    }
    int ReadAdc2() override { return 0; }
    int ReadAcc() override { return acc; }
    uint64_t NowMs() override { return now; }
    void Post(int id) override { posted.push_back(id); }
    int RearCamUse() override { return 0; }
    int RearCamPower() override { return linked ? BatteryIo::RearCamPower() : rear; }
    void RearCamSetPower(int on) override
    {
        if (linked) {
            BatteryIo::RearCamSetPower(on);
        } else {
            rear = on;
        }
    }
};

class SteppedBattery : public testing::Test {
protected:
    void SetUp() override { SettingResetForTest(); }
    void Start(int acc, int park)
    {
        io.acc = acc;
        bat = std::make_unique<CBattery>(DRIVER_ID_BATTERY, "Battery Driver", &io, false);
        bat->ThreadStart();
        bat->SetParkMode(park);
        bat->Enable();
    }
    void Step(int cycles = 1)
    {
        for (int i = 0; i < cycles; ++i) {
            io.now += uint64_t(bat->PollInterval());
            bat->Cycle();
        }
    }
    // Until the voltage window is full and the DC window has its five samples.
    void Settle()
    {
        for (int i = 0; i < 200 && bat->GetVoltage() <= 0.0f; ++i) Step();
        ASSERT_GT(bat->GetVoltage(), 0.0f);
        Step(6);
        ASSERT_EQ(bat->PollInterval(), 50);
    }

    bbtest::Sandbox sb{false};
    FakeIo io;
    std::unique_ptr<CBattery> bat;
};

TEST_F(SteppedBattery, VoltageTypeAndCutOffAtStart)
{
    struct Case {
        int mv, cutoffSetting, type;
        float limit;
    } cases[] = {
        {12000, 0, 12, 11.7f}, {13800, 3, 12, 12.3f}, {17900, 0, 12, 11.7f},
        {24000, 0, 24, 23.7f}, {27600, 2, 24, 24.1f},
    };
    for (const Case& c : cases) {
        SetCutoffVoltValue(c.cutoffSetting);
        io.adc = AdcFor(c.mv);
        Start(1, 0);
        EXPECT_EQ(bat->IsReady(), 1);
        EXPECT_EQ(bat->GetVoltageType(), c.type) << c.mv;
        EXPECT_FLOAT_EQ(bat->GetLowVoltageLimit(), c.limit) << c.mv;
        Settle();
        EXPECT_NEAR(bat->GetVoltage(), c.mv / 1000.0f, 0.2f);
        EXPECT_EQ(bat->GetDcStatus(), 1);
        EXPECT_TRUE(io.posted.empty());
    }
}

TEST_F(SteppedBattery, AccDebounce)
{
    struct Case {
        const char* what;
        int reference;               // ACC at start: 1 in, 0 out
        std::vector<int> changedMs;  // stretches in the other state, the reference between them
        int posted;                  // 0: nothing
    } cases[] = {
        {"out for 1 s", 1, {1000}, 0},
        {"out for more than 1 s", 1, {1050}, APP_MSG_ID_UI_BATTERY_ACC_OUT},
        {"out twice, back between", 1, {800, 800}, 0},
        {"in for 9 s", 0, {9000}, 0},
        {"in for more than 9 s", 0, {9050}, APP_MSG_ID_UI_BATTERY_ACC_IN},
        {"in twice, back between", 0, {6000, 6000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io = FakeIo();
        io.rear = 0;  // a rear camera, switched off
        Start(c.reference, c.reference ? 0 : 1);
        Settle();
        EXPECT_EQ(bat->GetAccStatus(), c.reference);
        const int other = c.reference ? 0 : 1;
        for (int ms : c.changedMs) {
            io.acc = other;
            Step(ms / 50);
            io.acc = c.reference;
            Step();
        }
        if (c.posted) {
            // Posted once, on the cycle past the debounce; then the ACC
            // check rests until the state machine enables the driver again.
            io.acc = other;
            Step(40);
            ASSERT_EQ(io.posted, std::vector<int>({c.posted}));
            EXPECT_EQ(bat->GetAccStatus(), other);
            EXPECT_EQ(bat->IsEnabled(), 1);
            bat->Enable();
            Step(40);
            EXPECT_EQ(io.posted.size(), 1u);  // the new reference is the new state
        } else {
            Step(40);
            EXPECT_TRUE(io.posted.empty());
            EXPECT_EQ(bat->GetAccStatus(), c.reference);
        }
        // ACC coming in powers the rear camera at once.
        EXPECT_EQ(io.rear, c.reference ? 0 : 1);
    }
}

TEST_F(SteppedBattery, LowVoltageInParkForSixtySeconds)
{
    SetCutoffVoltValue(0);  // 11.7 V
    io.adc = AdcFor(11450);
    Start(0, 1);
    bat->SetLowVoltageEvent(1);
    Settle();
    // 40 s low, a few seconds back above the cut-off, then low again: the 60 s
    // start again from the second dip.
    Step(40000 / 50);
    io.adc = AdcFor(11850);
    Step(3000 / 50);
    io.adc = AdcFor(11450);
    Step(3000 / 50);  // the window follows within a second
    Step(55000 / 50);
    EXPECT_TRUE(io.posted.empty());
    Step(5000 / 50);
    ASSERT_EQ(io.posted, std::vector<int>({APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE}));
    EXPECT_EQ(bat->IsEnabled(), 0);
    Step(100);
    EXPECT_EQ(io.posted.size(), 1u);
}

TEST_F(SteppedBattery, LowVoltageOnlyWithAccOutAndTheEventEnabled)
{
    SetCutoffVoltValue(0);
    for (int acc : {1, 0}) {
        io = FakeIo();
        io.adc = AdcFor(11000);
        Start(acc, 1);
        // ACC in with the event on, or ACC out with it off.
        bat->SetLowVoltageEvent(acc);
        Settle();
        Step(70000 / 50);
        EXPECT_TRUE(io.posted.empty()) << acc;
    }
}

TEST_F(SteppedBattery, DcOutAndTheSupercapacitor)
{
    struct Case {
        const char* what;
        int acc, park;
        bool full;
        bool postedAtFirstLostCycle;
    } cases[] = {
        {"drive, ACC in, supercap full", 1, 0, true, false},
        {"drive, ACC out, supercap full", 0, 0, true, false},
        {"park, supercap full", 0, 1, true, true},
        {"drive, supercap charging", 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io = FakeIo();
        Start(c.acc, c.park);
        Settle();
        if (c.full) {
            Step(1000 / 50);
            ASSERT_EQ(bat->IsSupercapFull(), 1);
        } else {
            ASSERT_EQ(bat->IsSupercapFull(), 0);
        }
        io.adc = 0;  // supply lost
        uint64_t firstLost = 0;
        bool postedFirst = false;
        for (int i = 0; i < 20 && io.posted.empty(); ++i) {
            Step();
            if (bat->GetDcRaw() == 0 && firstLost == 0) {
                firstLost = io.now;
                postedFirst = !io.posted.empty();
            }
        }
        ASSERT_EQ(io.posted, std::vector<int>({APP_MSG_ID_UI_BATTERY_DC_OUT}));
        EXPECT_EQ(postedFirst, c.postedAtFirstLostCycle);
        if (!c.postedAtFirstLostCycle) {
            // Ridden out for 100 ms: posted on the first cycle after that.
            EXPECT_GT(io.now - firstLost, 99u);
            EXPECT_LE(io.now - firstLost, 150u);
        }
        EXPECT_EQ(bat->GetDcStatus(), 0);
        EXPECT_EQ(bat->IsEnabled(), 0);
        EXPECT_EQ(bat->IsSupercapFull(), c.full ? 1 : 0);
        Step(20);
        EXPECT_EQ(io.posted.size(), 1u);
    }
}

// The rear-camera driver of the driver table: switched off when the supply
// is lost while driving, on again when the ignition comes in.
TEST_F(SteppedBattery, DcOutSwitchesTheRearCameraOffAndAccInOn)
{
    const char kPower[] = "/sys/devices/platform/n5/sensor_power_en";
    sb.write(kPower, "0");
    CRearCam rear(DRIVER_ID_REARCAM, "RearCam Driver");
    g_driverTable.entry[DRIVER_ID_REARCAM] = &rear;
    rear.SetPower(1);
    ASSERT_EQ(sb.read(kPower), "1");
    io.linked = true;
    Start(1, 0);  // drive, ACC in
    Settle();
    Step(1000 / 50);
    ASSERT_EQ(bat->IsSupercapFull(), 1);
    io.adc = 0;
    for (int i = 0; i < 20 && io.posted.empty(); ++i) Step();
    EXPECT_EQ(io.posted, std::vector<int>({APP_MSG_ID_UI_BATTERY_DC_OUT}));
    EXPECT_EQ(sb.read(kPower), "0");
    EXPECT_EQ(rear.IsPowerOn(), 0);

    io = FakeIo();
    io.linked = true;
    Start(0, 1);  // parked, ACC out
    Settle();
    io.acc = 1;
    Step();
    EXPECT_EQ(sb.read(kPower), "1");
    EXPECT_EQ(rear.IsPowerOn(), 1);
    g_driverTable.entry[DRIVER_ID_REARCAM] = nullptr;
}

TEST_F(SteppedBattery, SupplyBackAfterDcOutStartsAFreshEnablePeriod)
{
    Start(1, 1);
    Settle();
    io.adc = 0;
    Step(10);
    ASSERT_EQ(io.posted, std::vector<int>({APP_MSG_ID_UI_BATTERY_DC_OUT}));
    io.adc = AdcFor(12000);
    bat->Enable();
    Settle();
    Step(20);
    EXPECT_EQ(bat->GetDcStatus(), 1);
    EXPECT_EQ(bat->GetDcRaw(), 1);
    EXPECT_EQ(io.posted.size(), 1u);
}

TEST(BatteryOnTheBoard, AdcTextAccLineAndDcCheck)
{
    bbtest::Sandbox sb;
    SettingResetForTest();
    CBattery bat(DRIVER_ID_BATTERY, "Battery Driver", nullptr, false);
    // The default board: 12 V, ACC on.
    EXPECT_EQ(ReadAccStatus(), 1);
    EXPECT_EQ(bat.CheckDc(), 1);
    char text[128] = {};
    bat.GetAdcText(text, sizeof text);
    EXPECT_STREQ(text, "1549\n");
    // The input is active low; a missing line reads as ACC in.
    sb.write("/sys/devices/platform/soc/gpiokey/acc_raw", "1\n");
    EXPECT_EQ(ReadAccStatus(), 0);
    std::remove(sb.path("/sys/devices/platform/soc/gpiokey/acc_raw").c_str());
    EXPECT_EQ(ReadAccStatus(), 1);
    // Supply lost: an ADC of 0, or a supply below the DC-out level.
    sb.write("/sys/devices/platform/gpadc_iio/gp1data", "0\n");
    EXPECT_EQ(bat.CheckDc(), 0);
    ASSERT_EQ(sb.run("bbsim", {"volt", "5.5"}), 0);
    EXPECT_EQ(bat.CheckDc(), 0);
    ASSERT_EQ(sb.run("bbsim", {"volt", "12.6"}), 0);
    EXPECT_EQ(bat.CheckDc(), 1);
    EXPECT_EQ(CBattery::ClassifyAdc(100), -1);
    EXPECT_EQ(CBattery::ClassifyAdc(101), 0);
    EXPECT_EQ(CBattery::ClassifyAdc(2001), 1);
}

// The driver's own thread on the board: the ignition switched off shorter
// and longer than its debounce.
TEST(BatteryOnTheBoard, IgnitionOffShorterAndLongerThanTheDebounce)
{
    bbtest::Sandbox sb;
    SettingResetForTest();
    SystemMessageInit(kMsgKey, "battery-test");
    SystemMessageClear(0);
    auto bat = std::make_unique<CBattery>(DRIVER_ID_BATTERY, "Battery Driver");
    ASSERT_TRUE(bbtest::WaitFor([&] { return bat->IsReady() != 0; }));
    bat->SetParkMode(0);
    bat->Enable();
    ASSERT_TRUE(bbtest::WaitFor([&] { return bat->GetVoltage() > 0.0f; }));
    EXPECT_NEAR(bat->GetVoltage(), 12.0f, 0.005f);  // the board's 12 V, as the driver reads it
    SYSTEM_MSG msg;

    // Off only until the driver has seen it (a cycle, far below the debounce).
    ASSERT_EQ(sb.run("bbsim", {"acc", "off"}), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return bat->GetAccRaw() == 0; }));
    ASSERT_EQ(sb.run("bbsim", {"acc", "on"}), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return bat->GetAccRaw() == 1; }));
    EXPECT_LE(SystemMessageReceiveTimed(&msg, APP_MSG_TYPE_UI, 1500), 0);
    EXPECT_EQ(bat->GetAccStatus(), 1);

    ASSERT_EQ(sb.run("bbsim", {"acc", "off"}), 0);
    ASSERT_GT(SystemMessageReceiveTimed(&msg, APP_MSG_TYPE_UI, 10000), 0);
    EXPECT_EQ(msg.type, APP_MSG_TYPE_UI);
    EXPECT_EQ(msg.id, APP_MSG_ID_UI_BATTERY_ACC_OUT);
    EXPECT_EQ(bat->GetAccStatus(), 0);
    EXPECT_EQ(bat->GetAccRaw(), 0);
    bat.reset();
    SystemMessageRemove();
}

// Created by the driver manager: the start-up wait, the mode push and the
// teardown reach the battery and the G-sensor.
TEST(BatteryInTheManager, StartUpModePushAndStop)
{
    bbtest::Sandbox sb;
    SettingResetForTest();
    testing::internal::CaptureStdout();
    DeviceDrvInit();
    std::string out = testing::internal::GetCapturedStdout();
    CBattery* bat = g_driverRefs.battery;
    CGsensor* gs = g_driverRefs.gsensor;
    ASSERT_NE(bat, nullptr);
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(GetDriver(DRIVER_ID_BATTERY), static_cast<CDriverBase*>(bat));
    EXPECT_EQ(GetDriver(DRIVER_ID_GSENSOR), static_cast<CDriverBase*>(gs));
    EXPECT_THAT(out, HasSubstr("[Battery] Wait Ready ..."));
    EXPECT_THAT(out, HasSubstr("[Battery] Wait Ready Complete(1).\n"));
    EXPECT_EQ(bat->IsReady(), 1);
    EXPECT_EQ(bat->IsEnabled(), 1);
    EXPECT_EQ(gs->IsEnabled(), 1);

    DeviceDrvSetRecordMode(1, 0);  // PARK, parked
    EXPECT_EQ(bat->GetParkMode(), 1);
    EXPECT_EQ(gs->GetRecordMode(), 1);
    int x = 0;
    gs->GetTriggers(&x, nullptr, nullptr);
    EXPECT_EQ(x, 192);
    DeviceDrvSetRecordMode(0, 1);  // DRIVE, driven
    EXPECT_EQ(bat->GetParkMode(), 0);
    gs->GetTriggers(&x, nullptr, nullptr);
    EXPECT_EQ(x, 256);
    EXPECT_EQ(DeviceDrvGetAccRaw(), bat->GetAccRaw());

    testing::internal::CaptureStdout();
    DeviceDrvStop();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gs->IsRunning(), 0);
    EXPECT_EQ(bat->IsEnabled(), 0);

    for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
        delete g_driverTable.entry[id];
        g_driverTable.entry[id] = nullptr;
    }
    g_driverRefs = DriverRefs();
}

}  // namespace
