/*
 * Polls the supply ADC and the ignition input and turns them into a filtered voltage, a supply
 * decision and debounced events. ThreadBody runs ThreadStart once and then Cycle at every poll
 * interval; Enable and Disable from other threads only set flags that the next cycle reads.
 * Readings go through the noise filter into a 20-entry window, and the low-voltage and supply
 * checks wait until it is full, while the ACC check does not. The supply check takes its own ADC
 * readings into a separate five-entry window, which CheckDc shares under dcLock_. Each event
 * latches a flag that holds back further events, and RestartEnablePeriod clears these latches on
 * the first cycle after Enable.
 */
#include "battery.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app_device.h"
#include "app_ids.h"
#include "app_post.h"
#include "bbclock.h"
#include "bbroot.h"
#include "driver_manager.h"
#include "rearcam.h"
#include "settings_access.h"
#include "supply_adc.h"

namespace {

constexpr int kSupercapChargeMs = 1000;
constexpr int kLowVoltageMs = 60000;
// Both debounce limits are compared with ">", so at a 50 ms poll ACC out is posted on the 21st
// differing cycle (1050 ms) and ACC in on the 181st (9050 ms).
constexpr int kAccOutDebounceMs = 1000;
constexpr int kAccInDebounceMs = 9000;
// The highest corrected voltage, in mV, that still counts as a lost supply. The sum test at the
// end of DcCheck encodes the same limit for five samples, so the two must change together.
constexpr int kDcOutMv = 6100;
constexpr int kNoiseMv = 500;
constexpr int kFastPollMs = 10;
constexpr int kMonitorPollMs = 50;
constexpr int kMonitorShownMs = 60000;


// The first line of a sysfs file (at most 127 characters, its line end
// kept): false when the file cannot be opened or holds nothing.
bool ReadFirstLine(const char* unitPath, char (&line)[128])
{
    line[0] = '\0';
    FILE* f = std::fopen(BBPath(unitPath).c_str(), "rb");
    if (!f) return false;
    char* got = std::fgets(line, sizeof line, f);
    std::fclose(f);
    // An empty file opens but gives no line, so it counts as a failure just like a missing one.
    return got != nullptr;
}

// One line of a sysfs value file: atoi of it, 0 when it cannot be read.
int ReadValueFile(const char* unitPath, char* text, int size)
{
    char local[128];
    // ReadAdc2 passes no buffer; the local one lets the rest run unchanged. The value is parsed
    // from `line`, so a short caller buffer cuts only the text, not the number.
    if (!text || size <= 0) {
        text = local;
        size = sizeof local;
    }
    text[0] = '\0';
    char line[128];
    if (!ReadFirstLine(unitPath, line)) return 0;
    std::snprintf(text, size_t(size), "%s", line);
    return std::atoi(line);
}

BatteryIo& DefaultIo()
{
    static BatteryIo io;
    return io;
}

}  // namespace

int ReadAccStatus(void)
{
    char line[128];
    // An unreadable input counts as ACC in, so a missing file cannot start an ACC-out event.
    if (!ReadFirstLine(BATTERY_ACC_PATH, line)) return 1;
    // The input is active low.
    return std::atoi(line) > 0 ? 0 : 1;
}

int BatteryAdcToMillivolts(int adc)
{
    return SupplyAdcMillivolts(adc);
}

int BatteryCorrectMillivolts(int millivolts, int rearCamUse)
{
    return SupplyCorrectMillivolts(millivolts, rearCamUse);
}

int BatteryConvert(int adc, int rearCamUse)
{
    return BatteryCorrectMillivolts(BatteryAdcToMillivolts(adc), rearCamUse);
}

bool BatteryNoiseAccept(int beforePreviousMv, int previousMv, int currentMv)
{
    // No reading yet is no voltage of 0: storing it would drag the average
    // down for the first second.
    if (currentMv <= 0) return false;
    // The mean is taken in whole millivolts and the limits are inclusive: after 12000 and 12000, a
    // reading of 12500 passes and 12501 does not.
    int mean = (beforePreviousMv + previousMv) / 2;
    int diff = currentMv - mean;
    return diff >= -kNoiseMv && diff <= kNoiseMv;
}

// ------------------------------------------------------------ the world

int BatteryIo::ReadAdc(char* text, int size)
{
    return ReadValueFile(BATTERY_ADC_PATH, text, size);
}

int BatteryIo::ReadAdc2()
{
    return ReadValueFile(BATTERY_ADC2_PATH, nullptr, 0);
}

int BatteryIo::ReadAcc()
{
    return ReadAccStatus();
}

uint64_t BatteryIo::NowMs()
{
    return Clock_GetSystemElapseMSEC();
}

void BatteryIo::Post(int id)
{
    AppSendUiMsg(id);
}

int BatteryIo::RearCamUse()
{
    return AppIsRearCamUse();
}

namespace {

CRearCam* RearCam()
{
    return static_cast<CRearCam*>(GetDriver(DRIVER_ID_REARCAM));
}

}  // namespace

int BatteryIo::RearCamPower()
{
    CRearCam* rearCam = RearCam();
    return rearCam ? rearCam->IsPowerOn() : -1;
}

void BatteryIo::RearCamSetPower(int on)
{
    if (CRearCam* rearCam = RearCam()) rearCam->SetPower(on);
}

// ------------------------------------------------------------ driver

CBattery::CBattery(int id, const char* name, BatteryIo* io, bool threaded)
{
    io_ = io ? io : &DefaultIo();
    threaded_ = threaded;
    InitDriver(id, name, "BB_DEBUG_BATTERY");
    voltType_ = 12;
    accDecision_ = 1;
    dcDecision_ = 1;
    accRaw_ = 0;
    dcRaw_ = 0;
    lowVoltEnable_ = 0;
    lowVoltLimit_ = 0.0f;
    park_ = 0;
    chargeMs_ = 0;
    supercapFull_ = 0;
    lastDcMv_ = -1;
    std::memset(adcText_, 0, sizeof adcText_);
    // Create comes last because it may start the thread, which reads the members set above.
    Create();
}

CBattery::~CBattery()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    // The thread works on this object's members, so it has to be stopped before they are
    // destroyed.
    Destroy();
}

int CBattery::Create()
{
    pollInterval_ = kFastPollMs;
    adcPeriod_ = 100;
    monitorPeriod_ = 500;
    monitorFlag_ = 1;
    adcCounter_ = 0;
    monitorCounter_ = 0;
    monitorPrinted_ = 0;
    ClearWindows();
    voltage_ = 0.0f;
    voltageCopy_ = 0.0f;
    // Set before the thread starts, since ThreadBody loops on it and would end at once if it still
    // read 0. A failed start takes it back.
    running_ = 1;
    if (!threaded_) return 0;
    int rc = StartThread(&CBattery::ThreadEntry);
    if (rc != 0) running_ = 0;
    return rc;
}

int CBattery::Destroy()
{
    if (threaded_) {
        StopThread();
    } else if (running_.load()) {
        running_ = 0;
        enabled_ = 0;
    }
    return 1;
}

int CBattery::Enable()
{
    if (!ThreadAlive("enable")) return 0;
    enabled_ = 1;
    accCheck_ = 1;
    // Clearing this makes the next cycle call RestartEnablePeriod, even when the driver was
    // already enabled, so every Enable drops the latched events and running timers.
    prevEnabled_ = 0;
    DrvDebug(0, "thread enable\n");
    return 1;
}

int CBattery::Disable()
{
    if (!ThreadAlive("disable")) return 0;
    // Only the flag changes: the thread keeps running, and a cycle already under way still
    // completes its remaining steps.
    enabled_ = 0;
    prevEnabled_ = 0;
    DrvDebug(0, "thread disable\n");
    return 1;
}

int CBattery::StopAccCheck()
{
    if (!ThreadAlive("disable")) return 0;
    accCheck_ = 0;
    DrvDebug(0, "thread disable\n");
    return 1;
}

void CBattery::GetAdcText(char* out, int size)
{
    if (!out || size <= 0) return;
    std::lock_guard<std::mutex> lock(textLock_);
    std::snprintf(out, size_t(size), "%s", adcText_);
}

int CBattery::ClassifyAdc(int value)
{
    if (value <= 100) return -1;
    if (value > 2000) return 1;
    return 0;
}

void CBattery::SetLowVoltageEvent(int flag)
{
    Banner(0, '+', false, "Low Voltage Event Set:%d, Volt:%2.1f\n", flag, double(lowVoltLimit_.load()));
    lowVoltEnable_ = flag;
}

void CBattery::SetLowVoltageLimit()
{
    // The limit is looked up by voltage type and then stored, so this has to be called again after
    // the type changes. A limit of 0 or less makes CheckLowVoltage keep its timer at 0.
    float limit = GetLowBatteryVoltageValue(voltType_.load());
    lowVoltLimit_ = limit;
    if (limit <= 0.0f) Banner(0, '+', false, "Low Voltage Event Disable\n");
    DrvDebug(0, "Set Low Voltage Limit:%2.1f\n", double(limit));
}

void CBattery::EnableMonitor()
{
    if (!ThreadAlive("enable")) return;
    monitorPrinted_ = kMonitorShownMs;
    // Restarting the counter puts the next monitor reading a full period away.
    monitorCounter_ = 0;
    if (monitorFlag_.load() == 0) {
        monitorFlag_ = 1;
        Banner(0, '+', false, "Battery Monitor Enable(%d)\n", kMonitorShownMs);
    }
}

void CBattery::DisableMonitor()
{
    if (!ThreadAlive("disable")) return;
    monitorPrinted_ = 0;
    monitorCounter_ = 0;
    if (monitorFlag_.load() == 1) {
        monitorFlag_ = 0;
        Banner(0, '+', false, "Battery Monitor Disable\n");
    }
}

void CBattery::Banner(int level, char rule, bool red, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvBannerV(level, rule, red, fmt, ap);
    va_end(ap);
}

int CBattery::ReadAdcValue()
{
    char text[128];
    // The file is read before textLock_ is taken, so GetAdcText waits only for the copy. DcCheck
    // calls this with dcLock_ held, which sets the lock order: dcLock_ first, then textLock_.
    int value = io_->ReadAdc(text, sizeof text);
    std::lock_guard<std::mutex> lock(textLock_);
    std::snprintf(adcText_, sizeof adcText_, "%s", text);
    return value;
}

void CBattery::ReadVoltage(int* adc, int* millivolts)
{
    int a = ReadAdcValue();
    int m = BatteryAdcToMillivolts(a);
    // While dcRaw_ says the supply is present, an uncorrected voltage of 6099 mV or less is
    // refused, and the callers then keep their last reading. A collapsing supply therefore does
    // not pull down the averaged voltage; DcCheck judges the loss from its own readings. Once
    // dcRaw_ is 0, low readings pass.
    if (a <= 0 || (dcRaw_.load() > 0 && m <= 6099)) {
        DrvDebug(0, "====================== Battery ADC error(ADC:%d,VOLT:%d,DC:%d) ======================\n", a, m,
                 dcRaw_.load());
        *adc = 0;
        *millivolts = 0;
        return;
    }
    *adc = a;
    *millivolts = BatteryCorrectMillivolts(m, io_->RearCamUse());
}

void CBattery::DecideVoltageType()
{
    int sum = 0;
    // Three readings are averaged so that one outlier weighs less. The corrected result decides:
    // 17999 mV still gives 12, 18000 mV gives 24.
    for (int i = 0; i < 3; ++i) sum += ReadAdcValue();
    int mv = BatteryConvert(sum / 3, io_->RearCamUse());
    voltType_ = mv > 17999 ? 24 : 12;
}

void CBattery::ClearWindows()
{
    std::memset(window_, 0, sizeof window_);
    windowIdx_ = 0;
    windowFull_ = 0;
    std::lock_guard<std::mutex> lock(dcLock_);
    ClearDcWindowLocked();
}

void CBattery::ClearDcWindowLocked()
{
    std::memset(dcWindow_, 0, sizeof dcWindow_);
    dcIdx_ = 0;
    dcFull_ = 0;
}

int CBattery::DcCheck(int park, int acc)
{
    std::lock_guard<std::mutex> lock(dcLock_);
    int a = ReadAdcValue();
    int mv = BatteryConvert(a, io_->RearCamUse());
    if (mv < 0) mv = 0;
    if (a < 0) return 1;
    if (mv <= kDcOutMv) {
        DrvDebug(3, "DC Out detect(%d,%d).(acc:%d, adc:%d, voltage:%d mV)\n", dcIdx_, dcFull_, acc, a, mv);
    }
    // The window is marked full only when the index wraps, so the first five calls after a clear
    // return 1 and the sixth is the first that can report a loss.
    if (dcIdx_ > kDcWindow - 1) {
        dcIdx_ = 0;
        dcFull_ = 1;
        dcWindow_[0] = mv;
        dcIdx_ = 1;
    } else {
        dcWindow_[dcIdx_++] = mv;
    }
    if (!dcFull_) {
        lastDcMv_ = mv;
        return 1;
    }
    // Driving with ACC out: two low readings in a row are enough. The
    // initial -1 read as unsigned never qualifies.
    if (park == 0 && acc == 0 && unsigned(lastDcMv_) <= unsigned(kDcOutMv) && mv <= kDcOutMv) {
        lastDcMv_ = mv;
        DrvDebug(3, "Drive Quick DC Out checked.(adc:%d, voltage:(%d mV, %d mV)\n", a, mv, mv);
        return 0;
    }
    // Otherwise the average of all five samples decides, so a single low sample among normal ones
    // is not a loss: four at 12000 and one at 0 sum to 48000.
    int sum = 0;
    for (int v : dcWindow_) sum += v;
    lastDcMv_ = mv;
    // In whole millivolts this is an average above 6100: a sum of 30504 divides to 6100 and counts
    // as lost, 30505 divides to 6101 and counts as present.
    if (sum > 30504) return 1;
    DrvDebug(3, "DC Out checked.(adc:%d, average voltage:%d mV)\n", a, sum / kDcWindow);
    return 0;
}

int CBattery::CheckDc()
{
    {
        // The lock is released before the loop because DcCheck takes the same non-recursive mutex
        // itself.
        std::lock_guard<std::mutex> lock(dcLock_);
        ClearDcWindowLocked();
    }
    int result = 1;
    // Five calls fill the window and the sixth gives the verdict. Passing park as 1 keeps the
    // two-reading shortcut out, so the average alone decides.
    for (int i = 0; i < 6; ++i) result = DcCheck(1, 0);
    return result;
}

void CBattery::ThreadStart()
{
    DrvDebug(0, "start Thread\n");
    int c = io_->ReadAcc();
    accDecision_ = c > 0 ? 1 : 0;
    DrvDebug(0, "ACC : %d, decision : %d\n", c, c);
    dcDecision_ = 1;
    DrvDebug(0, "DC : %d, decision : %d\n", 1, 1);
    DecideVoltageType();
    SetLowVoltageLimit();
    DrvDebug(0, "System voltage decision - %d, low voltage:%02.1f\n", voltType_.load(), double(lowVoltLimit_.load()));
    // Published only after the voltage type and the low-voltage limit are set, so whoever sees
    // ready_ as 1 finds both decided.
    ready_ = 1;

    ClearWindows();
    voltage_ = 0.0f;
    voltageCopy_ = 0.0f;
    curAdc_ = 0;
    curMv_ = 0;
    prevMv_ = -1;
    prev2Mv_ = -1;
    lowTime_ = 0;
    lowEvent_ = 0;
    dcOutTime_ = 0;
    dcPosted_ = 0;
    accDebounce_ = 0;
    accEvent_ = 0;
    // The reference that CheckAcc compares with. It stays fixed through an enable period, and only
    // RestartEnablePeriod moves it.
    refAcc_ = c;
    lastAcc_ = c;
    prevEnabled_ = enabled_.load();
}

// The steps of one cycle, in the order Cycle takes them.

// The supercapacitor charges whether or not the driver is enabled.
void CBattery::ChargeSupercap()
{
    if (chargeMs_ >= kSupercapChargeMs) return;
    // The charge is judged by elapsed polls, not measured: 100 cycles of 10 ms or 20 cycles of 50
    // ms reach the limit. CheckSupply sets the count back to 0 when the supply returns after a
    // loss.
    chargeMs_ += pollInterval_;
    if (chargeMs_ >= kSupercapChargeMs) {
        supercapFull_ = 1;
        DrvDebug(0, "[[[ Supercap is fully charged.(charge time:%d msec, full:%d) ]]]\n", chargeMs_, 1);
    }
}

// The first cycle after Enable: the enable period starts afresh.
void CBattery::RestartEnablePeriod()
{
    DrvDebug(0, "Battery Re-Enable(voltype:%d, dc:%d, acc:%d)\n", voltType_.load(), 1, accDecision_.load());
    prevEnabled_ = 1;
    accCheck_ = 1;
    windowIdx_ = 0;
    windowFull_ = 0;
    dcOutTime_ = 0;
    accEvent_ = 0;
    accDebounce_ = 0;
    lowEvent_ = 0;
    lowTime_ = 0;
    dcDecision_ = 1;
    dcRaw_ = 1;
    dcPosted_ = 0;
    // The reference comes from the last decision, not from a fresh reading, so an ACC change that
    // happened while the driver was disabled still shows up as a change and is debounced and
    // posted.
    refAcc_ = accDecision_.load();
    accRaw_ = refAcc_;
    accDecision_ = refAcc_ > 0 ? 1 : 0;
    // Samples from before the driver was disabled (a supply lost then) must
    // not decide about the supply now.
    std::lock_guard<std::mutex> lock(dcLock_);
    ClearDcWindowLocked();
    lastDcMv_ = -1;
}

// A reading of the ADC; a failed one keeps the last.
void CBattery::TakeReading()
{
    int a = 0, m = 0;
    ReadVoltage(&a, &m);
    if (a > 0) {
        curAdc_ = a;
        curMv_ = m;
    }
}

// With the window full: a fresh reading every monitor period.
void CBattery::MonitorReading()
{
    pollInterval_ = kMonitorPollMs;
    if (monitorCounter_.load() < monitorPeriod_) {
        monitorCounter_ += kMonitorPollMs;
        return;
    }
    monitorCounter_ = 0;
    // With the monitor off, curAdc_ and curMv_ keep their last values and go on feeding the
    // voltage window; the supply check is unaffected because it reads the ADC itself.
    if (monitorFlag_.load() == 0) {
        DrvDebug(4, "Battery monitor disable:%d\n", monitorPrinted_.load());
        return;
    }
    int a = 0, m = 0;
    ReadVoltage(&a, &m);
    DrvDebug(4, "Battery update adc:%d, volt:%d\n", a, m);
    if (a > 0) {
        curAdc_ = a;
        curMv_ = m;
    }
}

// While the window fills: a reading every ADC period.
void CBattery::ScheduledReading(int poll)
{
    // The count has to reach the period first, so at a 10 ms poll ten cycles count up to 100 and
    // the eleventh reads.
    if (adcCounter_ < adcPeriod_) {
        adcCounter_ += poll;
        return;
    }
    adcCounter_ = 0;
    TakeReading();
}

// The current reading into the voltage window, through the noise filter.
void CBattery::PushWindowSample()
{
    // After twenty accepted samples the index is 20; the next call wraps it and marks the window
    // full, so the average never includes unfilled entries. The same reading is pushed again in
    // each cycle until a new one replaces it.
    if (windowIdx_ > kWindow - 1) {
        windowIdx_ = 0;
        windowFull_ = 1;
    }
    if (BatteryNoiseAccept(prev2Mv_, prevMv_, curMv_)) {
        window_[windowIdx_++] = curAdc_;
    } else {
        DrvDebug(3, "Battery Noise Detect : %d -> %d -> %d\n", prev2Mv_, prevMv_, curMv_);
    }
}

// The window's average as the voltage.
float CBattery::AverageWindow()
{
    int sum = 0;
    for (int v : window_) sum += v;
    // The ADC counts are averaged and converted once, so the correction applies to the mean.
    avgAdc_ = sum / kWindow;
    avgMv_ = BatteryConvert(avgAdc_, io_->RearCamUse());
    const float volts = float(avgMv_) / 1000.0f;
    voltage_ = volts;
    voltageCopy_ = volts;
    return volts;
}

// Low voltage while parked: posted once it has lasted; true when it was
// posted in this cycle.
bool CBattery::CheckLowVoltage(float volts, int poll)
{
    // Runs only with ACC out as the reference and no event latched in this enable period.
    if (lowVoltEnable_.load() <= 0 || refAcc_ != 0 || lowEvent_ || dcPosted_ || accEvent_) return false;
    const float limit = lowVoltLimit_.load();
    // One average above the limit restarts the timer, so the low voltage has to last without a
    // break.
    if (limit <= 0.0f || volts > limit) {
        lowTime_ = 0;
    } else {
        lowTime_ += poll;
    }
    // True only in the first low cycle, so the detection is logged once per low spell.
    if (lowTime_ > 0 && lowTime_ <= poll) {
        Banner(-1, '+', false, "[EVENT] Low Voltage Detected : %02.1f\n", double(volts));
    }
    // At a 50 ms poll, 1200 low cycles give exactly 60000, which is not enough; the 1201st posts.
    if (lowTime_ <= kLowVoltageMs) return false;
    Banner(-1, '-', true, "[EVENT] Low Voltage : %02.1f\n", double(volts));
    lowEvent_ = 1;
    io_->Post(APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE);
    Disable();
    return true;
}

// The supply: present again, or lost (posted once it counts as lost).
void CBattery::CheckSupply(int poll)
{
    const int park = park_.load();
    if (DcCheck(park, refAcc_)) {
        if (dcRaw_.load() == 0 && supercapFull_.load()) {
            DrvDebug(0, "[[[ Supercap is discharged. Try to charge again.(charge time:%d msec, full:%d) ]]]\n",
                     chargeMs_, supercapFull_.load());
        }
        // A return after a loss starts the supercapacitor count again, so a second dip soon
        // afterwards is not ridden out on a charge that is not there.
        if (dcRaw_.load() == 0) {
            chargeMs_ = 0;
            supercapFull_ = 0;
        }
        dcDecision_ = 1;
        dcRaw_ = 1;
        dcOutTime_ = 0;
        dcPosted_ = 0;
        lowEvent_ = 0;
        return;
    }
    dcRaw_ = 0;
    const uint64_t now = io_->NowMs();
    uint64_t elapsed = 0;
    // The first lost cycle only notes the start time, so its elapsed time is 0. When parked, or
    // without a full supercapacitor, the loss is posted in that same cycle.
    if (dcOutTime_ == 0) {
        dcOutStart_ = now;
    } else {
        // The comparison keeps the unsigned subtraction from wrapping to a huge elapsed time.
        elapsed = now >= dcOutStart_ ? now - dcOutStart_ : 0;
    }
    dcOutTime_ += poll;
    const bool full = supercapFull_.load() != 0;
    // On a full supercapacitor while driving, a dip shorter than 100 ms is
    // ridden out.
    if (full && park != 1 && elapsed <= 99) return;
    if (io_->RearCamPower() > 0) {
        Banner(-1, '-', false, " DC OUT. Rear Camera Power Off. \n");
        io_->RearCamSetPower(0);
    }
    dcDecision_ = 0;
    Banner(-1, '-', true, "[EVENT] DC - OUT(%s). %02.1fV, Charge(%d)\n", park ? "PARK" : "DRIVE",
           double(voltage_.load()), supercapFull_.load());
    dcPosted_ = 1;
    io_->Post(APP_MSG_ID_UI_BATTERY_DC_OUT);
    Disable();
}

// The ignition line: a change that lasts its debounce is posted once.
void CBattery::CheckAcc(int poll)
{
    const int c = io_->ReadAcc();
    lastAcc_ = c;
    if (c == refAcc_) {
        accRaw_ = c;
        // One reading equal to the reference restarts the debounce, so a bouncing line posts
        // nothing.
        accDebounce_ = 0;
        return;
    }
    // An event posted earlier in this cycle also counts here, so one cycle cannot post both a
    // supply event and an ACC event.
    const bool pending = lowEvent_ || dcPosted_ || accEvent_;
    if (c <= 0) {
        if (!pending) {
            accDebounce_ += poll;
            if (accDebounce_ > kAccOutDebounceMs) {
                accEvent_ = 1;
                accDecision_ = 0;
                Banner(-1, '-', true, "[EVENT] ACC - OUT\n");
                io_->Post(APP_MSG_ID_UI_BATTERY_ACC_OUT);
                StopAccCheck();
            }
        }
    } else {
        // The camera is switched on at the first ACC-in reading, without waiting for the debounce.
        // The test for exactly 0 leaves out -1, which means no rear-camera driver.
        if (io_->RearCamPower() == 0) {
            Banner(-1, '-', false, " ACC IN. Park To Drive. Rear Camera Power On. \n");
            io_->RearCamSetPower(1);
        }
        if (!pending) {
            accDebounce_ += poll;
            if (accDebounce_ > kAccInDebounceMs) {
                accDecision_ = 1;
                Banner(-1, '-', true, "[EVENT] ACC - IN \n");
                accEvent_ = 1;
                io_->Post(APP_MSG_ID_UI_BATTERY_ACC_IN);
                StopAccCheck();
            }
        }
    }
    accRaw_ = c;
}

void CBattery::Cycle()
{
    ChargeSupercap();
    if (!enabled_.load()) {  // disabled: idle
        prevEnabled_ = 0;
        return;
    }

    bool readSchedule = true;
    if (prevEnabled_.load() == 0) {
        RestartEnablePeriod();
    } else if (windowFull_) {
        readSchedule = false;
        MonitorReading();
    }
    // Taken after MonitorReading, which may just have changed the interval, so every timer in this
    // cycle adds the same step.
    const int poll = pollInterval_;
    if (readSchedule) ScheduledReading(poll);

    PushWindowSample();
    if (windowFull_) {
        const float volts = AverageWindow();
        const bool lowVoltageNow = CheckLowVoltage(volts, poll);
        // Skipped once low voltage has been posted, because a normal supply result would clear
        // lowEvent_ again.
        if (!lowVoltageNow && !lowEvent_ && !dcPosted_) CheckSupply(poll);
    }
    if (accCheck_.load()) CheckAcc(poll);

    DrvDebug(3,
             "type=%d(C:%d,Idx:%d),ADC=%d(%d),Volt=%d(%d)mV, %02.1f(%02.1f)/%d(%d) ACC-%d/%d/%d, DC-%d/%d/%d, LV "
             "enable:%d\n",
             voltType_.load(), 1, 0, curAdc_, avgAdc_, curMv_, avgMv_, double(voltage_.load()),
             double(voltageCopy_.load()), lowTime_, lowEvent_, lastAcc_, accDebounce_, accEvent_, 1, dcOutTime_,
             dcPosted_, lowVoltEnable_.load());
    // The history takes every reading, including rejected ones, so a lasting step is accepted in
    // the end: going from 12000 to 13000, the first cycle differs from the mean by 1000 and is
    // refused, the second by 500 and passes.
    prev2Mv_ = prevMv_;
    prevMv_ = curMv_;
}

void CBattery::ThreadBody()
{
    ThreadStart();
    uint64_t last = 0;
    while (running_.load()) {
        // The interval is passed anew each time, so a change made inside Cycle applies from the
        // next wait.
        if (!WaitNextCycle(&last, pollInterval_)) break;
        Cycle();
    }
    DrvDebug(2, "end Thread\n");
}
