// The temperature driver against the simulated board's thermal zone files:
// the readings, the ten-reading average, and the protection steps with what
// they post, the thread stepped one poll at a time.
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app_ids.h"
#include "log_capture.h"
#include "sandbox.h"
#include "system_msg.h"
#include "temp.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47124712;
// With the default waits of 60 s and a poll a second, a rule acts on the
// 62nd poll in a row.
constexpr int kActPoll = 62;

class TempDriver : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("BB_DEBUG_TEMP", "3", 1);
        SystemMessageInit(kMsgKey, "temp-test");
        SystemMessageClear(0);
    }
    void TearDown() override
    {
        temp_.reset();
        unsetenv("BB_DEBUG_TEMP");
        SystemMessageRemove();
    }

    void Zone(int millidegrees) { sb_.write(TEMP_ZONE0_PATH, std::to_string(millidegrees) + "\n"); }

    // A driver without its thread, enabled, past its ten start-up readings
    // of `celsius`, with the high-temperature event as given.
    void Start(int celsius, int event)
    {
        Zone(celsius * 1000);
        temp_.reset(new CTemp(DRIVER_ID_TEMP, "Temp Driver", nullptr, false));
        temp_->Enable();
        if (event) temp_->SetHighTempEvent(1);
        for (int i = 0; i < CTemp::kSamples; ++i) temp_->Poll();
        ASSERT_EQ(temp_->IsValid(), 0);
        ASSERT_EQ(temp_->PollInterval(), 20);
        log_.Take();
    }
    // Runs `count` polls at `celsius`; the events posted, each with the
    // number of the poll (1 on) that posted it.
    std::vector<std::pair<int, int>> Run(int count, int celsius = -1)
    {
        if (celsius >= 0) Zone(celsius * 1000);
        std::vector<std::pair<int, int>> posted;
        for (int i = 1; i <= count; ++i) {
            temp_->Poll();
            SYSTEM_MSG m;
            while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
                bbMemFree(m.data);
                posted.push_back({m.id, i});
            }
        }
        return posted;
    }
    using Posts = std::vector<std::pair<int, int>>;

    bbtest::Sandbox sb_;
    bbtest::LogCapture log_;
    std::unique_ptr<CTemp> temp_;
};

TEST_F(TempDriver, ThermalZoneReadsWholeDegreesAndUnreadableAsZero)
{
    temp_.reset(new CTemp(DRIVER_ID_TEMP, "Temp Driver", nullptr, false));
    struct Case {
        const char* text;  // null: no file
        int celsius;
    } cases[] = {
        {"45000\n", 45}, {"71999", 71}, {"1000\n", 1}, {"999\n", 0},
        {"-5000\n", 0},  {"", 0},       {"hot\n", 0},  {nullptr, 0},
    };
    for (const Case& c : cases) {
        if (c.text) {
            sb_.write(TEMP_ZONE1_PATH, c.text);
        } else {
            std::remove(sb_.path(TEMP_ZONE1_PATH).c_str());
        }
        EXPECT_EQ(temp_->ReadThermalZone(1), c.celsius) << (c.text ? c.text : "(missing)");
    }
    sb_.write(TEMP_ZONE0_PATH, "52000\n");
    EXPECT_EQ(temp_->ReadThermalZone(0), 52);
    EXPECT_EQ(temp_->ReadThermalZone(7), 0) << "any zone but 0 is zone 1, missing now";
}

TEST_F(TempDriver, TenReadingsThenAMovingAverageOnceASecond)
{
    Zone(40000);
    temp_.reset(new CTemp(DRIVER_ID_TEMP, "Temp Driver", nullptr, false));
    EXPECT_THAT(log_.Text(), HasSubstr("Temp Driver, ID:8, Dbg:3, powerOn:60, powerOff:95, lcdOn:65, lcdOff:70, "
                                       "clockDown:80, clockUp:75, tempWait:60000, lcdWait:60000, clkWait:60000\n"));
    for (int i = 0; i < CTemp::kSamples; ++i) temp_->Poll();
    EXPECT_EQ(temp_->IsValid(), 0);
    EXPECT_EQ(temp_->GetTemperature(), 0);
    EXPECT_EQ(temp_->PollInterval(), 20);
    // The eleventh reading replaces the first: the average of nine 40s and a 50.
    Zone(50000);
    temp_->Poll();
    EXPECT_EQ(temp_->IsValid(), 1);
    EXPECT_EQ(temp_->PollInterval(), 1000);
    EXPECT_EQ(temp_->GetTemperature(), 41);
    for (int i = 0; i < 4; ++i) temp_->Poll();
    EXPECT_EQ(temp_->GetTemperature(), 45);
    for (int i = 0; i < 5; ++i) temp_->Poll();
    EXPECT_EQ(temp_->GetTemperature(), 50);
    // Disabled, it goes on sampling but steps nothing and logs no poll line.
    EXPECT_EQ(temp_->IsEnabled(), 0);
    EXPECT_THAT(log_.Text(), Not(HasSubstr("event:")));
    EXPECT_EQ(temp_->GetCpuTemperature(), 0);
    EXPECT_EQ(temp_->GetIspTemperature(), 0);
    EXPECT_EQ(temp_->GetLcdTemperature(), 0);
    EXPECT_EQ(temp_->GetPowerOffTemp(), 95);
}

TEST_F(TempDriver, HotForAMinuteAsksOnceForTheScreenOff)
{
    Start(71, 1);
    EXPECT_EQ(Run(kActPoll - 1), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_NORMAL);
    EXPECT_EQ(Run(1), (Posts{{APP_MSG_ID_UI_TEMP_LCD_OFF, 1}}));
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_LCD_OFF);
    EXPECT_THAT(log_.Text(), HasSubstr("[EVENT] temp(71'C) step 0 -> TEMP_STEP_LCD_OFF"));
    EXPECT_EQ(Run(3 * kActPoll), Posts{}) << "nothing more while it stays hot";
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_LCD_OFF);
    EXPECT_THAT(log_.Text(), HasSubstr("event:1, valid:1, (adc = 71, 0mV, 71 C) 0 "));
}

TEST_F(TempDriver, VeryHotForAMinuteAsksForScreenAndPowerOffAndWaits)
{
    Start(96, 1);
    EXPECT_EQ(Run(kActPoll), (Posts{{APP_MSG_ID_UI_TEMP_LCD_OFF, kActPoll}, {APP_MSG_ID_UI_TEMP_POWER_OFF, kActPoll}}));
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_POWER_OFF);
    const std::string events = log_.Take();
    EXPECT_THAT(events, HasSubstr("[EVENT] temp(96'C) step 0 -> TEMP_STEP_LCD_OFF"));
    EXPECT_THAT(events, HasSubstr("[EVENT] temp(96'C) step 0 -> TEMP_STEP_POWER_OFF"));
    // Only a reset leaves step 4: not cooling down either.
    EXPECT_EQ(Run(2 * kActPoll, 40), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_POWER_OFF);
    EXPECT_THAT(log_.Take(), HasSubstr("Temp Driver is sleep. wait wake-up\n"));
}

TEST_F(TempDriver, EventOffStepsWithoutPosting)
{
    Start(96, 0);
    EXPECT_EQ(Run(kActPoll), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_OVERHEAT);
    // Down to 71: the average leaves 95 at once and stays above 70.
    EXPECT_EQ(Run(kActPoll - 1, 71), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_OVERHEAT);
    EXPECT_EQ(Run(1), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_LCD_OFF);
    EXPECT_THAT(log_.Text(), Not(HasSubstr("[EVENT]")));
}

TEST_F(TempDriver, CoolForAMinuteAfterAScreenOffIsNormalAgain)
{
    Start(71, 1);
    ASSERT_EQ(Run(kActPoll).size(), 1u);
    ASSERT_EQ(temp_->GetStep(), TEMP_STEP_LCD_OFF);
    // The average comes down from 71 a reading at a time; the minute counts
    // from the first poll below 65.
    Zone(60000);
    int cool = 0;
    for (int i = 1; i <= CTemp::kSamples && !cool; ++i) {
        ASSERT_EQ(Run(1), Posts{});
        if (temp_->GetTemperature() < 65) cool = i;
    }
    ASSERT_GT(cool, 0);
    EXPECT_EQ(Run(kActPoll - 2), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_LCD_OFF);
    EXPECT_EQ(Run(1), (Posts{{APP_MSG_ID_UI_TEMP_CLEAR, 1}}));
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_NORMAL);
    EXPECT_THAT(log_.Text(), HasSubstr("[EVENT] temp(60'C) step 1 -> TEMP_STEP_NORMAL"));
}

TEST_F(TempDriver, ABreakBetweenTheLevelsRestartsTheMinute)
{
    Start(71, 1);
    // Hot polls with one at 68 C between every 60: the reading of 41 brings
    // the average to 68 for a poll, the 101 after it back to 71.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Run(kActPoll - 2, 71), Posts{}) << round;
        EXPECT_EQ(Run(1, 41), Posts{}) << round;
        EXPECT_EQ(temp_->GetTemperature(), 68) << round;
        EXPECT_EQ(Run(1, 101), Posts{}) << round;
        EXPECT_GT(temp_->GetTemperature(), 70) << round;
    }
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_NORMAL);
}

TEST_F(TempDriver, NewEventSettingResetsThePowerOffStep)
{
    Start(96, 1);
    ASSERT_EQ(Run(kActPoll).size(), 2u);
    ASSERT_EQ(temp_->GetStep(), TEMP_STEP_POWER_OFF);
    log_.Take();
    temp_->SetHighTempEvent(1);
    EXPECT_EQ(Run(1), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_OVERHEAT);
    const std::string reset = log_.Take();
    EXPECT_THAT(reset, HasSubstr("High Temperature Event Set:1\n"));
    EXPECT_THAT(reset, HasSubstr("Reset TEMP step\n"));
    // Still very hot: the power-off is asked again, the screen-off not.
    EXPECT_EQ(Run(kActPoll - 1), (Posts{{APP_MSG_ID_UI_TEMP_POWER_OFF, kActPoll - 1}}));
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_POWER_OFF);
}

TEST_F(TempDriver, ThresholdsFromTheCoreAndRulesSwitchedOff)
{
    Start(80, 1);
    EXPECT_EQ(temp_->SetTempThreshold(60, 0, 65, 75, 80, 75, 5000, 3000, 60000), 0);
    EXPECT_THAT(log_.Text(), HasSubstr("powerOn:60, powerOff:0, lcdOn:65, lcdOff:75, clockDown:80, clockUp:75, "
                                       "tempWait:5000, lcdWait:3000 clkWait:60000\n"));
    EXPECT_EQ(temp_->GetPowerOffTemp(), 0);
    // powerOff 0 switches the power-off rule off; the screen-off acts after
    // its wait of 3 s (the 5th poll).
    EXPECT_EQ(Run(5), (Posts{{APP_MSG_ID_UI_TEMP_LCD_OFF, 5}}));
    EXPECT_EQ(Run(100, 99), Posts{});
    EXPECT_EQ(temp_->GetStep(), TEMP_STEP_LCD_OFF);
}

TEST_F(TempDriver, ThreadAveragesFromAbout200MsOn)
{
    Zone(45000);
    CTemp temp(DRIVER_ID_TEMP, "Temp Driver", nullptr);
    EXPECT_TRUE(bbtest::WaitFor([&] { return temp.IsValid() == 1; }));
    EXPECT_EQ(temp.GetTemperature(), 45);
    temp.SetRecordMode(1);
    EXPECT_THAT(log_.Text(), HasSubstr("Temp Record Mode Set - record:PARK. time:"));
    EXPECT_THAT(log_.Text(), HasSubstr("start Thread\n"));
}

}  // namespace
