// The Wi-Fi power driver on the simulated board: GPIO 195 from creation,
// the recorded (fake) power state, a pin that cannot be opened, and the
// over-current watch that nothing in the unit starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "sandbox.h"
#include "text_order.h"
#include "wifi.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const char kPower[] = "/sys/class/gpio/gpio195/value";

using bbtest::Count;

TEST(WifiPower, OnFromCreationOffAndTheRecordedState)
{
    bbtest::Sandbox sb;
    bbtest::LogCapture log;
    CWifi wifi(DRIVER_ID_WIFI, "Wifi Driver");
    EXPECT_EQ(sb.read(kPower), "1\n");
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio195/direction"), "out\n");
    EXPECT_EQ(wifi.GetPower(), 1);
    EXPECT_THAT(log.Take(), HasSubstr("[Wifi Driver] <<<<< WIFI POWER ON >>>>>\n"));

    // Already on: the line is not touched.
    sb.write(kPower, "0\n");
    wifi.SetPower(1);
    EXPECT_EQ(sb.read(kPower), "0\n");
    EXPECT_THAT(log.Take(), HasSubstr(">>>>> WIFI POWER is already ON <<<<<\n"));

    wifi.SetPower(0);
    EXPECT_EQ(sb.read(kPower), "0\n");
    EXPECT_EQ(wifi.GetPower(), 0);
    // The link manager's reports: the state only, the line stays low.
    wifi.SetFakePower(1);
    EXPECT_EQ(wifi.GetPower(), 1);
    wifi.SetFakePower(1);
    wifi.SetFakePower(0);
    EXPECT_EQ(wifi.GetPower(), 0);
    EXPECT_EQ(sb.read(kPower), "0\n");
    std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("<<<<< WIFI POWER OFF >>>>>\n"));
    EXPECT_THAT(text, HasSubstr("<<<<< [fake] WIFI POWER ON >>>>>\n"));
    EXPECT_THAT(text, HasSubstr(">>>>> [fake] wifi already power on <<<<<\n"));
    EXPECT_THAT(text, HasSubstr("<<<<< [fake] WIFI POWER OFF >>>>>\n"));

    // Without the watch thread Enable and Disable change nothing.
    EXPECT_EQ(wifi.Enable(), 0);
    EXPECT_EQ(wifi.IsEnabled(), 0);
    wifi.Disable();
    text = log.Take();
    EXPECT_THAT(text, HasSubstr("thread enable error - already destroy\n"));
    EXPECT_THAT(text, HasSubstr("thread disable error - already destroy\n"));

    // Teardown releases the pin, which keeps its level.
    wifi.SetPower(1);
    wifi.Destroy();
    EXPECT_EQ(sb.read(kPower), "1\n");
}

TEST(WifiPower, APinThatCannotBeOpenedKeepsTheState)
{
    bbtest::Sandbox sb;
    sb.write("/sys/class/gpio/gpio195", "not a pin directory");
    bbtest::LogCapture log;
    CWifi wifi(DRIVER_ID_WIFI, "Wifi Driver");
    wifi.SetPower(1);
    wifi.SetPower(0);
    EXPECT_EQ(wifi.GetPower(), 0);
    EXPECT_EQ(Count(log.Text(), "<<<<< WIFI POWER bbGpioInit(195) returns NULL! >>>>>\n"), 3u);
    EXPECT_THAT(log.Text(), Not(HasSubstr("WIFI POWER ON")));
}

TEST(WifiPower, TheOverCurrentWatchPowersTheModuleOff)
{
    bbtest::Sandbox sb;
    bbtest::LogCapture log;
    CWifi wifi(DRIVER_ID_WIFI, "Wifi Driver");
    ASSERT_EQ(wifi.StartOverCurrentWatch(), 0);
    EXPECT_EQ(wifi.Enable(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return log.Text().find("start Thread\n") != std::string::npos; }));
    sb.write("/sys/class/gpio/gpio0/value", "0\n");  // over-current
    // The driver drives the pin, then notes its state: both are waited for.
    ASSERT_TRUE(bbtest::WaitFor([&] { return sb.read(kPower) == "0\n" && wifi.GetPower() == 0; }))
        << sb.read(kPower) << wifi.GetPower();
    wifi.Destroy();
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("wifi over current:1, power:1\n"));
    EXPECT_THAT(text, HasSubstr("\33[1m\33[31m[EVENT] WIFI Over Current\33[0m\n"));
    EXPECT_EQ(wifi.IsRunning(), 0);
    EXPECT_EQ(wifi.Enable(), 0);
}

}  // namespace
