/*
 * Runs one thread that finds an accelerometer, samples it, and turns the spread of recent samples
 * into shock messages for the UI. A sample goes from the chip through the decoder into the g
 * values, then into a ring of recent samples whose spread is held against the trigger levels, and
 * the shock rule decides whether a hit is posted. Settings, triggers and g values cross between
 * threads as atomics, while the device object and its register transfers are guarded by
 * deviceLock_. A chip must have been detected before sampling, temperature or the sleep and wake
 * calls do anything useful, because they choose their registers by the detected type.
 */
#include "gsensor.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app_ids.h"
#include "app_post.h"
#include "bbclock.h"
#include "i2c_device.h"
#include "log_driver.h"
#include "settings_access.h"

namespace {

constexpr int kPollMs = 10;
constexpr int kRetryPauseMs = 500;
constexpr int kSoftResetReads = 10;
constexpr int kRetries = 5;
constexpr float kGPerCount = 0.00390625f;  // 256 counts per g on every chip


}  // namespace

// ------------------------------------------------------------ shock rule

GsensorShockRule::Result GsensorShockRule::Step(bool hit, uint64_t nowMs)
{
    // One call per cycle. With hits from 1000 ms on, the first returns kFirst and sets the
    // deadline to 4000; a hit at 3990 is kHeld; one at 4000 is kRepeat, since the deadline is no
    // longer above the time, and moves the deadline to 7000. A held hit leaves the deadline alone,
    // so steady shaking cannot push the next repeat away.
    if (!hit) {
        inShock_ = false;
        return kQuiet;
    }
    if (!inShock_) {
        inShock_ = true;
        deadlineMs_ = nowMs + kHoldOffMs;
        return kFirst;
    }
    if (deadlineMs_ > nowMs) return kHeld;
    deadlineMs_ = nowMs + kHoldOffMs;
    return kRepeat;
}

// Samples are expected within -512 to 512, the starting values of the search. An axis that saw
// -20, 5 and 30 gets a spread of 50. With a count of 0 the starting values remain and the spread
// is -1024, which no positive trigger level can match.
void GsensorSpread(const int (*window)[3], int count, int minimum[3], int maximum[3], int spread[3])
{
    for (int a = 0; a < 3; ++a) {
        minimum[a] = 512;
        maximum[a] = -512;
    }
    for (int i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            if (window[i][a] < minimum[a]) minimum[a] = window[i][a];
            if (window[i][a] > maximum[a]) maximum[a] = window[i][a];
        }
    }
    for (int a = 0; a < 3; ++a) spread[a] = maximum[a] - minimum[a];
}

// ------------------------------------------------------------ driver frame

CGsensor::CGsensor(int id, const char* name)
{
    // Create comes last because it starts the thread, which logs and reads direction_ from then
    // on.
    InitDriver(id, name, "BB_DEBUG_GSENSOR");
    direction_ = 1;
    Create();
}

// The thread has to be gone before the device object is deleted, so Destroy runs first.
CGsensor::~CGsensor()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
    std::lock_guard<std::mutex> lock(deviceLock_);
    delete device_;
    device_ = nullptr;
}

int CGsensor::Create()
{
    pollInterval_ = kPollMs;
    // Set before the thread starts: ThreadBody loops only while this flag is set and could
    // otherwise end at once. A failed start takes it back.
    running_ = 1;
    int rc = StartThread(&CGsensor::ThreadEntry);
    if (rc != 0) running_ = 0;
    return rc;
}

int CGsensor::Destroy()
{
    StopThread();
    // After Stop the thread may still be finishing its cycle: wait for it
    // before anything it uses goes away.
    JoinEndedThread();
    return 1;
}

void CGsensor::Stop()
{
    if (!running_.load()) return;
    {
        // The flags change under the mutex so that a waiter that tests them under the same mutex
        // cannot see the old values and then miss the notify below.
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = 0;
        enabled_ = 0;
    }
    cond_.notify_all();
    DrvDebug(2, "thread - Stop\n");
}

void CGsensor::Banner(int level, bool red, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvBannerV(level, red ? '-' : '+', red, fmt, ap);
    va_end(ap);
}

// ------------------------------------------------------------ settings

void CGsensor::SetRecordMode(int mode)
{
    mode_ = mode;
    int x = 0, y = 0, z = 0;
    int sense = GetGSesorSensitivityValue(mode, &x, &y, &z);
    int enable = 1;
    // A level of 0 on one axis turns events off for all three, because a spread over a full window
    // is at least 0 and would hit on every cycle. DRIVE also needs a nonzero drive mode setting.
    // Levels are in raw counts, the unit of the spread: 128 counts are 0.5 g.
    if (x == 0 || y == 0 || z == 0 || (mode == 0 && GetDriveModeValue() == 0)) {
        Banner(0, false, "Gsensor Event Disable\n");
        enable = 0;
        x = y = z = 0;
    }
    triggerX_ = x;
    triggerY_ = y;
    triggerZ_ = z;
    eventEnable_ = enable;
    DrvDebug(0,
             "Gsensor Record Mode Set - record:%s, sense:%d, sensitivity:%d, triggerX:%d, triggerY:%d, "
             "triggerZ:%d\n",
             mode ? "PARK" : "DRIVE", sense, enable, x, y, z);
}

void CGsensor::GetTriggers(int* x, int* y, int* z) const
{
    if (x) *x = triggerX_.load();
    if (y) *y = triggerY_.load();
    if (z) *z = triggerZ_.load();
}

void CGsensor::GetGValue(float* x, float* y, float* z) const
{
    if (x) *x = gx_.load();
    if (y) *y = gy_.load();
    if (z) *z = gz_.load();
}

// The cast cuts toward zero: 255 counts are 0.99609 g and give 99, and -255 counts give -99. A
// null pointer skips its axis.
void CGsensor::GetGValue100(int* x, int* y, int* z) const
{
    if (x) *x = int(gx_.load() * 100.0f);
    if (y) *y = int(gy_.load() * 100.0f);
    if (z) *z = int(gz_.load() * 100.0f);
}

// ------------------------------------------------------------ registers

int CGsensor::ReadRegLocked(uint8_t reg, uint8_t* data, int length)
{
    // The lock is held for one transfer only. It is not recursive, so code that already holds
    // deviceLock_ must call device_ directly, as InitChip and ReadSample do.
    std::lock_guard<std::mutex> lock(deviceLock_);
    if (!device_) return -1;
    return device_->ReadReg(reg, data, length);
}

int CGsensor::WriteRegLocked(uint8_t reg, uint8_t value)
{
    std::lock_guard<std::mutex> lock(deviceLock_);
    if (!device_) return -1;
    return device_->WriteReg(reg, &value, 1);
}

// Tries follow each other without a pause and stop at the first success; -1 means that all of them
// failed.
int CGsensor::WriteRetry(uint8_t reg, uint8_t value, int tries)
{
    for (int i = 0; i < tries; ++i) {
        if (WriteRegLocked(reg, value) == 0) return 0;
    }
    return -1;
}

int CGsensor::GetTemperature(int* celsius)
{
    if (celsius) *celsius = 0;
    int type = chipType_.load();
    if (type != GSENSOR_CHIP_BMA250E && type != GSENSOR_CHIP_BMA253) return 0;
    uint8_t b = 0;
    if (ReadRegLocked(0x08, &b, 1) != 0) return 0;
    // The register is a signed count of half degrees around 23: 0x0A gives 28, 0xF6 (-10) gives
    // 18, and 0xFF gives 22.5, cut to 22.
    if (celsius) *celsius = int(23.0f + float(int8_t(b)) * 0.5f);
    return 1;
}

// ------------------------------------------------------------ detection

int CGsensor::InitChip(const GsensorChip& chip)
{
    const char* bus = GSENSOR_I2C_BUS;
    uint8_t id = 0;
    int rc;
    {
        // One lock spans the swap and the first read, so another thread finds either the old
        // device or the new one, never a deleted one. The new object stays in device_ even when
        // this chip is then rejected.
        std::lock_guard<std::mutex> lock(deviceLock_);
        delete device_;
        device_ = new I2cDevice(bus, chip.address);
        rc = device_->ReadReg(chip.idReg, &id, 1);
    }
    if (rc != 0) {
        DrvDebug(-1, "%s(%s bus) ID read fail - %x\n", chip.name, bus, id);
        return 0;
    }
    if (id != chip.idValue) {
        DrvDebug(-1, "%s(%s bus) ID fail - %x\n", chip.name, bus, id);
        // A failed read always rejects the chip, but a wrong identity does so only when the table
        // entry says so.
        if (!chip.goOnAfterWrongId) return 0;
    }
    DrvDebug(0, "%s(%s bus) ID - %x\n", chip.name, bus, id);

    if (chip.softReset) {
        const GsensorRegWrite& w = chip.softResetWrite;
        // A failed reset write is only logged; whether the chip passes is decided by the identity
        // reads that follow.
        if (WriteRegLocked(w.reg, w.value) == 0) {
            DrvDebug(0, "%s. softreset. reg:%x, data:%x.\n", chip.name, w.reg, w.value);
        } else {
            DrvDebug(-1, "%s. softreset error. reg:%x, data:%x.\n", chip.name, w.reg, w.value);
        }
        int failed = 0;
        bool back = false;
        uint8_t b = 0;
        for (int i = 0; i < kSoftResetReads; ++i) {
            // Cleared on each try so that a value from an earlier read is not taken for, or logged
            // as, the result of this one.
            b = 0;
            if (ReadRegLocked(chip.idReg, &b, 1) == 0 && b == chip.idValue) {
                back = true;
                break;
            }
            ++failed;
            // The chip needs about 2 ms after a soft reset before it answers.
            usleep(1000);
        }
        if (!back) {
            DrvDebug(-1, "%s softreset finally fail(%d). data:%x\n", chip.name, kSoftResetReads, b);
            return 0;
        }
        DrvDebug(0, "%s softreset ok(%d)\n", chip.name, failed);
    }

    for (int i = 0; i < chip.setupCount; ++i) {
        const GsensorRegWrite& w = chip.setup[i];
        // A failed setup write does not reject the chip, and the remaining registers are still
        // written.
        if (WriteRegLocked(w.reg, w.value) != 0 && chip.logWriteErrors) {
            DrvDebug(-1, "%s. write error. reg:%x, data:%d.\n", chip.name, w.reg, w.value);
        }
    }

    // The results are dropped here; what counts is the log line and the clearing writes. Both
    // calls take deviceLock_ themselves, so it must be free at this point.
    if (chip.wakeCheckAfterSetup) {
        if (chip.type == GSENSOR_CHIP_DA280) {
            WakeCheckDa280();
        } else if (chip.type == GSENSOR_CHIP_BMA253) {
            WakeCheckBma253();
        }
    }
    return 1;
}

int CGsensor::DetectChip()
{
    // Table order decides: the first entry that passes InitChip wins and later ones are not
    // probed. If none passes, chipType_ keeps its value and device_ is left on the last candidate.
    for (const GsensorChip& chip : kGsensorChips) {
        if (InitChip(chip) == 1) {
            chipType_ = chip.type;
            DrvDebug(0, "%s is detected(Auto).\n", chip.name);
            return 1;
        }
    }
    DrvDebug(-1, "[Error] Gsensor device is unknown. What???\n");
    return 0;
}

// ------------------------------------------------------------ samples

int CGsensor::ReadSample(int out[3])
{
    // Returns 0 with out untouched when there is no known chip, no device or the read fails.
    const GsensorChip* chip = GsensorChipByType(chipType_.load());
    if (!chip) {
        DrvDebug(-1, "[Error] Gsensor device is unknown. What???\n");
        return 0;
    }
    // Bounds the table's sampleLength to 8 bytes. The axes use bytes 0 to 5, two each, and bytes
    // that are not read stay 0.
    uint8_t b[8] = {};
    int rc;
    {
        std::lock_guard<std::mutex> lock(deviceLock_);
        if (!device_) return 0;
        rc = device_->ReadReg(chip->sampleReg, b, chip->sampleLength);
    }
    if (rc != 0) return 0;
    // The DA280 and the DA280S share their type and their log name.
    const char* name = chip->type == GSENSOR_CHIP_DA280 ? "DA280" : chip->name;
    const bool mc = chip->type == GSENSOR_CHIP_MC3416P;
    // These two arrays feed only the debug lines; the result comes from GsensorDecodeSample.
    int u[3], s[3];
    for (int a = 0; a < 3; ++a) {
        u[a] = GsensorAxisRaw(chip->packing, b[2 * a], b[2 * a + 1]);
        s[a] = GsensorAxisSigned(u[a]);
    }
    GsensorDecodeSample(*chip, b, out);
    if (debugLevel_ >= 4) {
        if (mc) {
            DrvDebug(4, "MC3416P read raw - %02x %02x %02x %02x %02x %02x \n", b[0], b[1], b[2], b[3], b[4], b[5]);
        } else {
            DrvDebug(4, "%s read raw - %02x %02x %02x %02x %02x %02x\n", name, b[0], b[1], b[2], b[3], b[4], b[5]);
        }
        DrvDebug(4, "%s read1 - x:%d(%04x), y:%d(%04x), z:%d(%04x)\n", name, u[0], u[0], u[1], u[1], u[2], u[2]);
        DrvDebug(4, "%s read2 - x:%d(%04x), y:%d(%04x), z:%d(%04x)\n", name, s[0], unsigned(s[0]) & 0xFFFF, s[1],
                 unsigned(s[1]) & 0xFFFF, s[2], unsigned(s[2]) & 0xFFFF);
        if (mc) {
            DrvDebug(4, "MC3416P return - x:%d, y:%d, z:%d \n", out[0], out[1], out[2]);
        } else {
            DrvDebug(4, "%s_Read return - x:%d, y:%d, z:%d\n", name, out[0], out[1], out[2]);
        }
    }
    return 1;
}

// At 256 counts per g, raw 256 becomes 1.0 and -64 becomes -0.25.
void CGsensor::MakeGValue(const int raw[3])
{
    float x = float(raw[0]) * kGPerCount;
    float y = float(raw[1]) * kGPerCount;
    float z = float(raw[2]) * kGPerCount;
    gx_ = x;
    gy_ = y;
    gz_ = z;
    DrvDebug(4, "G - x:%+5f, y:%+5f, z:%+5f\n", double(x), double(y), double(z));
}

// ------------------------------------------------------------ thread

void CGsensor::ThreadBody()
{
    // A failed detection does not end the thread; Cycle tries again for as long as the type is
    // unset.
    int init = DetectChip();
    DrvDebug(0, "start Thread(init:%d)\n", init);
    std::memset(window_, 0, sizeof window_);
    std::memset(spread_, 0, sizeof spread_);
    gx_ = 0.0f;
    gy_ = 0.0f;
    gz_ = 0.0f;
    windowIdx_ = 0;
    windowFull_ = 0;
    shock_.End();
    uint64_t last = Clock_GetSystemElapseMSEC();
    while (running_.load()) {
        if (!WaitNextCycle(&last, pollInterval_)) break;
        Cycle(Clock_GetSystemElapseMSEC());
    }
    DrvDebug(2, "end Thread\n");
}

void CGsensor::Cycle(uint64_t nowMs)
{
    // Even when the retry succeeds, this cycle still pauses and returns, and sampling starts with
    // the next one.
    if (chipType_.load() == GSENSOR_CHIP_NONE) {
        int r = DetectChip();
        DrvDebug(-1, "Gsensor Init Retry...(init:%d)\n", r);
        SleepPoll(kRetryPauseMs);
        return;
    }

    int raw[3];
    // A failed read leaves the window, the shock state and the g values as they were and is not
    // counted.
    if (!ReadSample(raw)) return;
    std::memcpy(sample_, raw, sizeof sample_);
    // Done ahead of the enabled check, so the g getters stay current while shock detection is off.
    MakeGValue(raw);
    // Counted once the cycle has looked at the sample (below): a reader of
    // the count finds the window holding it.
    struct CountSample {
        // A destructor does the counting because the cycle can return at several places below.
        std::atomic<uint64_t>& n;
        ~CountSample() { ++n; }
    } counted{samplesRead_};

    // The window restarts from empty, so samples from before and after a disabled stretch are
    // never compared with each other.
    if (!enabled_.load()) {
        windowIdx_ = 0;
        windowFull_ = 0;
        shock_.End();
        return;
    }

    // windowIdx_ is the next slot to write. Samples 1 to 100 fill slots 0 to 99 and leave it at
    // 100; sample 101 wraps to slot 0 and only then sets windowFull_. The first spread therefore
    // covers samples 2 to 101, about a second after enabling at 10 ms a cycle. The order within
    // the ring does not matter to a minimum and maximum.
    if (windowIdx_ > kWindow - 1) {
        std::memcpy(window_[0], raw, sizeof window_[0]);
        windowIdx_ = 1;
        windowFull_ = 1;
    } else {
        std::memcpy(window_[windowIdx_], raw, sizeof window_[0]);
        ++windowIdx_;
    }
    if (!windowFull_) {
        shock_.End();
        return;
    }

    int minimum[3], maximum[3];
    GsensorSpread(window_, kWindow, minimum, maximum, spread_);
    const float x = gx_.load(), y = gy_.load(), z = gz_.load();
    // The pointer is loaded once, so a SetLog between the test and the push cannot turn it null
    // here.
    if (CLog* log = log_.load()) {
        if (logEnable_.load() == 1) log->GSensorLogPush(x, y, z);
    }
    DrvDebug(3, "MIN=x:%d, y:%d, z:%d, MAX=x:%d, y:%d, z:%d, GAP=x:%d, y:%d, z:%d(G=x:%+5f, y:%+5f, z:%+5f). DIR:%d\n",
             minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2], spread_[0], spread_[1], spread_[2],
             double(x), double(y), double(z), direction_);

    // Only the event part stops here; the spread and the sample log above go on. Ending the shock
    // makes the first hit after events come back a kFirst.
    if (eventEnable_.load() <= 0) {
        shock_.End();
        return;
    }
    const int tx = triggerX_.load(), ty = triggerY_.load(), tz = triggerZ_.load();
    // One axis is enough, and equality counts: x between -10 and 30 spreads 40 and hits a trigger
    // of 40. A single spike stays in the window for 100 samples, so the shock lasts about a second
    // beyond it.
    const bool hx = spread_[0] >= tx, hy = spread_[1] >= ty, hz = spread_[2] >= tz;
    GsensorShockRule::Result r = shock_.Step(hx || hy || hz, nowMs);
    if (r == GsensorShockRule::kQuiet) return;
    char trig[16];
    std::snprintf(trig, sizeof trig, "Trig %s%s%s", hx ? "X" : "-", hy ? "Y" : "-", hz ? "Z" : "-");
    switch (r) {
        case GsensorShockRule::kFirst:
            Banner(-1, true, "[EVENT] First(%s) : x:%d,y:%d,z:%d(x:%1.2f,y:%1.2f,z:%1.2f)\n", trig, spread_[0],
                   spread_[1], spread_[2], double(x), double(y), double(z));
            AppSendUiMsg(APP_MSG_ID_UI_GSENSOR);
            break;
        case GsensorShockRule::kRepeat:
            Banner(-1, true, "[EVENT] Repeat(%s) : x:%d,y:%d,z:%d(x:%1.2f,y:%1.2f,z:%1.2f)\n", trig, spread_[0],
                   spread_[1], spread_[2], double(x), double(y), double(z));
            AppSendUiMsg(APP_MSG_ID_UI_GSENSOR);
            break;
        case GsensorShockRule::kHeld:
            DrvDebug(4, "[EVENT] Cancel(%s) : x:%d,y:%d,z:%d(x:%1.2f,y:%1.2f,z:%1.2f)\n", trig, spread_[0], spread_[1],
                     spread_[2], double(x), double(y), double(z));
            break;
        case GsensorShockRule::kQuiet:
            break;
    }
}

// ------------------------------------------------------------ sleep and wake

int CGsensor::SetWakeupMode()
{
    // The chips differ in how a failed write is treated. The DA280 list stops at the first one,
    // the BMA253 lists retry each write and then go on regardless, and the MC3416P gives up only
    // if its start list fails. The lock is taken per write, so a running sampling thread can read
    // in between.
    switch (chipType_.load()) {
        case GSENSOR_CHIP_DA280:
            for (const GsensorRegWrite& w : kDa280Wakeup) {
                if (WriteRegLocked(w.reg, w.value) != 0) break;
            }
            break;
        case GSENSOR_CHIP_BMA253:
            for (const GsensorRegWrite& w : kBma253WakeupFirst) WriteRetry(w.reg, w.value, kRetries);
            usleep(10 * 1000);
            for (const GsensorRegWrite& w : kBma253WakeupSecond) WriteRetry(w.reg, w.value, kRetries);
            break;
        case GSENSOR_CHIP_MC3416P: {
            bool ok = true;
            for (const GsensorRegWrite& w : kMc3416pWakeupStart) {
                if (WriteRegLocked(w.reg, w.value) != 0) {
                    ok = false;
                    break;
                }
            }
            if (!ok) break;
            for (const GsensorRegWrite& w : kMc3416pWakeupBody) {
                if (WriteRegLocked(w.reg, w.value) != 0) {
                    DrvDebug(-1, "MC3416P. write error. reg:%x, data:%d.\n", w.reg, w.value);
                }
            }
            WriteRegLocked(kMc3416pWakeupEnd.reg, kMc3416pWakeupEnd.value);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Register 0x09 is read before the clearing writes and must be exactly 0x04 for a 1. A failed read
// or clearing write gives 0.
int CGsensor::WakeCheckDa280()
{
    uint8_t b = 0;
    if (ReadRegLocked(0x09, &b, 1) != 0) return 0;
    DrvDebug(0, "DA280 Wakeup 0x09:%x\n", b);
    for (const GsensorRegWrite& w : kDa280WakeClear) {
        if (WriteRegLocked(w.reg, w.value) != 0) return 0;
    }
    return b == 0x04 ? 1 : 0;
}

int CGsensor::WakeCheckBma253()
{
    uint8_t b = 0;
    bool read = false;
    for (int i = 0; i < kRetries && !read; ++i) read = ReadRegLocked(0x09, &b, 1) == 0;
    DrvDebug(0, "BMA253 Wakeup 0x09:%x\n", b);
    // Decided from the value read before clearing. The clearing writes run even when all the reads
    // failed, and their own failures do not change the result.
    int result = read && b == 0x02 ? 1 : 0;
    for (const GsensorRegWrite& w : kBma253WakeClear) WriteRetry(w.reg, w.value, kRetries);
    return result;
}

int CGsensor::WakeCheckMc3416p()
{
    const GsensorChip* chip = GsensorChipByName("MC3416P");
    const char* bus = GSENSOR_I2C_BUS;
    uint8_t status = 0;
    uint8_t id = 0;
    int rc;
    {
        std::lock_guard<std::mutex> lock(deviceLock_);
        delete device_;
        // Opens the chip afresh at its table address, in place of whatever device was there.
        device_ = new I2cDevice(bus, chip->address);
        // The interrupt status first: the identity read must not clear it.
        device_->ReadReg(0x14, &status, 1);
        rc = device_->ReadReg(chip->idReg, &id, 1);
    }
    if (rc != 0) {
        DrvDebug(-1, "MC3416P(%s bus) ID read fail - %x\n", bus, id);
        return 0;
    }
    if (id != chip->idValue) {
        DrvDebug(-1, "MC3416P(%s bus) ID fail - %x\n", bus, id);
        return 0;
    }
    DrvDebug(0, "MC3416P(%s bus) ID - %x\n", bus, id);
    for (int i = 0; i < chip->setupCount; ++i) {
        const GsensorRegWrite& w = chip->setup[i];
        if (WriteRegLocked(w.reg, w.value) != 0) {
            DrvDebug(-1, "MC3416P. write error. reg:%x, data:%d.\n", w.reg, w.value);
        }
        // Register 0x14 is read again right after the first setup write. The value is discarded,
        // but a failed read ends the check with 0.
        if (i == 0) {
            uint8_t again = 0;
            if (ReadRegLocked(0x14, &again, 1) != 0) return 0;
        }
    }
    // Uses the status from before the setup writes; a nonzero value counts as a wake-up, whichever
    // bits are set.
    return status != 0 ? 1 : 0;
}

// Gives 0 until a chip has been detected. For the MC3416P the check also writes the normal setup
// table again, while the other two only read and clear.
int CGsensor::CheckWakeupEvent()
{
    switch (chipType_.load()) {
        case GSENSOR_CHIP_DA280:
            return WakeCheckDa280();
        case GSENSOR_CHIP_BMA253:
            return WakeCheckBma253();
        case GSENSOR_CHIP_MC3416P:
            return WakeCheckMc3416p();
        default:
            return 0;
    }
}
