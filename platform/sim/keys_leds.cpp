// bbsim commands for the unit's keys, and the "bbsim state" lines of the
// keys, the status LEDs with the dimming controller, the Wi-Fi module's
// power line and the rear camera's power.
//
// The keys are active low: a pressed key's GPIO reads 0, a released one 1.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bbsim.h"
#include "wifi_power.h"

namespace {

struct KeyPin {
    const char* key;
    int gpio;
};

const KeyPin kKeys[] = {{"2", 200}, {"8", 199}, {"16", 201}};
const int kLedGpio[] = {204, 205, 203};  // LEDs 5, 6, 7

constexpr double kTapSeconds = 0.3;
constexpr double kLongSeconds = 2.5;
constexpr double kMaxHoldSeconds = 600.0;

std::string GpioValuePath(int gpio)
{
    return "/sys/class/gpio/gpio" + std::to_string(gpio) + "/value";
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

// The pins of "2", "8", "16" or "8+16".
bool KeyPins(const std::string& name, std::vector<int>* pins)
{
    if (name == "8+16") {
        *pins = {199, 201};
        return true;
    }
    for (const KeyPin& k : kKeys) {
        if (name == k.key) {
            *pins = {k.gpio};
            return true;
        }
    }
    return false;
}

bool SetPins(const std::vector<int>& pins, bool pressed)
{
    bool ok = true;
    for (int gpio : pins) ok = bbsim::WriteText(GpioValuePath(gpio), pressed ? "0\n" : "1\n") && ok;
    if (!ok) std::fprintf(stderr, "bbsim key: cannot write the key's GPIO\n");
    return ok;
}

}  // namespace

// press / release set the line; tap and long hold it down for 0.3 s and
// 2.5 s (or --hold S) and then release it.
BBSIM_COMMAND(key, "2|8|16|8+16 press|release|tap|long [--hold S]", "press, release or hold a key")
{
    std::vector<int> pins;
    if (args.size() < 2 || !KeyPins(args[0], &pins)) return bbsim::Usage("key");
    const std::string& action = args[1];
    double hold = action == "tap" ? kTapSeconds : kLongSeconds;
    if (args.size() == 4 && args[2] == "--hold") {
        if (!bbsim::ParseNumber(args[3], 0.0, kMaxHoldSeconds, &hold)) return bbsim::Usage("key");
    } else if (args.size() != 2) {
        return bbsim::Usage("key");
    }
    if (action == "press" || action == "release") {
        if (args.size() != 2) return bbsim::Usage("key");
        return SetPins(pins, action == "press") ? 0 : 1;
    }
    if (action != "tap" && action != "long") return bbsim::Usage("key");
    if (!SetPins(pins, true)) return 1;
    std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    return SetPins(pins, false) ? 0 : 1;
}

BBSIM_STATE(keys)
{
    out << "keys:";
    const char* sep = " ";
    for (const KeyPin& k : kKeys) {
        const std::string v = FirstLine(bbsim::ReadText(GpioValuePath(k.gpio)));
        out << sep << k.key << " " << (v.empty() ? "-" : v == "0" ? "down" : "up");
        sep = ", ";
    }
    out << "\n";

    out << "leds:";
    sep = " ";
    for (int i = 0; i < 3; ++i) {
        const std::string v = FirstLine(bbsim::ReadText(GpioValuePath(kLedGpio[i])));
        out << sep << (5 + i) << " " << (v == "1" ? "on" : "off");
        sep = ", ";
    }
    const std::string dimming = FirstLine(bbsim::ReadText("/sys/devices/platform/led_dimming/mode"));
    out << ", dimming " << (dimming.empty() ? "-" : dimming) << "\n";

    const std::string wifi = FirstLine(bbsim::ReadText(GpioValuePath(WIFI_POWER_GPIO)));
    out << "wifi power (gpio " << WIFI_POWER_GPIO << "): " << (wifi == "1" ? "high" : "low") << "\n";

    const std::string rear = FirstLine(bbsim::ReadText("/sys/devices/platform/n5/sensor_power_en"));
    out << "rear camera power: " << (rear.empty() ? "-" : rear) << "\n";
}
