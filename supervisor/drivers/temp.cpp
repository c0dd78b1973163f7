/*
 * Reads the chip temperature on a polling thread, averages it and drives the overheating steps.
 * Each pass of ThreadBody sleeps, then calls Poll, which passes a reading to Sample and, while the
 * driver is enabled, to Protect. Protect compares the average with the thresholds and changes step
 * only after a level has held for its wait time. Other threads reach it through atomics: they
 * store settings and raise resetRequest_, which Protect consumes at its next run. The samples and
 * timers are plain fields, as only the polling side touches them once the thread runs.
 */
#include "temp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app_ids.h"
#include "app_post.h"
#include "bbclock.h"
#include "bbroot.h"

namespace {

constexpr int kStartPollMs = 20;  // until ten readings exist
constexpr int kPollMs = 1000;

}  // namespace

CTemp::CTemp(int id, const char* name, CMicom* micom, bool threaded)
{
    threaded_ = threaded;
    micom_ = micom;
    SetIdentity(id, name, "BB_DEBUG_TEMP");
    DrvDebug(0,
             "%s, ID:%d, Dbg:%d, powerOn:%d, powerOff:%d, lcdOn:%d, lcdOff:%d, clockDown:%d, clockUp:%d, "
             "tempWait:%d, lcdWait:%d, clkWait:%d\n",
             name_ ? name_ : "", id_, debugLevel_, powerOn_.load(), powerOff_.load(), lcdOn_.load(), lcdOff_.load(),
             clockDown_.load(), clockUp_.load(), tempWait_.load(), lcdWait_.load(), clkWait_.load());
    // Comes last, since it can start the thread, which uses the fields set above.
    Create();
}

CTemp::~CTemp()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    // The thread must end here, while the members it uses still exist.
    Destroy();
}

// Sampling starts afresh, but step_, the thresholds and the three timers keep their values.
int CTemp::Create()
{
    pollInterval_ = kStartPollMs;
    resetRequest_ = 0;
    for (int& s : samples_) s = 0;
    count_ = 0;
    valid_ = 0;
    temperature_ = 0;
    return StartRunning(&CTemp::ThreadEntry, threaded_);
}

int CTemp::Destroy()
{
    StopRunning(threaded_);
    return 1;
}

void CTemp::Banner(int level, char rule, bool red, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvBannerV(level, rule, red, fmt, ap);
    va_end(ap);
}

void CTemp::SetHighTempEvent(int on)
{
    const std::string rule(29, '+');
    DrvDebug(0, "%s\n", rule.c_str());
    DrvDebug(0, "High Temperature Event Set:%d\n", on);
    DrvDebug(0, "%s\n", rule.c_str());
    // Stored before the request, so that a Protect run that takes the request also sees the new
    // setting.
    event_ = on;
    resetRequest_ = 1;
}

// Protect uses powerOff, lcdOff, lcdOn, tempWait and lcdWait. A level of 0 or less switches its
// branch off. The waits are in milliseconds, like the poll interval added to the timers.
int CTemp::SetTempThreshold(int powerOn, int powerOff, int lcdOn, int lcdOff, int clockDown, int clockUp, int tempWait,
                            int lcdWait, int clkWait)
{
    powerOn_ = powerOn;
    powerOff_ = powerOff;
    lcdOn_ = lcdOn;
    lcdOff_ = lcdOff;
    clockDown_ = clockDown;
    clockUp_ = clockUp;
    tempWait_ = tempWait;
    lcdWait_ = lcdWait;
    clkWait_ = clkWait;
    const std::string head = "++ Temperature Set " + std::string(93, '+');
    DrvDebug(0, "%s\n", head.c_str());
    DrvDebug(0,
             "powerOn:%d, powerOff:%d, lcdOn:%d, lcdOff:%d, clockDown:%d, clockUp:%d, tempWait:%d, lcdWait:%d "
             "clkWait:%d\n",
             powerOn, powerOff, lcdOn, lcdOff, clockDown, clockUp, tempWait, lcdWait, clkWait);
    DrvDebug(0, "%s\n", std::string(112, '+').c_str());
    return 0;
}

int CTemp::ReadThermalZone(int zone)
{
    FILE* f = std::fopen(BBPath(zone == 0 ? TEMP_ZONE0_PATH : TEMP_ZONE1_PATH).c_str(), "rb");
    if (!f) return 0;
    char line[64] = {};
    char* got = std::fgets(line, sizeof line, f);
    std::fclose(f);
    if (!got) return 0;
    const long milli = std::strtol(line, nullptr, 10);
    // The file holds thousandths of a degree: 47850 gives 47. Text that is not a number parses as
    // 0.
    return milli < 1000 ? 0 : int(milli / 1000);
}

void CTemp::SetRecordMode(int park)
{
    park_ = park;
    drive_ = park ? 0 : 1;
    modeTime_ = Clock_GetSystemElapseSEC();
    DrvDebug(0, "Temp Record Mode Set - record:%s. time:%d\n", park ? "PARK" : "DRIVE", int(modeTime_.load()));
}

// The first ten readings just fill the array. The eleventh replaces the oldest, so the first
// average covers readings 2 to 11. A failed read counts as 0 degrees: nine readings of 80 and one
// failure average 72.
void CTemp::Sample(int reading)
{
    if (reading < 0) reading = 0;
    if (!valid_.load() && count_ < kSamples) {
        samples_[count_++] = reading;
        return;
    }
    if (!valid_.load()) {
        // The eleventh reading: from now on a moving average once a second.
        pollInterval_ = kPollMs;
        valid_ = 1;
        count_ = 0;
    }
    if (count_ >= kSamples) count_ = 0;
    samples_[count_++] = reading;
    int sum = 0;
    for (int s : samples_) sum += s;
    temperature_ = sum / kSamples;
}

void CTemp::Event(int id, const char* target)
{
    // Callers change step_ afterwards, so the log shows the step being left beside the target.
    Banner(-1, '-', true, "[EVENT] temp(%d'C) step %d -> %s", temperature_.load(), step_.load(), target);
    AppSendUiMsg(id);
}

void CTemp::ClearTimers()
{
    powerTimer_ = 0;
    lcdTimer_ = 0;
    coolTimer_ = 0;
}

void CTemp::Protect(int reading)
{
    const int poll = pollInterval_;
    // The exchange takes the request once; one that arrives later in this run stays set for the
    // next poll.
    if (resetRequest_.exchange(0)) {
        DrvDebug(-1, "Reset TEMP step\n");
        ClearTimers();
        // Step 3 lets the branches below work again: a unit still too hot asks for power-off after
        // a fresh wait, and a cool one can return to normal.
        if (step_.load() == TEMP_STEP_POWER_OFF) step_ = TEMP_STEP_OVERHEAT;
    }
    const int t = temperature_.load();
    const bool event = event_.load() != 0;
    const int step = step_.load();
    const int powerOff = powerOff_.load();
    const int lcdOff = lcdOff_.load();
    const int lcdOn = lcdOn_.load();
    if (!valid_.load() || resetRequest_.load()) {
        // Not enough readings yet, or a reset came in meanwhile: next poll.
    } else if (step == TEMP_STEP_POWER_OFF) {
        DrvDebug(3, "Temp Driver is sleep. wait wake-up\n");
    } else if (powerOff > 0 && t > powerOff) {
        lcdTimer_ = 0;
        coolTimer_ = 0;
        // The timer grows while it is at or below the wait. With 1000 ms polls and a wait of 60000
        // it reaches 61000 on the 61st poll, and the 62nd acts.
        if (powerTimer_ <= tempWait_.load()) {
            powerTimer_ += poll;
        } else {
            if (!event) {
                step_ = TEMP_STEP_OVERHEAT;
            } else if (step == TEMP_STEP_NORMAL) {
                // From normal the screen-off request has not been sent yet, so it goes first. If a
                // reset arrives between the two messages, the power-off is dropped and the step
                // stays normal.
                Event(APP_MSG_ID_UI_TEMP_LCD_OFF, "TEMP_STEP_LCD_OFF");
                if (!resetRequest_.load()) {
                    Event(APP_MSG_ID_UI_TEMP_POWER_OFF, "TEMP_STEP_POWER_OFF");
                    step_ = TEMP_STEP_POWER_OFF;
                }
            } else {
                Event(APP_MSG_ID_UI_TEMP_POWER_OFF, "TEMP_STEP_POWER_OFF");
                step_ = TEMP_STEP_POWER_OFF;
            }
            ClearTimers();
        }
    } else if (lcdOff > 0 && t > lcdOff) {
        powerTimer_ = 0;
        coolTimer_ = 0;
        if (lcdTimer_ <= lcdWait_.load()) {
            lcdTimer_ += poll;
        } else {
            // Coming down from step 3 also ends in step 1, but without a message.
            if (event && step == TEMP_STEP_NORMAL) Event(APP_MSG_ID_UI_TEMP_LCD_OFF, "TEMP_STEP_LCD_OFF");
            step_ = TEMP_STEP_LCD_OFF;
            ClearTimers();
        }
    } else if (lcdOn > 0 && t < lcdOn) {
        powerTimer_ = 0;
        lcdTimer_ = 0;
        // Already normal, so there is nothing to time. From the other steps the cooling must last
        // lcdWait_ before the step clears.
        if (step == TEMP_STEP_NORMAL) {
            coolTimer_ = 0;
        } else if (coolTimer_ <= lcdWait_.load()) {
            coolTimer_ += poll;
        } else {
            if (event) Event(APP_MSG_ID_UI_TEMP_CLEAR, "TEMP_STEP_NORMAL");
            step_ = TEMP_STEP_NORMAL;
            ClearTimers();
        }
    } else {
        // Between the screen-on and screen-off levels the step holds.
        ClearTimers();
    }
    DrvDebug(3, "event:%d, valid:%d, (adc = %d, %dmV, %d C) %d %d %d %d %d %d\n", event_.load(), valid_.load(), reading,
             0, temperature_.load(), coolTimer_, lcdTimer_, 0, 0, powerTimer_, step_.load());
}

void CTemp::Poll()
{
    const int reading = ReadThermalZone(0);
    Sample(reading);
    // While disabled, readings still feed the average, but the timers and the step stand still.
    if (enabled_.load()) Protect(reading);
}

void CTemp::ThreadBody()
{
    DrvDebug(0, "start Thread\n");
    while (running_.load()) {
        // The interval is read again on each pass, so the change from 20 ms to 1000 ms made in
        // Sample applies to the next sleep. A false return ends the loop without another reading.
        if (!SleepPoll(pollInterval_)) break;
        Poll();
    }
    DrvDebug(2, "end Thread\n");
}
