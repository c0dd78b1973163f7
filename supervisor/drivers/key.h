// The unit's keys: a thread polls every key every 100 ms and turns presses
// into the supervisor's key messages, APP_MSG_ID_UI_KEY_DOWN (221) and
// APP_MSG_ID_UI_KEY_UP (222), whose parameter is the key's value with an
// event flag or-ed in. A key is a GPIO button, a slide switch, a three-step
// switch or a voltage window on the ADC input; the state machine decides
// what it does. The driver takes no lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver_table.h"
#include "threaded_driver.h"

struct BBGpio;
class CMicom;

enum KeyType : int32_t {
    KEY_TYPE_BUTTON = 0,
    KEY_TYPE_SLIDE = 1,
    KEY_TYPE_3STEP = 2,
    KEY_TYPE_ADC = 3,
};

// Event flags or-ed into the posted value.
#define KEY_EVENT_SHORT 0x1000000         // 222: released after a short press
#define KEY_EVENT_LONG 0x2000000          // 221 repeat key / 222 other keys: long press
#define KEY_EVENT_REPEAT 0x4000000        // 221: repeat while a repeat key stays down
#define KEY_EVENT_LONG_RELEASE 0x8000000  // 222: a repeat key released after its long press
// The SD-format combination: keys 8 and 16 held together for 2 s.
#define KEY_SD_FORMAT_EVENT (KEY_EVENT_LONG | 0x20)

#define KEY_MAX 10
#define KEY_ADC_PATH "/sys/devices/platform/gpadc_iio/gp3data"

// One key of the table, eleven int32 in this order.
struct KeyInfo {
    int32_t keyValue;     // value posted; <= 0: the entry is skipped
    int32_t keyGpio;      // input pin
    int32_t keyAltValue;  // a three-step key's third position
    int32_t keyGpio2;     // a three-step key's second pin, an output (-1 none)
    int32_t keyType;      // KeyType
    int32_t keyActive;    // pressed level (buttons, slides) or state (three-step keys)
    int32_t keyRepeat;    // > 0: a long press repeats (key-down messages)
    int32_t keyMicom;     // > 0: the level comes from the microcontroller
    int32_t keyDisable;   // > 0: the driver disables itself after this key's event
    int32_t adcMin;       // an ADC key's pressed window, inclusive
    int32_t adcMax;
};
static_assert(sizeof(KeyInfo) == 44, "KeyInfo is eleven int32");

// This unit's three buttons, active low: 2 on GPIO 200 (PG8), 8 on 199
// (PG7), 16 on 201 (PG9).
constexpr int kUnitKeyCount = 3;
extern const KeyInfo kUnitKeyTable[kUnitKeyCount];

class CKey : public CThreadedDriver<CKey> {
public:
    static constexpr int kPollMs = 100;
    static constexpr int kLongMs = 2000;
    static constexpr int kShortMs = 100;
    static constexpr int kRepeatMs = 500;
    static constexpr int k3StepHoldMs = 1000;

    // Copies `count` entries (at most KEY_MAX) and starts the polling thread.
    // `threaded` false: everything but the thread, which a test replaces by
    // calling Poll once per poll interval.
    CKey(int id, const char* name, CMicom* micom, int count, const KeyInfo* table, bool threaded = true);
    ~CKey() override;

    int Create() override;
    int Destroy() override;
    int Enable() override;
    int Disable() override;

    // The key's level: the GPIO for a GPIO key whose pin is open; for a
    // microcontroller key the key state that driver reported, once it
    // reports ready (the driver manager gives no such driver here); else the
    // idle level (1 when keyActive is 0, else 0).
    int ReadKeyLevel(int index);
    // A three-step key's position: 0, 1, or -1 for the third one.
    int Get3StepHWKeyStatus(int index);
    // The index of the first entry with this (positive) value, else -1.
    int GetKeyIndex(int value);
    int GetKeyCount() const { return count_; }
    const KeyInfo& GetKeyInfo(int index) const { return table_[index]; }

    // One poll of the thread: reads every key and posts what happened.
    void Poll();

private:
    friend class CThreadedDriver<CKey>;
    void ThreadBody();
    void PollButton(int i, int adc);
    void PollSlide(int i);
    void Poll3Step(int i);
    // An event of key `i`: the event line, its value with `flag` posted as
    // `msgId`, and after it, for a key with keyDisable > 0, the driver
    // disables itself.
    void KeyEvent(int i, int msgId, int flag, const char* fmt, ...) __attribute__((format(printf, 5, 6)));
    void Latch(int i);
    void Release(int i);
    int IdleLevel(int i) const { return table_[i].keyActive == 0 ? 1 : 0; }
    void ReleaseGpios();

    bool threaded_ = true;
    CMicom* micom_ = nullptr;  // none given by the driver manager
    int count_ = 0;
    int adcPresent_ = 0;
    KeyInfo table_[KEY_MAX] = {};
    BBGpio* gpio_[KEY_MAX] = {};
    BBGpio* gpio2_[KEY_MAX] = {};

    // The thread's own per-key counters (ms held, event posted, ms since
    // the last repeat).
    int held_[KEY_MAX] = {};
    int latched_[KEY_MAX] = {};
    int repeat_[KEY_MAX] = {};
};
