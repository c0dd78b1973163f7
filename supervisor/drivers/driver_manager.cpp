#include "driver_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/time.h>
#include <unistd.h>

#include "app_device.h"
#include "audio.h"
#include "battery.h"
#include "bbclock.h"
#include "board_io.h"
#include "cmd_runner.h"
#include "driver_steps.h"
#include "gps.h"
#include "gsensor.h"
#include "key.h"
#include "lcd.h"
#include "led.h"
#include "log_driver.h"
#include "mic.h"
#include "power_ctrl.h"
#include "rearcam.h"
#include "rtc.h"
#include "sdcard.h"
#include "settings_access.h"
#include "sound_table.h"
#include "speaker.h"
#include "system_msg.h"
#include "temp.h"
#include "userdata.h"
#include "watchdog.h"
#include "wifi.h"

DriverTable g_driverTable;
DriverRefs g_driverRefs;

namespace {

const char kPmicEnablePath[] = "/sys/devices/platform/pmic-watchdog/enable";
const char kPmicForcePath[] = "/sys/devices/platform/pmic-watchdog/force";

int g_fwupLevel = 0;
char* g_fwupBuffer = nullptr;

// Driver classes built into this program; the others' steps have no factory.
// Each driver built is kept in its typed reference of g_driverRefs, which is
// emptied again when the driver is deleted.
template <class T, T* DriverRefs::*Ref>
struct Kept {
    static CDriverBase* Keep(T* driver)
    {
        g_driverRefs.*Ref = driver;
        return driver;
    }
    // The drivers built from their id and name alone.
    static CDriverBase* Make(DriverId id, const char* name) { return Keep(new T(id, name)); }
    static void Forget() { g_driverRefs.*Ref = nullptr; }
};

using KeptAudio = Kept<CAudio, &DriverRefs::sound>;
using KeptBattery = Kept<CBattery, &DriverRefs::battery>;
using KeptGps = Kept<CGps, &DriverRefs::gps>;
using KeptGsensor = Kept<CGsensor, &DriverRefs::gsensor>;
using KeptKey = Kept<CKey, &DriverRefs::key>;
using KeptLcd = Kept<CLcd, &DriverRefs::lcd>;
using KeptLed = Kept<CLed, &DriverRefs::led>;
using KeptLog = Kept<CLog, &DriverRefs::log>;
using KeptMic = Kept<CMic, &DriverRefs::mic>;
using KeptRearCam = Kept<CRearCam, &DriverRefs::rearCam>;
using KeptRtc = Kept<CRtc, &DriverRefs::rtc>;  // finds the chip and sets the system clock while it is built
using KeptSdcard = Kept<CSDcard, &DriverRefs::sdcard>;
using KeptSpeaker = Kept<CSpeaker, &DriverRefs::speaker>;
using KeptTemp = Kept<CTemp, &DriverRefs::temp>;
using KeptUserData = Kept<CUserData, &DriverRefs::userData>;
using KeptWatchdog = Kept<CWatchdog, &DriverRefs::watchdog>;
using KeptWifi = Kept<CWifi, &DriverRefs::wifi>;  // powers the Wi-Fi module from its creation on

// Start-up waits until the battery has made its first decisions (ACC, DC,
// voltage type), or gives up after 10 s.
void BatteryWaitReady()
{
    CBattery* battery = g_driverRefs.battery;
    if (!battery) return;
    DeviceDrvWaitReady("Battery", [battery] { return battery->IsReady() != 0; });
}

// No microcontroller driver in this program.
CDriverBase* MakeTemp(DriverId id, const char* name)
{
    return KeptTemp::Keep(new CTemp(id, name, nullptr));
}

// The card logs write the battery's and the temperature driver's readings.
CDriverBase* MakeLog(DriverId id, const char* name)
{
    return KeptLog::Keep(new CLog(id, name, g_driverRefs.battery, g_driverRefs.temp));
}

// The G-sensor writes its samples to the log driver's G-sensor log.
void GsensorLogSetup()
{
    if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->SetLog(g_driverRefs.log);
}

// The GPS driver writes its GPS and CO2 lines to the log driver's logs.
void GpsLogSetup()
{
    if (CGps* gps = g_driverRefs.gps) {
        gps->SetGpsLog(g_driverRefs.log);
        gps->SetCo2Log(g_driverRefs.log);
    }
}

// The card driver formats with the model name as the volume label.
CDriverBase* MakeSdcard(DriverId id, const char* name)
{
    return KeptSdcard::Keep(new CSDcard(id, name, AppGetModelName()));
}

// The sound driver bridges the speaker's mute while it plays.
CDriverBase* MakeAudio(DriverId id, const char* name)
{
    return KeptAudio::Keep(new CAudio(id, g_driverRefs.speaker, name));
}

// The unit's three buttons; no microcontroller driver reports key states.
CDriverBase* MakeKey(DriverId id, const char* name)
{
    return KeptKey::Keep(new CKey(id, name, nullptr, kUnitKeyCount, kUnitKeyTable));
}

struct DriverStep {
    DriverId id;
    const char* name;
    bool enable;         // false: Disable right after creation
    DriverFactory make;  // null: no such driver in this program
    void (*after)();     // further set-up once the driver is in place
    void (*forget)();    // empties the driver's typed reference
};

// The fixed creation order.
DriverStep g_steps[] = {
    {DRIVER_ID_RTC, "RTC Driver", true, KeptRtc::Make, nullptr, KeptRtc::Forget},
    {DRIVER_ID_BATTERY, "Battery Driver", true, KeptBattery::Make, BatteryWaitReady, KeptBattery::Forget},
    {DRIVER_ID_GSENSOR, "Gsensor Driver", true, KeptGsensor::Make, nullptr, KeptGsensor::Forget},
    {DRIVER_ID_TEMP, "Temp Driver", true, MakeTemp, nullptr, KeptTemp::Forget},
    {DRIVER_ID_LOG, "Log Driver", false, MakeLog, GsensorLogSetup, KeptLog::Forget},
    {DRIVER_ID_GPS, "GPS Driver", true, KeptGps::Make, GpsLogSetup, KeptGps::Forget},
    {DRIVER_ID_KEY, "Key Driver", true, MakeKey, nullptr, KeptKey::Forget},
    {DRIVER_ID_LED, "Led Driver", true, KeptLed::Make, nullptr, KeptLed::Forget},
    {DRIVER_ID_SDCARD, "SDcard Driver", true, MakeSdcard, nullptr, KeptSdcard::Forget},
    {DRIVER_ID_WATCHDOG, "Watchdog Driver", true, KeptWatchdog::Make, nullptr, KeptWatchdog::Forget},
    {DRIVER_ID_LCD, "Lcd Driver", true, KeptLcd::Make, nullptr, KeptLcd::Forget},
    {DRIVER_ID_SPEAKER, "Speaker Driver", true, KeptSpeaker::Make, nullptr, KeptSpeaker::Forget},
    {DRIVER_ID_MIC, "Mic Driver", true, KeptMic::Make, nullptr, KeptMic::Forget},
    {DRIVER_ID_AUDIO, "Audio Driver", true, MakeAudio, nullptr, KeptAudio::Forget},
    {DRIVER_ID_REARCAM, "RearCam Driver", true, KeptRearCam::Make, nullptr, KeptRearCam::Forget},
    {DRIVER_ID_USERDATA, "UserData Driver", false, KeptUserData::Make, nullptr, KeptUserData::Forget},
    {DRIVER_ID_WIFI, "Wifi Driver", true, KeptWifi::Make, nullptr, KeptWifi::Forget},
};

DriverFactory g_override[DRIVER_ID_COUNT] = {};

CDriverBase* Entry(int id)
{
    return id >= 0 && id < DRIVER_ID_COUNT ? g_driverTable.entry[id].load() : nullptr;
}

void EnableId(int id)
{
    if (CDriverBase* d = Entry(id)) d->Enable();
}

void DisableId(int id)
{
    if (CDriverBase* d = Entry(id)) d->Disable();
}

void ClearRef(int id)
{
    for (const DriverStep& step : g_steps)
        if (step.id == id) step.forget();
}

// The drivers that stay usable after DeviceDrvDestroy for the upgrade that
// follows: sound, LED, watchdog and LCD, and the speaker, through which the
// sound driver plays the upgrade's prompts.
bool KeptForUpgrade(int id)
{
    return id == DRIVER_ID_AUDIO || id == DRIVER_ID_LED || id == DRIVER_ID_WATCHDOG || id == DRIVER_ID_LCD ||
           id == DRIVER_ID_SPEAKER;
}

void MuteSpeaker()
{
    if (CSpeaker* speaker = g_driverRefs.speaker) speaker->Mute();
}

CPowerCtrl* PowerCtrl()
{
    if (!g_driverRefs.powerCtrl) g_driverRefs.powerCtrl = new CPowerCtrl(DRIVER_ID_POWERCTRL, "PowerCtrl Driver");
    return g_driverRefs.powerCtrl;
}

// A sysfs write of the PMIC watchdog; false when the file is not there.
bool PmicWrite(const char* unitPath, const char* text)
{
    if (!BBFileExists(unitPath)) return false;
    BBWriteFile(unitPath, text);
    return true;
}

// The watchdog's switches of the stop, power-off and sleep steps: with a
// watchdog driver, `line` printed, the refresh interval (s) set when one is
// given, and the refresh kept on or stopped. 1 also without the driver.
int WatchdogSwitch(const char* line, std::optional<int> intervalSec, bool refresh)
{
    CWatchdog* watchdog = g_driverRefs.watchdog;
    if (!watchdog) return 1;
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (intervalSec) watchdog->SetInterval(*intervalSec);
    if (refresh) {
        watchdog->StartRefresh();
    } else {
        watchdog->StopRefresh();
    }
    return 1;
}

// Start-up waits run on the monotonic clock: the wall clock may be set by
// the phone or the GPS meanwhile.
int64_t MonotonicMs()
{
    return int64_t(Clock_GetSystemElapseMSEC());
}

}  // namespace

void DeviceDrvSetFactory(DriverId id, DriverFactory factory)
{
    if (int(id) >= 0 && int(id) < DRIVER_ID_COUNT) g_override[id] = factory;
}

int DeviceDrvWaitReady(const char* tag, const std::function<bool()>& ready, int timeoutMs, bool printComplete)
{
    const int64_t start = MonotonicMs();
    std::printf("[%s] Wait Ready ...", tag);
    std::fflush(stdout);
    int result = 0;
    for (;;) {
        if (ready()) {
            result = 1;
            break;
        }
        usleep(100 * 1000);
        const int64_t now = MonotonicMs();
        if (now >= start && now - start > timeoutMs) {
            std::printf("[%s] Wait Ready...time out.", tag);
            break;
        }
    }
    if (printComplete) std::printf("[%s] Wait Ready Complete(%d).\n", tag, result);
    std::fflush(stdout);
    return result;
}

int DeviceDrvTempWaitReady(void)
{
    CTemp* temp = g_driverRefs.temp;
    if (!temp) return 0;
    const int ready = DeviceDrvWaitReady(
        "Temp", [temp] { return temp->IsValid() != 0; }, 9999, false);
    const int celsius = temp->GetTemperature();
    std::printf("[Temp] Wait Ready Complete(%d). temp:%d\n", ready, celsius);
    std::fflush(stdout);
    return celsius > 10 ? celsius : 0;
}

int FWUpgradeLogLevel(void)
{
    return g_fwupLevel;
}

char* FWUpgradeLogBuffer(void)
{
    return g_fwupBuffer;
}

int DeviceDrvInit(void)
{
    for (auto& e : g_driverTable.entry) e = nullptr;
    for (const DriverStep& step : g_steps) {
        DriverFactory make = g_override[step.id] ? g_override[step.id] : step.make;
        if (!make) continue;
        CDriverBase* drv = make(step.id, step.name);
        if (!drv) continue;
        if (step.enable) {
            drv->Enable();
        } else {
            drv->Disable();
        }
        g_driverTable.entry[step.id] = drv;
        if (step.after) step.after();
    }
    // Last step: the LED's start-up status mode, whose result is ours; no
    // LED driver means nothing was set.
    CLed* led = g_driverRefs.led;
    return led ? led->SetStatusMode(3) : 0;
}

void FWUpgradeLogInit(void)
{
    const char* level = std::getenv("BB_DEBUG_FWUP");
    g_fwupLevel = level ? std::atoi(level) : 0;
    if (!g_fwupBuffer) g_fwupBuffer = static_cast<char*>(bbMemAlloc(kFWUpgradeLogSize));
    if (g_fwupBuffer) std::memset(g_fwupBuffer, 0, kFWUpgradeLogSize);
}

void DeviceDrvSetRecordMode(int recordMode, int parkMode)
{
    std::printf("[Device Drv] recordMode:%s, parkMode:%s\n", recordMode ? "PARK" : "DRIVE",
                parkMode > 0 ? "DRIVE" : "PARK");
    std::fflush(stdout);
    EnableId(DRIVER_ID_TEMP);
    // The G-sensor loads its thresholds for the mode before it is switched.
    if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->SetRecordMode(recordMode ? 1 : 0);
    if (AppIsGsensorEventEnable() > 0) {
        EnableId(DRIVER_ID_GSENSOR);
    } else {
        DisableId(DRIVER_ID_GSENSOR);
    }
    if (CLed* led = g_driverRefs.led) {
        const int park = recordMode ? 1 : 0;
        led->SetStatusMode(park ? 6 : 5);
        led->SetSecurityMode(GetSecurityLedValue(park));
        led->SetParkMode(park);
    }
    CRearCam* rearCam = g_driverRefs.rearCam;
    if (parkMode > 0) {
        if (CBattery* battery = g_driverRefs.battery) battery->SetParkMode(0);
        EnableId(DRIVER_ID_BATTERY);
        if (rearCam) rearCam->SetPower(1);
        EnableId(DRIVER_ID_REARCAM);
        if (CGps* gps = g_driverRefs.gps) gps->SetPower(1, 2, 0);
    } else {
        if (CBattery* battery = g_driverRefs.battery) battery->SetParkMode(1);
        EnableId(DRIVER_ID_BATTERY);
        if (GetParkRearCameraUseValue() != 0) {
            if (rearCam) rearCam->SetPower(1);
            EnableId(DRIVER_ID_REARCAM);
        } else {
            DisableId(DRIVER_ID_REARCAM);
            if (rearCam) rearCam->SetPower(0);
        }
    }
}

void DeviceDrvSensorDisable(void)
{
    DisableId(DRIVER_ID_GSENSOR);
    DisableId(DRIVER_ID_TEMP);
    DisableId(DRIVER_ID_REARCAM);
}

void DeviceDrvWakeup(void)
{
    if (CRearCam* rearCam = g_driverRefs.rearCam) rearCam->SetPower(1);
    // Rear camera, GPS and card re-checks; each acts only through its driver.
    if (CGps* gps = g_driverRefs.gps) gps->SetPower(1, 1, 0);
    if (CRearCam* rearCam = g_driverRefs.rearCam) rearCam->RequestRecheck();
    if (CSDcard* sd = g_driverRefs.sdcard) {
        if (sd->IsInserted(0) == 0) {
            sd->SetSDStatus(0, SD_STATUS_EMPTY);
            AppSetSleepMode(0, 7);
        }
        sd->SendSDStatus();
    }
}

int DeviceDrvIsRearCamConnected(int channel)
{
    CRearCam* rearCam = g_driverRefs.rearCam;
    return rearCam ? rearCam->GetConnected(channel) : 0;
}

int DeviceDrvRearCamWaitReady(void)
{
    CRearCam* rearCam = g_driverRefs.rearCam;
    if (!rearCam) return 0;
    return DeviceDrvWaitReady("RearCam", [rearCam] { return rearCam->IsReady() != 0; });
}

int DeviceDrvGetRearCamCount(void)
{
    return DeviceDrvIsRearCamConnected(0) + DeviceDrvIsRearCamConnected(1) + DeviceDrvIsRearCamConnected(2);
}

int DeviceDrvGetAccRaw(void)
{
    CBattery* battery = g_driverRefs.battery;
    return battery ? battery->GetAccRaw() : 0;
}

void DeviceDrvStop(void)
{
    // Runs on the main thread only: it takes locks, joins driver threads and
    // logs, none of which a signal handler may do.
    MuteSpeaker();
    if (CLcd* lcd = g_driverRefs.lcd) {
        lcd->LcdOff();
        lcd->Destroy();
    }
    // The G-sensor thread is woken, ends and is joined here: nothing runs
    // it after the stop, and the process may end without deleting it.
    if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->Destroy();
    for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
        if (id == 6) continue;
        DisableId(id);
    }
}

void DeviceDrvDestroy(void)
{
    MuteSpeaker();
    for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
        if (!KeptForUpgrade(id)) DisableId(id);
    }
    sleep(1);
    for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
        if (KeptForUpgrade(id) || !g_driverTable.entry[id]) continue;
        delete g_driverTable.entry[id];
        g_driverTable.entry[id] = nullptr;
        ClearRef(id);
    }
}

int DeviceDrvAbort(int value)
{
    return value;
}

int DeviceDrvPowerOffPrepare(void)
{
    return 0;
}

void DeviceDrvPowerHoldOn(void)
{
    PowerCtrl()->HoldOn();
}

void DeviceDrvPowerHoldOff(void)
{
    PowerCtrl()->HoldOff();
}

void DeviceDrvPowerCtrlPrepare(void)
{
    PowerCtrl()->Prepare();
}

int DeviceDrvReboot(int unused)
{
    (void)unused;
    if (BBFileExists(kPmicEnablePath)) {
        std::printf("[System Reboot] %s > 0\n", kPmicEnablePath);
        std::fflush(stdout);
        BBWriteFile(kPmicEnablePath, "0");
        sleep(2);
    }
    std::printf("[System Reboot] reboot -nf\n");
    std::fflush(stdout);
    BBSystem("reboot -nf");
    return 1;
}

int DeviceDrvWatchdogOff(void)
{
    return WatchdogSwitch("[Watchdog Stop]\n", std::nullopt, false);
}

int DeviceDrvWatchdogPowerOffSet(void)
{
    return WatchdogSwitch("[Watchdog PowerOffSet]\n", 5, false);
}

int DeviceDrvWatchdogPowerOffSetTime(int timeout)
{
    char line[48];
    std::snprintf(line, sizeof line, "[Watchdog PowerOffSet time : %d]\n", timeout);
    return WatchdogSwitch(line, timeout, false);
}

int DeviceDrvWatchdogSleep(int keep)
{
    return WatchdogSwitch("[Watchdog PowerOffSet]\n", 20, keep > 0);
}

int DeviceDrvWatchdogRunExt(void)
{
    std::printf("[Watchdog Run Ext WDG]\n");
    std::fflush(stdout);
    PmicWrite(kPmicForcePath, "2000");
    return 1;
}

CDriverBase* GetDriver(int id)
{
    return static_cast<unsigned>(id) < unsigned(DRIVER_ID_COUNT) ? g_driverTable.entry[id].load() : nullptr;
}

const char* GetSoundPath(int soundId)
{
    return SoundTablePath(SoundBlockOfLanguage(GetLanguageTypeValue()), soundId);
}
