// The driver contract shared by every device driver of the supervisor: the
// driver ids, the driver table and the typed references through which the
// rest of the supervisor reaches the drivers (the base class is the
// platform's, driver_base.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "driver_base.h"

enum DriverId : int32_t {
    DRIVER_ID_AUDIO = 0,
    DRIVER_ID_BATTERY = 1,
    DRIVER_ID_GSENSOR = 2,
    DRIVER_ID_GPS = 3,
    DRIVER_ID_KEY = 4,
    DRIVER_ID_LED = 5,
    DRIVER_ID_SDCARD = 7,
    DRIVER_ID_TEMP = 8,
    DRIVER_ID_RTC = 10,
    DRIVER_ID_WATCHDOG = 11,
    DRIVER_ID_LCD = 12,
    DRIVER_ID_SPEAKER = 13,
    DRIVER_ID_MIC = 14,
    DRIVER_ID_REARCAM = 15,
    DRIVER_ID_WIFI = 17,
    DRIVER_ID_POWERCTRL = 18,
    DRIVER_ID_USERDATA = 19,
    DRIVER_ID_LOG = 20,
};
constexpr int DRIVER_ID_COUNT = 21;

// Driver classes; those not built into this program stay declared only and
// their references stay empty.
class CAudio;
class CBattery;
class CGsensor;
class CGps;
class CKey;
class CLed;
class CSDcard;
class CTemp;
class CRtc;
class CWatchdog;
class CLcd;
class CSpeaker;
class CMic;
class CRearCam;
class CWifi;
class CPowerCtrl;
class CUserData;
class CLog;

// 21 references indexed by DriverId; ids 6, 9 and 16 have no driver. The
// battery's thread looks up the rear camera while the later drivers are
// still being built: each entry is one atomic word.
struct DriverTable {
    std::atomic<CDriverBase*> entry[DRIVER_ID_COUNT] = {};
};

// One typed reference per driver class the supervisor uses by class. An empty
// reference means there is no such driver: callers then do nothing.
struct DriverRefs {
    CSpeaker* speaker = nullptr;
    CLcd* lcd = nullptr;
    CGsensor* gsensor = nullptr;
    CBattery* battery = nullptr;
    CRearCam* rearCam = nullptr;
    CTemp* temp = nullptr;
    CLed* led = nullptr;
    CGps* gps = nullptr;
    CSDcard* sdcard = nullptr;
    CPowerCtrl* powerCtrl = nullptr;
    CWatchdog* watchdog = nullptr;
    CRtc* rtc = nullptr;
    CLog* log = nullptr;
    CKey* key = nullptr;
    CMic* mic = nullptr;
    CAudio* sound = nullptr;
    CUserData* userData = nullptr;
    CWifi* wifi = nullptr;
};

// Owned by the driver manager; filled by DeviceDrvInit before any other
// thread uses them (the power-hold reference on its first use).
extern DriverTable g_driverTable;
extern DriverRefs g_driverRefs;
