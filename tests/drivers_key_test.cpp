// The key driver against the simulated board's GPIO files: press timings of
// buttons, the repeat key, the SD-format combination, slide, three-step and
// ADC keys, the table limits, and the pin-control lines at creation. The
// poll thread is replaced by calling Poll once per 100 ms poll.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app_ids.h"
#include "key.h"
#include "log_capture.h"
#include "sandbox.h"
#include "system_msg.h"

namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47124720;

// A posted key message and the poll it came on.
struct Msg {
    int poll;
    int id;
    int param;
    bool operator==(const Msg& o) const { return poll == o.poll && id == o.id && param == o.param; }
};

void PrintTo(const Msg& m, std::ostream* os)
{
    *os << "{poll " << m.poll << ", " << m.id << ", 0x" << std::hex << m.param << std::dec << "}";
}

// A pin change applied before the poll of that number.
struct Change {
    int poll;
    int gpio;
    bool down;
};

KeyInfo Button(int value, int gpio)
{
    return KeyInfo{value, gpio, 0, -1, KEY_TYPE_BUTTON, 0, 0, 0, 0, 0, 0};
}

class Keys : public testing::Test {
protected:
    void SetUp() override
    {
        SystemMessageInit(kMsgKey, "key-test");
        SystemMessageClear(0);
    }
    void TearDown() override { SystemMessageClear(0); }

    void Pin(int gpio, bool down)
    {
        sb.write("/sys/class/gpio/gpio" + std::to_string(gpio) + "/value", down ? "0\n" : "1\n");
    }

    // The key messages posted since the last call, stamped with `poll`.
    void Collect(int poll, std::vector<Msg>* out)
    {
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
            bbMemFree(m.data);
            if (m.id == APP_MSG_ID_UI_KEY_DOWN || m.id == APP_MSG_ID_UI_KEY_UP) out->push_back({poll, m.id, m.param1});
        }
    }

    // Runs polls 1..polls of an enabled driver, applying the changes.
    std::vector<Msg> Run(CKey& key, const std::vector<Change>& changes, int polls)
    {
        std::vector<Msg> got;
        for (int poll = 1; poll <= polls; ++poll) {
            for (const Change& c : changes) {
                if (c.poll == poll) Pin(c.gpio, c.down);
            }
            key.Poll();
            Collect(poll, &got);
        }
        return got;
    }

    bbtest::Sandbox sb;
};

TEST_F(Keys, PressTimingsOfTheUnitsButtons)
{
    // Keys 2, 8 and 16 on GPIO 200, 199 and 201, pressed low.
    struct Case {
        const char* what;
        std::vector<Change> changes;
        int polls;
        std::vector<Msg> expected;
    } cases[] = {
        {"pressed on one poll: a short key-up", {{1, 200, true}, {2, 200, false}}, 3, {{2, 222, 0x1000002}}},
        {"released at 1.9 s: still short", {{1, 200, true}, {20, 200, false}}, 21, {{20, 222, 0x1000002}}},
        {"released on the poll where held reached 2000: a long key-up",
         {{1, 200, true}, {21, 200, false}},
         22,
         {{21, 222, 0x2000002}}},
        {"one poll longer: long at 2.1 s, nothing on release",
         {{1, 200, true}, {22, 200, false}},
         30,
         {{21, 222, 0x2000002}}},
        {"8 and 16 held 2 s: one format event, nothing after",
         {{1, 199, true}, {1, 201, true}, {35, 199, false}, {35, 201, false}},
         40,
         {{21, 222, 0x2000020}}},
        {"16 half a second later and let go first: nothing after",
         {{1, 199, true}, {6, 201, true}, {25, 201, false}, {40, 199, false}},
         45,
         {{21, 222, 0x2000020}}},
        {"16 half a second later and held past its own 2 s: nothing after",
         {{1, 199, true}, {6, 201, true}, {40, 199, false}, {40, 201, false}},
         45,
         {{21, 222, 0x2000020}}},
        {"16 alone for 2 s: its own long event", {{1, 201, true}, {30, 201, false}}, 31, {{21, 222, 0x2000010}}},
        {"8 long, then 16 joins: no format",
         {{1, 199, true}, {23, 201, true}, {30, 201, false}},
         32,
         {{21, 222, 0x2000008}, {30, 222, 0x1000010}}},
    };
    for (const Case& c : cases) {
        CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, kUnitKeyCount, kUnitKeyTable, false);
        key.Enable();
        for (int gpio : {200, 199, 201}) Pin(gpio, false);
        EXPECT_THAT(Run(key, c.changes, c.polls), ElementsAreArray(c.expected)) << c.what;
    }
}

TEST_F(Keys, ARepeatKeyRepeatsEvery600msAndReportsItsRelease)
{
    KeyInfo table[] = {Button(2, 200)};
    table[0].keyRepeat = 1;
    bbtest::LogCapture log;
    CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, 1, table, false);
    key.Enable();
    // Held 5 s: the long key-down at 2.1 s, then a repeat every 600 ms.
    const std::vector<Msg> expected = {{21, 221, 0x2000002}, {27, 221, 0x4000002}, {33, 221, 0x4000002},
                                       {39, 221, 0x4000002}, {45, 221, 0x4000002}, {51, 222, 0x8000002}};
    EXPECT_THAT(Run(key, {{1, 200, true}, {51, 200, false}}, 55), ElementsAreArray(expected));
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("\33[1m\33[31m[EVENT] Long Key(2, Pushed Repeat)\33[0m\n"));
    EXPECT_THAT(text, HasSubstr("[EVENT] Repeat Key(2)"));
    EXPECT_THAT(text, HasSubstr("[EVENT] Repeat Long Key Release(2)"));
}

TEST_F(Keys, SlideThreeStepAndAdcKeys)
{
    // A slide on 200 (active low), a three-step switch on 199 with its
    // second pin 202, an ADC key pressed between 100 and 200.
    KeyInfo table[] = {
        {4, 200, 0, -1, KEY_TYPE_SLIDE, 0, 0, 0, 0, 0, 0},
        {32, 199, 64, 202, KEY_TYPE_3STEP, 1, 0, 0, 0, 0, 0},
        {1, 198, 0, -1, KEY_TYPE_ADC, 0, 0, 0, 0, 100, 200},
    };
    Pin(200, false);
    Pin(199, true);  // three-step: first pin low, second driven low reads low: position 1
    CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, 3, table, false);
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio202/direction"), "out\n");
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio202/value"), "1\n");
    EXPECT_EQ(key.Get3StepHWKeyStatus(1), 1);
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio202/value"), "1\n") << "the second pin goes back high";
    key.Enable();

    sb.write("/sys/devices/platform/gpadc_iio/gp3data", "150\n");
    std::vector<Msg> got = Run(key, {{2, 200, true}, {5, 200, false}, {7, 200, true}}, 8);
    // The three-step key's active position posts at once and once only,
    // the slide each time it reaches its active level.
    const std::vector<Msg> expected = {{1, 222, 0x2000020}, {2, 222, 0x2000004}, {7, 222, 0x2000004}};
    EXPECT_THAT(got, ElementsAreArray(expected));

    // The ADC key was pressed all along; out of its window it is released.
    sb.write("/sys/devices/platform/gpadc_iio/gp3data", "201\n");
    got.clear();
    key.Poll();
    Collect(9, &got);
    EXPECT_THAT(got, ElementsAreArray(std::vector<Msg>{{9, 222, 0x1000001}}));
    Pin(199, false);
    EXPECT_EQ(key.Get3StepHWKeyStatus(1), 0) << "first pin high: position 0";
}

TEST_F(Keys, AThreeStepKeyWhoseSecondPinDoesNotAnswerRetriesTenTimes)
{
    KeyInfo table[] = {{32, 199, 64, 202, KEY_TYPE_3STEP, 1, 0, 0, 0, 0, 0}};
    Pin(199, true);
    CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, 1, table, false);
    // The second pin can be neither driven nor read back.
    const std::string value = sb.path("/sys/class/gpio/gpio202/value");
    ASSERT_EQ(::unlink(value.c_str()), 0);
    ASSERT_EQ(::mkdir(value.c_str(), 0755), 0);
    bbtest::LogCapture log;
    EXPECT_EQ(key.Get3StepHWKeyStatus(0), 1);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("Get3StepHWKeyStatus. retry:0\n"));
    EXPECT_THAT(text, HasSubstr("Get3StepHWKeyStatus. retry:9\n"));
    EXPECT_THAT(text, Not(HasSubstr("retry:10")));
}

TEST_F(Keys, TableLimitsMicrocontrollerKeysAndSelfDisable)
{
    bbtest::LogCapture log;
    {
        std::vector<KeyInfo> twelve;
        for (int i = 0; i < 12; ++i) twelve.push_back(Button(100 + i, 150 + i));
        CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, 12, twelve.data(), false);
        EXPECT_EQ(key.GetKeyCount(), 10);
        EXPECT_EQ(key.GetKeyIndex(109), 9);
        EXPECT_EQ(key.GetKeyIndex(110), -1) << "entries past 10 are cut";
        EXPECT_EQ(key.GetKeyIndex(0), -1);
    }
    std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("[Key Driver] Key Overflow. Set Default Max:10\n"));
    EXPECT_THAT(text, HasSubstr("9th key. keyValue:6d, keyType:0, keyGpio:9f, keyActive:0, keyRepeat:0, keyMicom:0, "
                                "keyDisable:0\n"));
    EXPECT_THAT(text, HasSubstr("Key Driver, ID:4, Dbg:0, Max:10\n"));

    {
        CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, 0, kUnitKeyTable);  // threaded: but no keys
        EXPECT_EQ(key.IsRunning(), 0);
        EXPECT_EQ(key.Enable(), 0);
        EXPECT_EQ(key.IsEnabled(), 0);
    }
    text = log.Take();
    EXPECT_THAT(text, HasSubstr("Key Drv Disable. Max:0\n"));
    EXPECT_THAT(text, HasSubstr("thread enable error - already destroy\n"));
    EXPECT_THAT(text, Not(HasSubstr("thread - create")));

    // A microcontroller key reads idle without a microcontroller driver; a
    // key with keyDisable switches the driver off after its event.
    KeyInfo table[] = {Button(2, 200), Button(8, 199)};
    table[0].keyMicom = 1;
    table[1].keyDisable = 1;
    CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, 2, table, false);
    key.Enable();
    EXPECT_EQ(key.ReadKeyLevel(0), 1);
    std::vector<Msg> got = Run(key, {{1, 200, true}, {1, 199, true}, {3, 199, false}, {5, 199, true}}, 40);
    EXPECT_THAT(got, ElementsAreArray(std::vector<Msg>{{3, 222, 0x1000008}}));
    EXPECT_EQ(key.IsEnabled(), 0);
}

TEST_F(Keys, CreationSetsThePinsUpForThePollThread)
{
    CKey key(DRIVER_ID_KEY, "Key Driver", nullptr, kUnitKeyCount, kUnitKeyTable);
    EXPECT_EQ(key.IsRunning(), 1);
    for (int gpio : {200, 199, 201})
        EXPECT_EQ(sb.read("/sys/class/gpio/gpio" + std::to_string(gpio) + "/direction"), "in\n") << gpio;
    EXPECT_EQ(sb.read("/sim/sysfs.log"),
              "echo PG7 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin\n"
              "echo PG7 1 > /sys/kernel/debug/sunxi_pinctrl/pull\n"
              "echo PG8 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin\n"
              "echo PG8 1 > /sys/kernel/debug/sunxi_pinctrl/pull\n"
              "echo PG9 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin\n"
              "echo PG9 1 > /sys/kernel/debug/sunxi_pinctrl/pull\n");
    EXPECT_EQ(sb.read("/sys/kernel/debug/sunxi_pinctrl/pull"), "PG9 1\n");
    key.Destroy();
    EXPECT_EQ(key.IsRunning(), 0);
    EXPECT_EQ(key.Enable(), 0);
}

}  // namespace
