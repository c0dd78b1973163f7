/*
 * Turns the states reported by the core into LED levels and dimming writes. Most setters only
 * store an atomic word, which the polling thread picks up at its next due step; the security and
 * park setters also write the dimming controller at once, from the caller's thread. Poll counts
 * time and compares the dimming in force with the last one it handled, while RenderStep looks up
 * the mode's pattern and may change that dimming. Handles are opened before the thread starts and
 * released after it is stopped.
 */
#include "led.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bbclock.h"
#include "bbgpio.h"
#include "board_io.h"

namespace {

// LEDs 5, 6 and 7 show the patterns.
constexpr int kPatternGpio[3] = {204, 205, 203};
constexpr int kFirstPatternLed = 5;
constexpr int kDimmingAtCreate = 7;

// What one of LEDs 5, 6 and 7 shows at a step of a status mode: off, on, the
// microphone's or Wi-Fi's state, the blinking phase or its inverse.
enum LedSource { kOff, kOn, kMic, kWifi, kBlink, kBlinkInverse };
// What a step does beside the LEDs: nothing, the dimming back to the
// security setting, or in park the event's hold of the dimming.
enum StepAfter { kNothing, kSecurityDimming, kParkHold };

struct ModePattern {
    LedSource led5, led6, led7;
    StepAfter after;
};

// The status modes that show one pattern (a list ended by 0).
struct ModeGroup {
    // Unfilled slots are zero and end the list, so mode 0 cannot be listed here; RenderStep
    // handles it before any lookup.
    int modes[8];
    ModePattern pattern;
};

constexpr ModeGroup kModeGroups[] = {
    {{1, 3}, {kOn, kOn, kOn, kNothing}},
    {{2}, {kBlink, kBlink, kBlink, kNothing}},
    {{4}, {kOff, kOff, kOff, kNothing}},
    {{5}, {kMic, kOn, kWifi, kSecurityDimming}},
    {{6}, {kMic, kOff, kWifi, kSecurityDimming}},
    {{8, 10, 12, 14, 15, 16, 17}, {kMic, kBlink, kWifi, kParkHold}},
    {{19, 20, 21}, {kBlink, kBlink, kWifi, kSecurityDimming}},
    {{22, 23, 30}, {kBlink, kBlink, kBlink, kSecurityDimming}},
    {{26, 27}, {kOff, kBlink, kBlink, kSecurityDimming}},
    {{28}, {kBlinkInverse, kBlink, kBlink, kNothing}},  // LED 5 alternates with 6 and 7
};
// 7, 9, 11, 13, 18, 24, 25, 29 and above 30: LED 5 only.
constexpr ModePattern kOtherModePattern = {kOn, kOff, kOff, kNothing};

// The first group holding the mode wins: 14 is found in the sixth group and gives microphone,
// blink, Wi-Fi, while 18 is in none and lights LED 5 alone.
const ModePattern& PatternOfMode(int mode)
{
    for (const ModeGroup& group : kModeGroups) {
        for (int m : group.modes) {
            if (m == 0) break;
            if (m == mode) return group.pattern;
        }
    }
    return kOtherModePattern;
}

}  // namespace

int LedDimmingForSecurity(int security)
{
    if (security == 0) return 7;
    if (security == CLed::kParkEventDimming) return 10;
    return 5;
}

// Paths and pin numbers must be set before Create, which picks each LED's type from them. LEDs 1
// to 4 get neither, so switching them does nothing.
CLed::CLed(int id, const char* name, bool threaded)
{
    threaded_ = threaded;
    std::snprintf(leds_[0].path, sizeof leds_[0].path, "%s", LED_DIMMING_PATH);
    for (int i = 0; i < 3; ++i) leds_[kFirstPatternLed + i].gpioNumber = kPatternGpio[i];
    pollInterval_ = kPollMs;
    InitDriver(id, name, "BB_DEBUG_LED");
    Create();
}

CLed::~CLed()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
}

int CLed::Create()
{
    for (int i = 0; i < kLedCount; ++i) {
        Led& led = leds_[i];
        // An LED that already holds a handle is skipped, so calling Create again does not leak it.
        if (led.fd >= 0 || led.gpio) continue;
        // Without the sysfs file LED 0 becomes a GPIO LED with pin -1, and its dimming writes are
        // then silently dropped.
        if (led.path[0] && BBFileExists(led.path)) {
            led.type = kFile;
            led.fd = BBOpenKeptAttribute(led.path);
            if (led.fd < 0) DrvDebug(-1, "LED%d file(%s) open error.\n", i, led.path);
        } else {
            led.type = kGpio;
            led.fd = -1;
            if (led.gpioNumber >= 0) {
                led.gpio = bbGpioInit(led.gpioNumber);
                if (led.gpio) {
                    bbGpioDirection(led.gpio, 1, 1);
                } else {
                    DrvDebug(-1, "LED%d gpio(%d) open error.\n", i, led.gpioNumber);
                }
            }
        }
        DrvDebug(0, "LED%d type is %d(%s)\n", i, led.type, led.path);
    }
    pollInterval_ = kPollMs;
    stepPeriod_ = kStepMs;
    // This level stays until a security or park setter writes another or the dimming in force
    // changes, because ThreadStart takes the current security mode as already handled.
    LEDDimmingMode(0, kDimmingAtCreate);
    return StartRunning(&CLed::ThreadEntry, threaded_);
}

int CLed::Destroy()
{
    // The thread darkens the LEDs through these handles as it ends, so it has to be stopped before
    // they are released.
    StopRunning(threaded_);
    ReleaseLeds();
    return 0;
}

void CLed::ReleaseLeds()
{
    for (Led& led : leds_) {
        if (led.fd >= 0) {
            close(led.fd);
            led.fd = -1;
        }
        if (led.gpio) {
            bbGpioDeinit(led.gpio);
            led.gpio = nullptr;
        }
    }
}

// The new pattern appears at the next due step, since the step clock is not restarted. Any number
// is accepted; one in no group shows the fallback pattern.
int CLed::SetStatusMode(int mode)
{
    statusMode_ = mode;
    stepPeriod_ = kStepMs;
    DrvDebug(0, "SetStatusMode - %d\n", mode);
    return 1;
}

void CLed::SetSecurityMode(int value)
{
    securityMode_ = value;
    // Replacing the dimming in force also ends a park event's hold that is still running.
    dimming_ = value;
    ApplySecurityDimming(value);
    DrvDebug(0, "SetSecurityMode - %d\n", value);
}

void CLed::SetParkMode(int park)
{
    park_ = park;
    ApplySecurityDimming(dimming_.load());
}

void CLed::SetGpsStatus(int value)
{
    gpsStatus_ = value;
    DrvDebug(0, "SetGpsStatus - %d\n", value);
}

void CLed::SetWifiStatus(int value)
{
    wifiStatus_ = value;
    DrvDebug(0, "SetWifiStatus - %d\n", value);
}

void CLed::SetMicStatus(int value)
{
    micStatus_ = value;
    DrvDebug(0, "SetMicStatus - %d\n", value);
}

void CLed::Refresh() {}

// Returns 0 in every case, even for a bad index or a failed write; failed file writes show up only
// in the debug output.
int CLed::LedOnOff(int led, int on)
{
    if (led < 0 || led >= kLedCount) return 0;
    Led& l = leds_[led];
    if (l.type == kGpio) {
        if (l.gpio) bbGpioSetValue(l.gpio, on > 0 ? 1 : 0);
    } else if (l.fd >= 0) {
        const std::string text = on > 0 ? "1" : "0";
        if (BBWriteKeptAttribute(l.fd, text) != long(text.size())) DrvDebug(-1, "LED%d onoff(%d) error.\n", led, on);
    }
    return 0;
}

int CLed::LEDDimmingMode(int led, int mode)
{
    DrvDebug(0, "LEDDimmingMode: index: %d, mode: %d\n", led, mode);
    if (led < 0 || led >= kLedCount) return 0;
    Led& l = leds_[led];
    if (l.type == kFile && l.fd >= 0) {
        const std::string text = std::to_string(mode);
        if (BBWriteKeptAttribute(l.fd, text) != long(text.size()))
            DrvDebug(-1, "LED%d Dimming Mode(%d) error.\n", led, mode);
    }
    return 0;
}

void CLed::ApplySecurityDimming(int security)
{
    LEDDimmingMode(0, LedDimmingForSecurity(security));
}

void CLed::Show(int led5, int led6, int led7)
{
    LedOnOff(5, led5);
    LedOnOff(6, led6);
    LedOnOff(7, led7);
}

void CLed::ThreadStart()
{
    DrvDebug(0, "start Thread\n");
    dimming_ = securityMode_.load();
    lastDimming_ = securityMode_.load();
    // RenderStep flips the phase before using it, so the first blinking step is dark, or lit for
    // an inverse LED.
    phase_ = 1;
    stepClock_ = 0;
    holdClock_ = 0;
}

void CLed::ThreadBody()
{
    ThreadStart();
    uint64_t last = Clock_GetSystemElapseMSEC();
    while (running_.load()) {
        if (!WaitNextCycle(&last, pollInterval_)) break;
        Poll();
    }
    Show(0, 0, 0);
    DrvDebug(2, "end Thread\n");
}

void CLed::Poll()
{
    // Time is counted even while the driver is disabled, so a step that fell due meanwhile is
    // rendered at the first poll after enabling.
    stepClock_ += pollInterval_;
    if (!enabled_.load()) return;  // the LEDs keep their state
    if (stepClock_ >= stepPeriod_.load()) RenderStep();

    // A park event's hold ends three seconds after its pattern's last step.
    if (dimming_.load() == kParkEventDimming && park_.load()) {
        // Each event step zeroes the clock and the same poll adds 100, so it reads 3000 after 30
        // polls and the next one, 3000 ms after the step, ends the hold. Steps every 500 ms keep
        // restarting it while the event mode lasts.
        if (holdClock_ > kHoldMs) {
            dimming_ = securityMode_.load();
        } else {
            holdClock_ += pollInterval_;
        }
    }
    // Read once, so the level written and the one remembered agree even if a setter changes the
    // field in between.
    const int dimming = dimming_.load();
    // With security mode 0 this thread writes no dimming, so a park hold does not bring the level
    // to 10 from here.
    if (securityMode_.load() > 0 && dimming != lastDimming_) {
        ApplySecurityDimming(dimming);
        lastDimming_ = dimming;
    }
}

void CLed::RenderStep()
{
    const int mode = statusMode_.load();
    if (mode == 0) {
        // Rendered at every poll once the step period has passed.
        Show(0, 0, 0);
        // The step clock is left past its period, so the next nonzero mode is drawn at the
        // following poll instead of half a second later.
        return;
    }
    const ModePattern& pattern = PatternOfMode(mode);
    // The blinking modes flip the phase at each of their steps: 500 ms on,
    // 500 ms off.
    auto blinking = [](LedSource source) { return source == kBlink || source == kBlinkInverse; };
    const bool blinks = blinking(pattern.led5) || blinking(pattern.led6) || blinking(pattern.led7);
    // One phase serves all blinking LEDs and flips once per step, which keeps them in time with
    // each other; steady modes leave it as it was.
    if (blinks) phase_ ^= 1;
    const int m = micStatus_.load() > 0 ? 1 : 0;
    const int w = wifiStatus_.load() > 0 ? 1 : 0;
    auto level = [&](LedSource source) {
        switch (source) {
            case kOff:
                return 0;
            case kOn:
                return 1;
            case kMic:
                return m;
            case kWifi:
                return w;
            case kBlink:
                return phase_;
            case kBlinkInverse:
                return phase_ ^ 1;
        }
        return 0;
    };
    Show(level(pattern.led5), level(pattern.led6), level(pattern.led7));
    switch (pattern.after) {
        case kSecurityDimming:
            // Cuts a running park hold short, whereas patterns with no after-step leave it to run
            // out in Poll.
            dimming_ = securityMode_.load();
            break;
        case kParkHold:
            if (park_.load()) {
                dimming_ = kParkEventDimming;
                holdClock_ = 0;
            }
            break;
        case kNothing:
            break;
    }
    stepClock_ = 0;
}
