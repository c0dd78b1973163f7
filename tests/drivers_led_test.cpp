// The LED driver on the simulated board: the patterns of the status modes
// on GPIO 204, 205 and 203 (LEDs 5, 6, 7), the dimming controller's file
// (LED 0) with the park hold, creation and its failures, and the real
// thread. Stepped tests call Poll once per 100 ms poll.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "led.h"
#include "log_capture.h"
#include "sandbox.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class Leds : public testing::Test {
protected:
    std::string Value(int gpio) const
    {
        std::string v = sb.read("/sys/class/gpio/gpio" + std::to_string(gpio) + "/value");
        return v.empty() ? "-" : v.substr(0, 1);
    }
    // LEDs 5, 6, 7 as "101".
    std::string Pattern() const { return Value(204) + Value(205) + Value(203); }
    std::string Dimming() const { return sb.read(LED_DIMMING_PATH); }

    bbtest::Sandbox sb;
};

TEST_F(Leds, EachStatusModeShowsItsPatternEvery500ms)
{
    struct Case {
        int mode, mic, wifi;
        std::vector<std::string> steps;  // LEDs 5, 6, 7 at each step
    } cases[] = {
        {1, 0, 0, {"111", "111"}},
        {2, 0, 0, {"000", "111", "000", "111"}},  // together, 500 ms on and 500 ms off
        {4, 1, 1, {"000"}},
        {5, 1, 0, {"110", "110"}},  // drive: microphone, on, Wi-Fi
        {6, 0, 1, {"001", "001"}},  // park: LED 6 off
        {12, 1, 1, {"101", "111", "101"}},
        {21, 0, 1, {"001", "111", "001"}},
        {26, 1, 1, {"000", "011", "000"}},
        {28, 0, 0, {"100", "011", "100", "011"}},  // LED 5 alternates with 6 and 7
        {31, 0, 0, {"100", "100"}},                // above 30: LED 5 only
    };
    for (const Case& c : cases) {
        CLed led(DRIVER_ID_LED, "Led Driver", false);
        EXPECT_EQ(Pattern(), "111") << "on from creation";
        led.ThreadStart();
        led.Enable();
        led.SetStatusMode(c.mode);
        led.SetMicStatus(c.mic);
        led.SetWifiStatus(c.wifi);
        std::string shown = Pattern();
        for (size_t step = 0; step < c.steps.size(); ++step) {
            for (int poll = 1; poll < 5; ++poll) {
                led.Poll();
                ASSERT_EQ(Pattern(), shown) << "mode " << c.mode << ": between steps";
            }
            led.Poll();
            shown = Pattern();
            EXPECT_EQ(shown, c.steps[step]) << "mode " << c.mode << ", step " << step;
        }
    }
}

TEST_F(Leds, AParkEventHoldsTheDimmingUntilThreeSecondsAfterItsLastStep)
{
    struct Case {
        const char* what;
        int next;    // the mode set after the first event step
        int backAt;  // the poll at which LED 0 is back at 5
    } cases[] = {
        {"park mode: its first step takes the security setting", 6, 10},
        {"mode 0 leaves the dimming: the hold runs out", 0, 35},
    };
    for (const Case& c : cases) {
        CLed led(DRIVER_ID_LED, "Led Driver", false);
        EXPECT_EQ(Dimming(), "7") << "written at creation";
        led.ThreadStart();
        led.Enable();
        led.SetSecurityMode(3);
        EXPECT_EQ(Dimming(), "5");
        led.SetParkMode(1);
        led.SetStatusMode(12);
        for (int poll = 1; poll <= 40; ++poll) {
            led.Poll();
            if (poll == 5) {
                EXPECT_EQ(Dimming(), "10") << c.what << ": the event's first step";
                EXPECT_EQ(led.GetDimmingInForce(), CLed::kParkEventDimming);
                led.SetStatusMode(c.next);
            } else if (poll > 5) {
                EXPECT_EQ(Dimming(), poll < c.backAt ? "10" : "5") << c.what << ", poll " << poll;
            }
        }
    }
}

TEST_F(Leds, SecurityModeZeroLeavesTheDimmingAlone)
{
    bbtest::LogCapture log;
    CLed led(DRIVER_ID_LED, "Led Driver", false);
    led.ThreadStart();
    led.Enable();
    led.SetSecurityMode(0);
    EXPECT_EQ(Dimming(), "7");
    led.SetParkMode(1);
    led.SetStatusMode(12);
    log.Take();
    for (int poll = 0; poll < 50; ++poll) led.Poll();
    EXPECT_THAT(log.Text(), Not(HasSubstr("LEDDimmingMode")));
    EXPECT_EQ(Dimming(), "7");
    EXPECT_EQ(LedDimmingForSecurity(0), 7);
    EXPECT_EQ(LedDimmingForSecurity(2), 5);
    EXPECT_EQ(LedDimmingForSecurity(CLed::kParkEventDimming), 10);
}

TEST_F(Leds, CreationDisableAndRefresh)
{
    bbtest::LogCapture log;
    {
        CLed led(DRIVER_ID_LED, "Led Driver", false);
        EXPECT_EQ(led.GetLedType(0), CLed::kFile);
        EXPECT_EQ(led.GetLedType(5), CLed::kGpio);
        EXPECT_EQ(sb.read("/sys/class/gpio/gpio205/direction"), "out\n");
        EXPECT_EQ(led.GetStatusMode(), 1);
        EXPECT_EQ(led.GetSecurityMode(), 1);
        led.ThreadStart();
        led.SetStatusMode(2);
        // Disabled, the LEDs keep their state; Refresh changes nothing.
        for (int poll = 0; poll < 12; ++poll) led.Poll();
        led.Refresh();
        EXPECT_EQ(Pattern(), "111");
        led.Enable();
        led.Poll();  // the step clock ran on while disabled
        EXPECT_EQ(Pattern(), "000");
        led.SetGpsStatus(1);
        EXPECT_EQ(led.GetGpsStatus(), 1);
    }
    std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("[Led Driver] LED0 type is 1(/sys/devices/platform/led_dimming/mode)\n"));
    EXPECT_THAT(text, HasSubstr("[Led Driver] LED7 type is 0()\n"));
    EXPECT_THAT(text, HasSubstr("LEDDimmingMode: index: 0, mode: 7\n"));
    EXPECT_THAT(text, HasSubstr("SetStatusMode - 2\n"));
    EXPECT_THAT(text, HasSubstr("SetGpsStatus - 1\n"));

    // A dimming file that cannot be opened: logged once, then skipped.
    const std::string path = sb.path(LED_DIMMING_PATH);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    {
        CLed led(DRIVER_ID_LED, "Led Driver", false);
        led.SetSecurityMode(2);
        EXPECT_EQ(led.LEDDimmingMode(0, 5), 0);
    }
    text = log.Take();
    EXPECT_THAT(text, HasSubstr("LED0 file(/sys/devices/platform/led_dimming/mode) open error.\n"));
    EXPECT_THAT(text, Not(HasSubstr("Dimming Mode(")));
    // Without the file LED 0 is a GPIO LED without a pin: nothing to write.
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    CLed led(DRIVER_ID_LED, "Led Driver", false);
    EXPECT_EQ(led.GetLedType(0), CLed::kGpio);
    EXPECT_FALSE(sb.exists(LED_DIMMING_PATH));
}

TEST_F(Leds, TheThreadBlinksAndSwitchesTheLedsOffWhenDestroyed)
{
    CLed led(DRIVER_ID_LED, "Led Driver");
    led.Enable();
    led.SetStatusMode(2);
    ASSERT_TRUE(bbtest::WaitFor([&] { return Pattern() == "000"; }));
    ASSERT_TRUE(bbtest::WaitFor([&] { return Pattern() == "111"; }));
    led.SetStatusMode(5);
    led.SetMicStatus(1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return Pattern() == "110"; }));
    led.Destroy();
    EXPECT_EQ(Pattern(), "000");
    EXPECT_EQ(led.Enable(), 0);
}

}  // namespace
