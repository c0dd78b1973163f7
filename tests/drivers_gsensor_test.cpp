// The G-sensor driver against the simulated board's register files: which
// chip it finds, what it reads from it, its trigger levels, the shock rule
// and the sleep/wake programming; shocks come from `bbsim shock`.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_ids.h"
#include "bbclock.h"
#include "gsensor.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "system_msg.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47114711;

std::string ChipFile(int address);

// A chip register file: 256 bytes, the given registers set.
void WriteChip(const bbtest::Sandbox& sb, int address, const std::vector<std::pair<int, int>>& regs)
{
    std::string file(256, '\0');
    for (const auto& r : regs) file[size_t(r.first)] = char(r.second);
    sb.write(ChipFile(address), file);
}

std::string ChipFile(int address)
{
    char name[32];
    std::snprintf(name, sizeof name, "/dev/i2c-3/0x%02x", address);
    return name;
}

uint8_t ChipByte(const bbtest::Sandbox& sb, int address, int reg)
{
    std::string file = sb.read(ChipFile(address));
    return file.size() == 256 ? uint8_t(file[size_t(reg)]) : 0;
}

void SetChipByte(const bbtest::Sandbox& sb, int address, int reg, int value)
{
    std::string file = sb.read(ChipFile(address));
    ASSERT_EQ(file.size(), 256u);
    file[size_t(reg)] = char(value);
    sb.write(ChipFile(address), file);
}

// An empty bus 3 (the default layout has a BMA253 at 0x18).
void ClearBus(const bbtest::Sandbox& sb)
{
    for (const char* a : {"0x18", "0x26", "0x27", "0x4c", "0x53"})
        std::remove(sb.path(std::string("/dev/i2c-3/") + a).c_str());
}

bool WaitChip(CGsensor& g, int timeoutMs = 10000)
{
    return bbtest::WaitFor([&] { return g.GetChipType() != GSENSOR_CHIP_NONE; }, std::chrono::milliseconds(timeoutMs));
}

// The sample bytes of every chip below encode chip X = +129, Y = -63,
// Z = +258 counts; the bits each chip does not use are set to noise.
struct ChipCase {
    const char* name;
    int address;
    int type;
    std::vector<std::pair<int, int>> regs;  // identity and samples
    std::pair<int, int> setupCheck;         // a register the set-up leaves so
    bool zyx;                               // driver axes Z, Y, X
    std::vector<std::string> lines;         // log lines of the detection
};

const std::vector<ChipCase>& ChipCases()
{
    // 10-bit values left-justified in 16 bits (DA280, BMA, MC3416P):
    // X 0x2040, Y 0xF040, Z 0x4080 (low bits noise).
    static const std::vector<ChipCase> cases = {
        {"DA280S",
         0x27,
         GSENSOR_CHIP_DA280,
         {{0x01, 0x13}, {0x02, 0x55}, {0x03, 0x20}, {0x04, 0x7F}, {0x05, 0xF0}, {0x06, 0xAA}, {0x07, 0x40}},
         {0x11, 0x3C},
         true,
         {"DA280S(/dev/i2c-3 bus) ID - 13\n", "DA280S. softreset. reg:0, data:24.\n", "DA280S softreset ok(0)\n",
          "DA280 Wakeup 0x09:0\n", "DA280S is detected(Auto).\n"}},
        {"BMA253",
         0x18,
         GSENSOR_CHIP_BMA253,
         {{0x00, 0xFA}, {0x02, 0x4F}, {0x03, 0x20}, {0x04, 0x41}, {0x05, 0xF0}, {0x06, 0x8C}, {0x07, 0x40}},
         {0x0F, 0x03},
         false,
         {"DA280S(/dev/i2c-3 bus) ID read fail - 0\n", "BMA253(/dev/i2c-3 bus) ID - fa\n",
          "BMA253. softreset. reg:14, data:b6.\n", "BMA253 softreset ok(0)\n", "BMA253 Wakeup 0x09:0\n",
          "BMA253 is detected(Auto).\n"}},
        {"MC3416P",
         0x4C,
         GSENSOR_CHIP_MC3416P,
         {{0x18, 0xA0}, {0x0D, 0x7F}, {0x0E, 0x20}, {0x0F, 0x40}, {0x10, 0xF0}, {0x11, 0xBF}, {0x12, 0x40}},
         {0x07, 0x81},
         false,
         {"BMA253(/dev/i2c-3 bus) ID read fail - 0\n", "MC3416P(/dev/i2c-3 bus) ID - a0\n",
          "MC3416P is detected(Auto).\n"}},
        {"DA280",
         0x26,
         GSENSOR_CHIP_DA280,
         {{0x01, 0x13}, {0x02, 0x40}, {0x03, 0x20}, {0x04, 0x40}, {0x05, 0xF0}, {0x06, 0x80}, {0x07, 0x40}},
         {0x10, 0x0A},
         true,
         {"MC3416P(/dev/i2c-3 bus) ID read fail - 0\n", "DA280(/dev/i2c-3 bus) ID - 13\n", "DA280 Wakeup 0x09:0\n",
          "DA280 is detected(Auto).\n"}},
        // The BMA253 is tried first at the same address: it takes the wrong
        // identity, resets the chip, never reads 0xFA and gives way.
        {"BMA250E",
         0x18,
         GSENSOR_CHIP_BMA250E,
         {{0x00, 0xF9}, {0x02, 0x40}, {0x03, 0x20}, {0x04, 0x7F}, {0x05, 0xF0}, {0x06, 0x80}, {0x07, 0x40}},
         {0x10, 0x0A},
         false,
         {"BMA253(/dev/i2c-3 bus) ID fail - f9\n", "BMA253(/dev/i2c-3 bus) ID - f9\n",
          "BMA253. softreset. reg:14, data:b6.\n", "BMA253 softreset finally fail(10). data:f9\n",
          "DA280(/dev/i2c-3 bus) ID read fail - 0\n", "BMA250E(/dev/i2c-3 bus) ID - f9\n",
          "BMA250E is detected(Auto).\n"}},
        // ADXL345: right-justified, sign-extended: X 0x0081, Y 0xFFC1, Z 0x0102.
        {"ADXL345",
         0x53,
         GSENSOR_CHIP_ADXL345,
         {{0x00, 0xE5}, {0x32, 0x81}, {0x33, 0x00}, {0x34, 0xC1}, {0x35, 0xFF}, {0x36, 0x02}, {0x37, 0x01}},
         {0x2D, 0x08},
         false,
         {"BMA250E(/dev/i2c-3 bus) ID read fail - 0\n", "ADXL345(/dev/i2c-3 bus) ID - e5\n",
          "ADXL345 is detected(Auto).\n"}},
    };
    return cases;
}

TEST(GsensorChips, EachChipIsFoundByItsIdentityAndReadInItsOwnPacking)
{
    for (const ChipCase& c : ChipCases()) {
        SCOPED_TRACE(c.name);
        bbtest::Sandbox sb;
        ClearBus(sb);
        WriteChip(sb, c.address, c.regs);

        testing::internal::CaptureStdout();
        auto g = std::make_unique<CGsensor>(DRIVER_ID_GSENSOR, "Gsensor Driver");
        bool found = WaitChip(*g);
        float x = 0, y = 0, z = 0;
        bbtest::WaitFor([&] {
            g->GetGValue(&x, &y, &z);
            return x != 0.0f;
        });
        g.reset();
        std::string out = testing::internal::GetCapturedStdout();

        ASSERT_TRUE(found) << out;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            size_t pos = out.find(line, at);
            ASSERT_NE(pos, std::string::npos) << "missing or out of order: " << line << "\n" << out;
            at = pos + line.size();
        }
        EXPECT_THAT(out, HasSubstr("start Thread(init:1)\n"));
        EXPECT_THAT(out, Not(HasSubstr("Gsensor device is unknown")));
        // Chip X = 129, Y = -63, Z = 258 counts of 1/256 g.
        EXPECT_FLOAT_EQ(x, 258 / 256.0f);
        EXPECT_FLOAT_EQ(y, (c.zyx ? -63 : 129) / 256.0f);
        EXPECT_FLOAT_EQ(z, (c.zyx ? 129 : -63) / 256.0f);
        EXPECT_EQ(ChipByte(sb, c.address, c.setupCheck.first), c.setupCheck.second);
        // bbsim reads the chip the same way.
        std::string state;
        ASSERT_EQ(sb.run("bbsim", {"state"}, &state), 0);
        char line[96];
        std::snprintf(line, sizeof line, "gsensor: %s at 0x%02x, chip X +0.50 Y -0.25 Z +1.01 g\n", c.name, c.address);
        EXPECT_THAT(state, HasSubstr(line));
    }
}

TEST(GsensorChips, TypesAndTenBitValues)
{
    bbtest::Sandbox sb(false);
    struct Case {
        const char* name;
        int type;
    } types[] = {{"DA280S", 3}, {"BMA253", 4}, {"MC3416P", 6}, {"DA280", 3}, {"BMA250E", 2}, {"ADXL345", 1}};
    for (int i = 0; i < kGsensorChipCount; ++i) {
        EXPECT_STREQ(kGsensorChips[i].name, types[i].name);
        EXPECT_EQ(kGsensorChips[i].type, types[i].type);
    }
    EXPECT_EQ(GsensorAxisSigned(0x200), -512);
    EXPECT_EQ(GsensorAxisSigned(0x1FF), 511);
    EXPECT_EQ(GsensorAxisSigned(0x3FF), -1);
    // 0x200 in each packing: -2 g.
    EXPECT_EQ(GsensorAxisSigned(GsensorAxisRaw(GSENSOR_PACK_BMA, 0x00, 0x80)), -512);
    EXPECT_EQ(GsensorAxisSigned(GsensorAxisRaw(GSENSOR_PACK_DA280, 0x00, 0x80)), -512);
    EXPECT_EQ(GsensorAxisSigned(GsensorAxisRaw(GSENSOR_PACK_MC3416P, 0x00, 0x80)), -512);
    EXPECT_EQ(GsensorAxisSigned(GsensorAxisRaw(GSENSOR_PACK_ADXL345, 0x00, 0x02)), -512);
    EXPECT_EQ(GsensorAxisSigned(GsensorAxisRaw(GSENSOR_PACK_ADXL345, 0xFF, 0x01)), 511);
}

TEST(Gsensor, NoChipRetriesAndStaysAtRest)
{
    bbtest::Sandbox sb;
    ClearBus(sb);
    testing::internal::CaptureStdout();
    auto g = std::make_unique<CGsensor>(DRIVER_ID_GSENSOR, "Gsensor Driver");
    g->Enable();
    bool retried = bbtest::WaitFor([&] { return g->GetChipType() != 0; }, std::chrono::milliseconds(700));
    float x = 1, y = 1, z = 1;
    g->GetGValue(&x, &y, &z);
    g.reset();  // also while the thread is in its retry pause
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(retried);
    EXPECT_THAT(out, HasSubstr("[Error] Gsensor device is unknown. What???\n"));
    EXPECT_THAT(out, HasSubstr("start Thread(init:0)\n"));
    EXPECT_THAT(out, HasSubstr("Gsensor Init Retry...(init:0)\n"));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
}

TEST(Gsensor, TriggerLevelsFollowModeSensitivityAndDriveEvents)
{
    bbtest::Sandbox sb;
    SettingResetForTest();
    CGsensor g(DRIVER_ID_GSENSOR, "Gsensor Driver");
    struct Case {
        int mode, sense, driveEvents;
        int enable, level;
    } cases[] = {
        {0, 2, 1, 1, 256}, {0, 1, 1, 1, 384}, {0, 3, 1, 1, 160}, {0, 0, 1, 0, 0},  // "Event off"
        {0, 3, 0, 0, 0},    // drive events off: nothing while driving...
        {1, 3, 0, 1, 128},  // ...but parked shocks still count
        {1, 2, 1, 1, 192}, {1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SetGSesorSensitivityValue(c.mode, c.sense);
        SetDriveModeValue(c.driveEvents);
        testing::internal::CaptureStdout();
        g.SetRecordMode(c.mode);
        std::string out = testing::internal::GetCapturedStdout();
        int x = -1, y = -1, z = -1;
        g.GetTriggers(&x, &y, &z);
        std::string trace =
            std::to_string(c.mode) + "/" + std::to_string(c.sense) + "/" + std::to_string(c.driveEvents);
        EXPECT_EQ(g.GetEventEnable(), c.enable) << trace;
        EXPECT_EQ(x, c.level) << trace;
        EXPECT_EQ(y, c.level) << trace;
        EXPECT_EQ(z, c.level) << trace;
        char line[200];
        std::snprintf(line, sizeof line,
                      "Gsensor Record Mode Set - record:%s, sense:%d, sensitivity:%d, triggerX:%d, triggerY:%d, "
                      "triggerZ:%d\n",
                      c.mode ? "PARK" : "DRIVE", c.sense, c.enable, c.level, c.level, c.level);
        EXPECT_THAT(out, HasSubstr(line)) << trace;
        EXPECT_EQ(out.find("Gsensor Event Disable\n") != std::string::npos, c.enable == 0) << trace;
    }
}

// The shock rule on a clock of its own, one step per 10 ms cycle.
TEST(GsensorShockRule, PostsAtStartThenEveryThreeSecondsUntilAQuietCycle)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> hits;  // [from, to) in ms of continuous hits
        std::vector<int> posts;                 // ms of each post
    } cases[] = {
        {"held 7 s", {{1000, 8000}}, {1000, 4000, 7000}},
        {"held exactly the hold-off", {{0, 3010}}, {0, 3000}},
        {"two knocks 1.5 s apart", {{0, 200}, {1500, 1700}}, {0, 1500}},
        {"one quiet cycle ends the shock", {{0, 1000}, {1010, 2000}}, {0, 1010}},
        {"no hit", {}, {}},
    };
    for (const Case& c : cases) {
        GsensorShockRule rule;
        std::vector<int> posts;
        for (int t = 0; t < 10000; t += 10) {
            bool hit = false;
            for (const auto& h : c.hits) hit = hit || (t >= h.first && t < h.second);
            GsensorShockRule::Result r = rule.Step(hit, 5000000 + uint64_t(t));
            if (r == GsensorShockRule::kFirst || r == GsensorShockRule::kRepeat) posts.push_back(t);
            EXPECT_EQ(rule.InShock(), hit) << c.what << " at " << t;
        }
        EXPECT_EQ(posts, c.posts) << c.what;
    }
}

TEST(GsensorShockRule, SpreadIsMaximumMinusMinimum)
{
    int window[CGsensor::kWindow][3] = {};
    for (int i = 0; i < CGsensor::kWindow; ++i) {
        window[i][0] = 256;
        window[i][1] = (i % 2) ? 100 : -100;
        window[i][2] = i == 50 ? -512 : 0;
    }
    int mn[3], mx[3], spread[3];
    GsensorSpread(window, CGsensor::kWindow, mn, mx, spread);
    EXPECT_EQ(spread[0], 0);  // a held value is no shock
    EXPECT_EQ(spread[1], 200);
    EXPECT_EQ(spread[2], 512);
    EXPECT_EQ(mn[2], -512);
    EXPECT_EQ(mx[1], 100);
}

// The posts of the driver's thread, with the time each arrived.
class ShockPosts {
public:
    ShockPosts()
    {
        SystemMessageInit(kMsgKey, "gsensor-test");
        SystemMessageClear(0);
        thread_ = std::thread([this] {
            while (!stop_) {
                SYSTEM_MSG msg;
                if (SystemMessageReceiveTimed(&msg, APP_MSG_TYPE_UI, 50) > 0) {
                    if (msg.data) bbMemFree(msg.data);
                    std::lock_guard<std::mutex> lock(lock_);
                    posts_.push_back({msg.id, Clock_GetSystemElapseMSEC()});
                }
            }
        });
    }
    ~ShockPosts()
    {
        stop_ = true;
        thread_.join();
        SystemMessageRemove();
    }
    std::vector<std::pair<int, uint64_t>> Take()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return posts_;
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::pair<int, uint64_t>> posts_;
};

// Until the driver has taken a whole window of samples after now: what
// happened before has gone through the shock rule and left the window.
bool WaitWindowPassed(const CGsensor& g)
{
    const uint64_t from = g.SamplesRead();
    // One more: a cycle under way may have read its sample before now.
    return bbtest::WaitFor([&] { return g.SamplesRead() >= from + CGsensor::kWindow + 1; });
}

// A driver on the default board, recording in DRIVE, its window filled.
std::unique_ptr<CGsensor> RunningGsensor()
{
    SettingResetForTest();
    auto g = std::make_unique<CGsensor>(DRIVER_ID_GSENSOR, "Gsensor Driver");
    g->SetRecordMode(0);
    g->Enable();
    EXPECT_TRUE(WaitChip(*g));
    EXPECT_TRUE(WaitWindowPassed(*g));
    return g;
}

// The hold-off on the real clock (the rule's own table steps a clock of its
// own): a shake held past it posts at its start and once more.
TEST(GsensorShock, HeldPastTheHoldOffPostsAtStartAndOnceMore)
{
    bbtest::Sandbox sb;
    ShockPosts posts;
    auto g = RunningGsensor();
    std::string out;
    ASSERT_EQ(sb.run("bbsim", {"shock", "2.5", "--hold", "3.5"}, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("on BMA253 at 0x18"));
    // The last second of the shake is still in the window; then it is over.
    ASSERT_TRUE(WaitWindowPassed(*g));
    ASSERT_TRUE(bbtest::WaitFor([&] { return posts.Take().size() >= 2; }));
    auto got = posts.Take();
    g.reset();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& p : got) EXPECT_EQ(p.first, APP_MSG_ID_UI_GSENSOR);
    // Never sooner than the hold-off after the one before (allowing for the
    // receiving thread's own delay).
    EXPECT_GE(got[1].second - got[0].second, 2900u);
}

TEST(GsensorShock, KnocksApartPostEachAndASpreadEqualToTheTriggerIsAHit)
{
    bbtest::Sandbox sb;
    ShockPosts posts;
    auto g = RunningGsensor();
    // Just under the drive trigger (256 counts, 1 g peak to peak): nothing.
    ASSERT_EQ(sb.run("bbsim", {"shock", "0.99", "--hold", "0.4"}), 0);
    ASSERT_TRUE(WaitWindowPassed(*g));
    EXPECT_EQ(posts.Take().size(), 0u);
    // Exactly the trigger, twice, with quiet cycles between.
    ASSERT_EQ(sb.run("bbsim", {"shock", "1.0", "--hold", "0.3"}), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return posts.Take().size() == 1; }, std::chrono::seconds(3)));
    ASSERT_TRUE(WaitWindowPassed(*g));
    ASSERT_EQ(sb.run("bbsim", {"shock", "1.0", "--hold", "0.3"}), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return posts.Take().size() == 2; }, std::chrono::seconds(3)));
    // The chip is back at rest (1 g on its Z axis, the driver's x).
    float x = 0, y = 0, z = 0;
    EXPECT_TRUE(bbtest::WaitFor([&] {
        g->GetGValue(&x, &y, &z);
        return x == 1.0f && y == 0.0f && z == 0.0f;
    })) << x
        << " " << y << " " << z;
    g.reset();
}

TEST(GsensorShock, ShakesEveryChipsOwnSampleRegisters)
{
    for (const char* name : {"MC3416P", "ADXL345", "DA280"}) {
        SCOPED_TRACE(name);
        const ChipCase* chip = nullptr;
        for (const ChipCase& c : ChipCases()) {
            if (std::string(c.name) == name) chip = &c;
        }
        ASSERT_NE(chip, nullptr);
        bbtest::Sandbox sb;
        ClearBus(sb);
        WriteChip(sb, chip->address, chip->regs);
        ShockPosts posts;
        auto g = RunningGsensor();
        ASSERT_EQ(sb.run("bbsim", {"shock", "--hold", "0.3"}), 0);
        EXPECT_TRUE(bbtest::WaitFor([&] { return posts.Take().size() == 1; }, std::chrono::seconds(3)));
        // Back at rest afterwards: chip Z = 258 counts is the driver's x.
        float x = 0;
        EXPECT_TRUE(bbtest::WaitFor([&] {
            g->GetGValue(&x, nullptr, nullptr);
            return x == 258 / 256.0f;
        })) << x;
    }
}

TEST(GsensorShock, DisabledOrEventsOffPostsNothing)
{
    bbtest::Sandbox sb;
    ShockPosts posts;
    auto g = RunningGsensor();
    SetDriveModeValue(0);
    g->SetRecordMode(0);
    ASSERT_EQ(sb.run("bbsim", {"shock", "3", "--hold", "0.5"}), 0);
    // Disabled first: the shake is still in the window.
    g->Disable();
    SetDriveModeValue(1);
    g->SetRecordMode(0);
    ASSERT_EQ(sb.run("bbsim", {"shock", "3", "--hold", "0.5"}), 0);
    ASSERT_TRUE(WaitWindowPassed(*g));
    EXPECT_EQ(posts.Take().size(), 0u);
    g.reset();
}

// Sleep and wake: the motion interrupt programmed before sleep, and read
// and cleared after wake-up.
TEST(GsensorWakeup, ProgrammingAndInterruptPerChip)
{
    struct Case {
        const char* name;
        int address;
        std::vector<std::pair<int, int>> regs;
        std::pair<int, int> status;                        // interrupt status register and the value that woke us
        std::vector<std::pair<int, int>> afterSleepSetup;  // registers SetWakeupMode leaves so
    } cases[] = {
        {"DA280S", 0x27, {{0x01, 0x13}}, {0x09, 0x04}, {{0x16, 0x07}, {0x28, 0xA4}, {0x19, 0x04}}},
        {"BMA253", 0x18, {{0x00, 0xFA}}, {0x09, 0x02}, {{0x17, 0x07}, {0x26, 0x90}, {0x25, 0x01}, {0x1E, 0x02}}},
        {"MC3416P", 0x4C, {{0x18, 0xA0}}, {0x14, 0x01}, {{0x06, 0x4E}, {0x40, 0x0A}, {0x46, 0x0A}, {0x07, 0x81}}},
        {"ADXL345", 0x53, {{0x00, 0xE5}}, {0, 0}, {}},  // no motion interrupt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bbtest::Sandbox sb;
        ClearBus(sb);
        WriteChip(sb, c.address, c.regs);
        CGsensor g(DRIVER_ID_GSENSOR, "Gsensor Driver");
        ASSERT_TRUE(WaitChip(g));
        g.Disable();
        EXPECT_EQ(g.SetWakeupMode(), 0);
        for (const auto& r : c.afterSleepSetup) EXPECT_EQ(ChipByte(sb, c.address, r.first), r.second) << r.first;

        const bool wakes = std::string(c.name) != "ADXL345";
        // Not woken by the chip, then woken by its motion interrupt.
        if (wakes) SetChipByte(sb, c.address, c.status.first, 0);
        EXPECT_EQ(g.CheckWakeupEvent(), 0);
        if (wakes) SetChipByte(sb, c.address, c.status.first, c.status.second);
        EXPECT_EQ(g.CheckWakeupEvent(), wakes ? 1 : 0);
        if (std::string(c.name) == "BMA253") {
            // The interrupt is latched off again and the chip back to sampling.
            EXPECT_EQ(ChipByte(sb, c.address, 0x17), 0x00);
            EXPECT_EQ(ChipByte(sb, c.address, 0x21), 0x80);
        }
    }
}

TEST(GsensorWakeup, TemperatureOfTheBoschChips)
{
    bbtest::Sandbox sb;
    ClearBus(sb);
    WriteChip(sb, 0x18, {{0x00, 0xFA}, {0x08, 0xFB}});  // -5 half degrees
    CGsensor g(DRIVER_ID_GSENSOR, "Gsensor Driver");
    ASSERT_TRUE(WaitChip(g));
    int t = 0;
    EXPECT_EQ(g.GetTemperature(&t), 1);
    EXPECT_EQ(t, 20);  // 23 - 2.5, truncated
    EXPECT_EQ(g.IsBMA253(), 1);
    EXPECT_EQ(g.IsBMA250E(), 0);
}

}  // namespace
