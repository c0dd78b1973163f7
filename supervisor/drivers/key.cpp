/*
 * Polls the unit's keys and turns their levels into UI messages. The constructor copies the key
 * table and calls Create, which opens the pins and starts the polling; each cycle, Poll hands
 * every used slot to the routine for its key type. Those routines keep three values per key: held_
 * for the time pressed, latched_ for a press already reported, and repeat_ for the time since the
 * last repeat. Most events leave through KeyEvent, which can also disable the driver.
 */
#include "key.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "app_ids.h"
#include "app_post.h"
#include "bbclock.h"
#include "bbgpio.h"
#include "board_io.h"
#include "cmd_runner.h"
#include "micom.h"

// GPIO numbers follow the Allwinner scheme of 32 pins per port: port G starts at 6 * 32 = 192, so
// PG8 is 200 and 201 is PG9.
const KeyInfo kUnitKeyTable[kUnitKeyCount] = {
    {2, 200, 0, -1, KEY_TYPE_BUTTON, 0, 0, 0, 0, 0, 0},  // PG8
    {8, 199, 0, -1, KEY_TYPE_BUTTON, 0, 0, 0, 0, 0, 0},  // PG7
    {16, 201, 0, -1, KEY_TYPE_BUTTON, 0, 0, 0, 0, 0, 0},
};

namespace {

// Each key pin selected in the kernel's pin-control debug interface and
// given its pull-up.
const char* const kPinControl[] = {
    "echo PG7 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin", "echo PG7 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
    "echo PG8 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin", "echo PG8 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
    "echo PG9 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin", "echo PG9 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
};

constexpr int k3StepTries = 10;

// The first line of the ADC key input as a decimal number, 0 when the file
// cannot be read.
int ReadKeyAdc()
{
    std::string text;
    // An unreadable file and a true reading of 0 look the same, so an ADC key needs adcMin above 0
    // or it would count as pressed whenever the read fails.
    if (!BBReadFile(KEY_ADC_PATH, &text)) return 0;
    return std::atoi(text.c_str());
}

}  // namespace

// The identity is set first because the log calls use it, and the table is filled before Create,
// which reads it to open pins and start polling. A count above KEY_MAX is cut to it, so the copy
// stays inside table_.
CKey::CKey(int id, const char* name, CMicom* micom, int count, const KeyInfo* table, bool threaded)
{
    SetIdentity(id, name, "BB_DEBUG_KEY");
    threaded_ = threaded;
    micom_ = micom;
    if (count > KEY_MAX) {
        DrvDebug(-1, "Key Overflow. Set Default Max:%d\n", KEY_MAX);
        count = KEY_MAX;
    }
    count_ = count;
    for (int i = 0; table && i < count; ++i) {
        table_[i] = table[i];
        const KeyInfo& k = table_[i];
        DrvDebug(0,
                 "%dth key. keyValue:%x, keyType:%x, keyGpio:%x, keyActive:%x, keyRepeat:%x, keyMicom:%x, "
                 "keyDisable:%x\n",
                 i, k.keyValue, k.keyType, k.keyGpio, k.keyActive, k.keyRepeat, k.keyMicom, k.keyDisable);
    }
    DrvDebug(0, "%s, ID:%d, Dbg:%d, Max:%d\n", name_ ? name_ : "", id_, debugLevel_, count_);
    Create();
}

// Polling is stopped before the pins are released, because it reads through the same handles.
CKey::~CKey()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
    ReleaseGpios();
}

// Clearing the pointers matters beyond tidiness: Create skips a slot whose gpio_ is still set.
void CKey::ReleaseGpios()
{
    for (int i = 0; i < KEY_MAX; ++i) {
        bbGpioDeinit(gpio_[i]);
        gpio_[i] = nullptr;
        bbGpioDeinit(gpio2_[i]);
        gpio2_[i] = nullptr;
    }
}

int CKey::Create()
{
    // With no keys, neither pins nor polling are started, and Enable refuses as well.
    if (count_ < 1) {
        DrvDebug(0, "Key Drv Disable. Max:%d\n", count_);
        return 0;
    }
    for (const KeyInfo& k : table_) {
        if (k.keyType == KEY_TYPE_ADC) adcPresent_ = 1;
    }
    for (int i = 0; i < KEY_MAX; ++i) {
        const KeyInfo& k = table_[i];
        // Skips unused slots, keys reported by the microcontroller, which have no pin here, and
        // pins still open from an earlier Create.
        if (k.keyValue <= 0 || k.keyMicom != 0 || gpio_[i]) continue;
        gpio_[i] = bbGpioInit(k.keyGpio);
        bbGpioDirection(gpio_[i], 0, 0);
        if (k.keyType == KEY_TYPE_3STEP) {
            gpio2_[i] = bbGpioInit(k.keyGpio2);
            // The second pin rests high; Get3StepHWKeyStatus pulls it low only while probing.
            bbGpioSetValue(gpio2_[i], 1);
            bbGpioDirection(gpio2_[i], 1, 1);
            bbGpioSetValue(gpio2_[i], 1);
        }
    }
    for (const char* command : kPinControl) BBSystem(command);
    // Set before the start, since ThreadBody passes it to its first wait.
    pollInterval_ = kPollMs;
    return StartRunning(&CKey::ThreadEntry, threaded_);
}

// Leaves the pins open for a later Create; only the destructor releases them.
int CKey::Destroy()
{
    StopRunning(threaded_);
    return 0;
}

// Returns 1 when polling is switched on and 0 when it is refused. Poll does nothing while enabled_
// is 0.
int CKey::Enable()
{
    if (!ThreadAlive("enable")) return 0;
    if (count_ <= 0) {
        DrvDebug(-1, "thread enable error\n");
        return 0;
    }
    enabled_ = 1;
    DrvDebug(0, "thread enable(%d)\n", count_);
    return 1;
}

int CKey::Disable()
{
    return ThreadDisable();
}

void CKey::ThreadBody()
{
    DrvDebug(0, "start Thread\n");
    uint64_t last = Clock_GetSystemElapseMSEC();
    while (running_.load()) {
        if (!WaitNextCycle(&last, pollInterval_)) break;
        Poll();
    }
    DrvDebug(2, "end Thread\n");
}

int CKey::ReadKeyLevel(int index)
{
    if (index < 0 || index >= KEY_MAX) return 1;
    // A microcontroller key: the key state the microcontroller reported,
    // idle while there is no such driver or it has not reported yet.
    if (table_[index].keyMicom > 0) return micom_ && micom_->IsStatusReady() ? micom_->GetMicomKey() : IdleLevel(index);
    // A pin that could not be opened reports the idle level instead of a press.
    if (!gpio_[index]) return IdleLevel(index);
    return bbGpioGetValue(gpio_[index]);
}

// Gives 0 while the first pin reads 1. Otherwise the second pin is driven low: 1 means the first
// pin reads 0 as well, -1 that it does not. If the second pin never reads back 0 in ten tries, the
// result stays 1. The second pin is returned to 1 before leaving.
int CKey::Get3StepHWKeyStatus(int index)
{
    if (index < 0 || index >= KEY_MAX) return 0;
    if (!gpio_[index]) return IdleLevel(index);
    int result = 0;
    if (bbGpioGetValue(gpio_[index]) != 1) {
        // The second pin driven low tells the middle position from the
        // third: the first pin follows it only in the third.
        result = 1;
        for (int attempt = 0; attempt < k3StepTries; ++attempt) {
            bbGpioSetValue(gpio2_[index], 0);
            if (bbGpioGetValue(gpio2_[index]) == 0) {
                result = bbGpioGetValue(gpio_[index]) == 0 ? 1 : -1;
                break;
            }
            DrvDebug(-1, "Get3StepHWKeyStatus. retry:%d\n", attempt);
        }
    }
    if (gpio2_[index]) bbGpioSetValue(gpio2_[index], 1);
    return result;
}

int CKey::GetKeyIndex(int value)
{
    for (int i = 0; i < KEY_MAX; ++i) {
        // The test for a positive value keeps a search for 0 from matching an unused slot.
        if (table_[i].keyValue > 0 && table_[i].keyValue == value) return i;
    }
    return -1;
}

void CKey::Poll()
{
    if (!enabled_.load() || count_ <= 0) return;
    // Read once per cycle, so all ADC keys are judged on the same reading, and not at all when the
    // table has none.
    const int adc = adcPresent_ ? ReadKeyAdc() : 0;
    for (int i = 0; i < KEY_MAX; ++i) {
        if (table_[i].keyValue <= 0) continue;
        switch (table_[i].keyType) {
            case KEY_TYPE_BUTTON:
            case KEY_TYPE_ADC:
                PollButton(i, adc);
                break;
            case KEY_TYPE_SLIDE:
                PollSlide(i);
                break;
            case KEY_TYPE_3STEP:
                Poll3Step(i);
                break;
            default:
                break;
        }
    }
}

// Marks the press as reported but keeps held_, which the release branch of PollButton still needs
// to tell short from long.
void CKey::Latch(int i)
{
    latched_[i] = 1;
    repeat_[i] = 0;
}

void CKey::Release(int i)
{
    held_[i] = 0;
    latched_[i] = 0;
    repeat_[i] = 0;
}

// The key value and the event flag share one parameter, so key values must stay clear of the flag
// bits. A key with keyDisable set turns the driver off after its message is sent; Poll tests
// enabled_ only at its start, so later keys are still polled in that cycle.
void CKey::KeyEvent(int i, int msgId, int flag, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvRedV(-1, true, fmt, ap);
    va_end(ap);
    AppSendUiMsgParam(msgId, table_[i].keyValue | flag);
    if (table_[i].keyDisable > 0) Disable();
}

// Time is counted in polls, not read from a clock. If kLongMs were 20 intervals, polls 1 to 20
// would add to held_ and poll 21 would report the long press. Short presses are reported on
// release, when the length is known.
void CKey::PollButton(int i, int adc)
{
    const KeyInfo& k = table_[i];
    const int v = k.keyValue;
    const bool isAdc = k.keyType == KEY_TYPE_ADC;
    const int level = isAdc ? adc : ReadKeyLevel(i);
    DrvDebug(4, "Button Value - %d, Interval - %d\n", level, held_[i]);
    // Both ADC limits are inclusive; other keys compare with their active level.
    const bool pressed = isAdc ? (k.adcMin <= level && level <= k.adcMax) : level == k.keyActive;

    if (pressed) {
        if (held_[i] < kLongMs) {
            held_[i] += pollInterval_;
            return;
        }
        // Repeating keys send key-down messages while held: one long event, then repeats. If
        // kRepeatMs were 4 intervals, four polls would count and the fifth would post.
        if (k.keyRepeat > 0) {
            if (!latched_[i]) {
                Latch(i);
                KeyEvent(i, APP_MSG_ID_UI_KEY_DOWN, KEY_EVENT_LONG, "[EVENT] Long Key(%x, Pushed Repeat)", v);
            } else if (repeat_[i] < kRepeatMs) {
                repeat_[i] += pollInterval_;
            } else {
                repeat_[i] = 0;
                KeyEvent(i, APP_MSG_ID_UI_KEY_DOWN, KEY_EVENT_REPEAT, "[EVENT] Repeat Key(%x)", v);
            }
            return;
        }
        // Without repeat, one press gives one event, however long it lasts.
        if (latched_[i]) return;
        if (v == 8 || v == 16) {
            // Keys 8 and 16 held together ask for a card format; the event
            // latches both, so that neither posts anything of its own.
            const int a = GetKeyIndex(8);
            const int b = GetKeyIndex(16);
            // Only the key being polled must have reached the long time; its partner just has to
            // be down at this moment.
            if (a >= 0 && b >= 0 && ReadKeyLevel(a) == table_[a].keyActive && ReadKeyLevel(b) == table_[b].keyActive) {
                Latch(a);
                Latch(b);
                DrvEvent(-1, "[EVENT] Long Key(SD Format Key Pushed)");
                AppSendUiMsgParam(APP_MSG_ID_UI_KEY_UP, KEY_SD_FORMAT_EVENT);
                return;
            }
        }
        Latch(i);
        KeyEvent(i, APP_MSG_ID_UI_KEY_UP, KEY_EVENT_LONG, "[EVENT] Long Key(%x, Pushed)", v);
        return;
    }

    const int held = held_[i];
    // Anything shorter than kShortMs falls through without an event, which filters contact bounce.
    if (held >= kShortMs && held < kLongMs) {
        // A key latched by the format combination before its own long press
        // was reached stays silent.
        if (!latched_[i]) {
            KeyEvent(i, APP_MSG_ID_UI_KEY_UP, KEY_EVENT_SHORT, "[EVENT] 111 Short Key(%x, Up)", v);
        }
    } else if (held >= kLongMs) {
        // A latched repeating key closes its series with a release event. An unlatched key got
        // here by being let go after held_ reached kLongMs but before the next poll could report
        // it, so its long press is sent now.
        if (k.keyRepeat > 0 && latched_[i]) {
            KeyEvent(i, APP_MSG_ID_UI_KEY_UP, KEY_EVENT_LONG_RELEASE, "[EVENT] Repeat Long Key Release(%x)", v);
        } else if (!latched_[i]) {
            KeyEvent(i, APP_MSG_ID_UI_KEY_UP, KEY_EVENT_LONG, "[EVENT] Long Key(%x, Up)", v);
        }
    }
    // Also runs on every idle poll, so a single reading at the released level restarts the timing.
    Release(i);
}

// Reports at the first poll that finds the active level, without a hold time, and once per visit.
// Leaving that level posts nothing and arms the switch again.
void CKey::PollSlide(int i)
{
    const KeyInfo& k = table_[i];
    const int level = ReadKeyLevel(i);
    DrvDebug(4, "Slide Value:%d, Interval:%d\n", level, held_[i]);
    if (level != k.keyActive) {
        Release(i);
        return;
    }
    if (latched_[i]) return;
    Latch(i);
    KeyEvent(i, APP_MSG_ID_UI_KEY_UP, KEY_EVENT_LONG, "[EVENT] Slide Off(%x)", k.keyValue);
}

// The keyActive state posts keyValue at once, while a negative state must first collect
// k3StepHoldMs and then posts keyAltValue. Both share latched_, which the remaining states clear.
void CKey::Poll3Step(int i)
{
    const KeyInfo& k = table_[i];
    const int state = Get3StepHWKeyStatus(i);
    DrvDebug(4, "3Step Value:%d, Interval:%d\n", state, held_[i]);
    if (state == k.keyActive) {
        if (latched_[i]) return;
        Latch(i);
        KeyEvent(i, APP_MSG_ID_UI_KEY_UP, KEY_EVENT_LONG, "[EVENT] Slide Off(%x)", k.keyValue);
    } else if (state >= 0) {
        latched_[i] = 0;
        repeat_[i] = 0;
    } else if (held_[i] < k3StepHoldMs) {
        held_[i] += pollInterval_;
    } else if (!latched_[i]) {
        // The held time is never cleared: after the first second the third
        // position posts at its first poll.
        latched_[i] = 1;
        // Sent directly because KeyEvent would post keyValue; keyDisable therefore has no effect
        // on this event.
        DrvEvent(-1, "[EVENT] Slide Off(%x)", k.keyAltValue);
        AppSendUiMsgParam(APP_MSG_ID_UI_KEY_UP, k.keyAltValue | KEY_EVENT_LONG);
    }
}
