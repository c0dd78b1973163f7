/*
 * Fills a QUONTA_INFO in a fixed order and guards the shared one, g_quontaInfo, with a mutex.
 * QuontaInfoBuild copies the shared block, lets QuontaInfoFill rewrite the copy from the drivers,
 * the settings and g_tarskInfo, and stores it back; AppQuontaInfoEcho writes raw bytes over the
 * same block. The order of the steps matters: record mode and rear scan come early because the
 * rear total selects the fixed sizes and the picture-in-picture layout, and the fixed durations
 * are handed on to the timelapse durations.
 */
#include "app_quonta_info.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "app_device.h"
#include "app_drivers.h"
#include "app_log.h"
#include "app_state.h"
#include "driver_manager.h"
#include "sdcard.h"
#include "settings_access.h"
#include "settings_derived.h"

namespace {

constexpr const char* kGreen = "\33[1m\33[32m";
constexpr const char* kReset = "\33[0m";

void LogNightVision(const char* text)
{
    AppLog(0, "%s%s%s\n", kGreen, text, kReset);
}

void FillSdInfo(QUONTA_INFO* q)
{
    // Zeroed first, so a missing card driver or a failed GetDiskInfo leaves zeros and not the
    // figures of an earlier build.
    std::memset(&q->sdInfo, 0, sizeof q->sdInfo);
    CSDcard* sd = g_driverRefs.sdcard;
    if (!sd) return;
    int32_t record[3] = {0, 0, 0};
    if (sd->GetDiskInfo(0, record) > 0) {
        q->sdInfo.sizeMB = record[0];
        q->sdInfo.clusterKB = record[1];
        q->sdInfo.freeMB = record[2];
    }
}

void FillChannels(QUONTA_INFO* q)
{
    QUONTA_RESOLUTION& r = q->resolution;
    QUONTA_TIMELAPSE& t = q->timelapse;
    for (int i = 0; i < QUONTA_CHANNELS; ++i) {
        GetCameraResolution(i, &r.captureWidth[i], &r.captureHeight[i], &r.driveEncWidth[i], &r.driveEncHeight[i],
                            &r.parkEncWidth[i], &r.parkEncHeight[i]);
        int cap = 0, enc = 0, tlCap = 0, tlEnc = 0;
        GetDriveFPSValue(i, &cap, &enc, &tlCap, &tlEnc);
        // Rates, key-frame intervals and counts are stored in one byte each, so the settings must
        // stay within 0 to 255; a 256 would be stored as 0.
        q->fps.driveCapFPS[i] = uint8_t(cap);
        q->fps.driveEncFPS[i] = uint8_t(enc);
        t.timelapseDriveCapFPS[i] = uint8_t(tlCap);
        t.timelapseDriveEncFPS[i] = uint8_t(tlEnc);
        // The variables are shared by the drive and park lookups. Clearing them keeps a drive rate
        // from passing as a park rate if the second lookup leaves an output untouched.
        cap = enc = tlCap = tlEnc = 0;
        GetParkFPSValue(i, &cap, &enc, &tlCap, &tlEnc);
        q->fps.parkCapFPS[i] = uint8_t(cap);
        q->fps.parkEncFPS[i] = uint8_t(enc);
        t.timelapseParkCapFPS[i] = uint8_t(tlCap);
        t.timelapseParkEncFPS[i] = uint8_t(tlEnc);
        t.timelapseDrivePlayFPS[i] = uint8_t(GetDriveTimelapsePlayFPSValue(i));
        t.timelapseParkPlayFPS[i] = uint8_t(GetParkTimelapsePlayFPSValue(i));
        int gop = 0, pCount = 0;
        GetDriveTimelapseGOP_P_Value(i, &gop, &pCount);
        t.timelapseDriveGOP[i] = uint8_t(gop);
        t.timelapseDrivePCnt[i] = uint8_t(pCount);
        gop = pCount = 0;
        GetParkTimelapseGOP_P_Value(i, &gop, &pCount);
        t.timelapseParkGOP[i] = uint8_t(gop);
        t.timelapseParkPCnt[i] = uint8_t(pCount);
    }
}

// One mode's timelapse line: switched on, its duration, and the three
// channels' capture, encoding and play rates, key-frame interval and count.
void LogTimelapse(const char* mode, int on, int duration, const uint8_t* cap, const uint8_t* enc, const uint8_t* play,
                  const uint8_t* gop, const uint8_t* pcnt)
{
    AppLog(0, "timelapse %s(%d,%dsec) capfps:%d/%d/%d,encfps:%d/%d/%d,playfps:%d/%d/%d,gop:%d/%d/%d,pcnt:%d/%d/%d\n",
           mode, on, duration, cap[0], cap[1], cap[2], enc[0], enc[1], enc[2], play[0], play[1], play[2], gop[0],
           gop[1], gop[2], pcnt[0], pcnt[1], pcnt[2]);
}

void LogFigures(const QUONTA_INFO* q)
{
    const QUONTA_RESOLUTION& r = q->resolution;
    AppLog(0,
           "resolution Cap(%dX%d)Drv(%dX%d)Prk(%dX%d) Cap(%dX%d)Drv(%dX%d)Prk(%dX%d) Cap(%dX%d)Drv(%dX%d)Prk(%dX%d)\n",
           r.captureWidth[0], r.captureHeight[0], r.driveEncWidth[0], r.driveEncHeight[0], r.parkEncWidth[0],
           r.parkEncHeight[0], r.captureWidth[1], r.captureHeight[1], r.driveEncWidth[1], r.driveEncHeight[1],
           r.parkEncWidth[1], r.parkEncHeight[1], r.captureWidth[2], r.captureHeight[2], r.driveEncWidth[2],
           r.driveEncHeight[2], r.parkEncWidth[2], r.parkEncHeight[2]);
    const QUONTA_FPS& f = q->fps;
    AppLog(0, "fps DRIVE capfps:%d/%d/%d,encfps:%d/%d/%d PARK capfps:%d/%d/%d,encfps:%d/%d/%d\n", f.driveCapFPS[0],
           f.driveCapFPS[1], f.driveCapFPS[2], f.driveEncFPS[0], f.driveEncFPS[1], f.driveEncFPS[2], f.parkCapFPS[0],
           f.parkCapFPS[1], f.parkCapFPS[2], f.parkEncFPS[0], f.parkEncFPS[1], f.parkEncFPS[2]);
    const int32_t* d = q->fixedDuration;
    // The durations are held in milliseconds and logged in whole seconds: 60000 prints as 60, and
    // 1500 as 1. Entries 1 and 4 are not logged.
    AppLog(0, "duration DRIVE(%dsec),EVENT(%dsec,%dsec),PARK(%dsec,%dsec),USER(%dsec,%dsec),PARKEVENT(%dsec,%dsec)\n",
           d[0] / 1000, d[2] / 1000, d[3] / 1000, d[5] / 1000, d[6] / 1000, d[7] / 1000, d[8] / 1000, d[9] / 1000,
           d[10] / 1000);
    const QUONTA_TIMELAPSE& t = q->timelapse;
    LogTimelapse("DRIVE", t.timelapseDrive, t.timelapseDriveDuration, t.timelapseDriveCapFPS, t.timelapseDriveEncFPS,
                 t.timelapseDrivePlayFPS, t.timelapseDriveGOP, t.timelapseDrivePCnt);
    LogTimelapse("PARK", t.timelapsePark, t.timelapseParkDuration, t.timelapseParkCapFPS, t.timelapseParkEncFPS,
                 t.timelapseParkPlayFPS, t.timelapseParkGOP, t.timelapseParkPCnt);
}

void LogRatios(const QUONTA_INFO* q)
{
    for (int i = 0; i < QUONTA_SD_CARDS; ++i) {
        const QUONTA_SD_RATIO& r = q->sdRatio[i];
        AppLog(0, "SD%d ratio - Drive:%d, Event:%d, Park:%d, Manual:%d/%d, EJpeg:%d, UJpeg:%d\n", i, r.ratioDrive,
               r.ratioEvent, r.ratioPark, r.ratioManual, r.numManual, r.numEventJpeg, r.numUserJpeg);
        AppLog(0, "SD%d enable - Drive:%d, Event:%d, Park:%d, Manual:%d, EJpeg:%d, UJpeg:%d\n", i, r.infEnable,
               r.evtEnable, r.parkEnable, r.userEnable, r.ejpegEnable, r.ujpegEnable);
    }
}

// Settles night vision by precedence: the forced switch wins in every record mode, then record
// mode 0 (driving) turns it off, and otherwise the sensor setting decides. The forced case returns
// without a log line.
void FillNightVision(QUONTA_INFO* q)
{
    q->nightVisionOption = 0;
    if (g_app.forcedNightVision > 0) {
        q->nightVision = 1;
        return;
    }
    if (q->recordMode == 0) {
        q->nightVision = 0;
        LogNightVision(GetDriveTypeValue() > 0 ? "[timelapse night vision off in driving!!]"
                                               : "[normal night vision off in driving!!]");
        return;
    }
    uint8_t sensor[4];
    GetSensorSettingValue(0, sensor);
    // The fourth byte of the sensor setting for index 0 is taken over as the night vision value.
    q->nightVision = sensor[3];
    // The park type only picks the wording of the log line; the value itself is already set.
    const bool timelapse = GetParkTypeValue() > 0;
    if (timelapse)
        LogNightVision(q->nightVision ? "[timelapse night vision on in parking!!]"
                                      : "[timelapse night vision off in parking!!]");
    else
        LogNightVision(q->nightVision ? "[normal night vision on in parking!!]"
                                      : "[normal night vision off in parking!!]");
}

}  // namespace

// Puts the block into its "no rear camera" state: index 0 and resolution -1 mark an absent camera,
// so the indices of connected ones start at 1. It leaves g_tarskInfo alone.
void QuontaInfoRearClear(QUONTA_INFO* q)
{
    q->rearTotal = 0;
    for (int i = 0; i < QUONTA_REAR_CHANNELS; ++i) {
        q->rearConnect[i] = 0;
        q->rearIndex[i] = 0;
        q->rearResolution[i] = -1;
    }
}

void QuontaInfoRearScan(QUONTA_INFO* q)
{
    QuontaInfoRearClear(q);
    // Cleared for every channel up front, because the scan below skips absent cameras and would
    // leave their old codes standing.
    for (int i = 0; i < QUONTA_REAR_CHANNELS; ++i) g_tarskInfo.rearResolutionCode[i] = 0;
    for (int i = 0; i < QUONTA_REAR_CHANNELS; ++i) {
        q->rearConnect[i] = uint8_t(DeviceDrvIsRearCamConnected(i) > 0);
        if (!q->rearConnect[i]) continue;
        const int code = AppRearCamGetResolution(i);
        q->rearResolution[i] = code;
        g_tarskInfo.rearResolutionCode[i] = code;
        q->rearTotal = uint8_t(q->rearTotal + 1);
        // The index is the camera's rank among the connected ones, not its channel. With channel 0
        // empty and channel 1 connected, rearTotal becomes 1 and rearIndex[1] is 1.
        q->rearIndex[i] = q->rearTotal;
    }
}

void QuontaInfoRearLog(const QUONTA_INFO* q, int level)
{
    for (int i = 0; i < QUONTA_REAR_CHANNELS; ++i)
        AppLog(level, "Total:%d,rearConnect[%d]:%d,rearIndex[%d]:%d,rearResolution[%d]:%d\n", q->rearTotal, i,
               q->rearConnect[i], i, q->rearIndex[i], i, q->rearResolution[i]);
}

void QuontaInfoMotionLoad(QUONTA_INFO* q)
{
    std::memset(&q->motion, 0, sizeof q->motion);
    // In any park mode other than 0 the block stays zeroed, which means motion sensing off for
    // front and rear, and the lines below then log "Disable".
    if (GetParkModeValue() == 0) GetMotionThresoldValue(&q->motion);
    const QUONTA_MOTION& m = q->motion;
    AppLog(0, "%s\n", std::string(33, '+').c_str());
    AppLog(0, m.frontMotionSense ? "Front(%d/%d) Motion Event Enable\n" : "Front(%d/%d) Motion Event Disable\n",
           m.frontMotionParam[0], m.frontMotionParam[1]);
    for (int i = 0; i < QUONTA_REAR_CHANNELS; ++i)
        AppLog(
            0,
            m.rearMotionSense[i] ? "Rear[%d](%d/%d) Motion Event Enable\n" : "Rear[%d](%d/%d) Motion Event Disable\n",
            i, m.rearMotionParam[i][0], m.rearMotionParam[i][1]);
    AppLog(0, "%s\n", std::string(32, '+').c_str());
}

// Overwrites the block step by step; later steps read fields that earlier ones have set, so moving
// a step can feed it values from the previous build.
void QuontaInfoFill(QUONTA_INFO* q, int init, int liveOnly)
{
    // 1, 2: card figures, mode, rear cameras.
    FillSdInfo(q);
    q->recordMode = g_tarskInfo.recordMode;
    QuontaInfoRearScan(q);
    if (q->recordMode == 1 && GetParkRearCameraUseValue() == 0) {
        AppLog(0, "Park Rear Cam Disable.\n");
        // Logged before the clear, so the log still shows which cameras were connected. After the
        // clear, rearTotal is 0 and the steps below work as if only the front camera existed,
        // while g_tarskInfo keeps the scanned resolution codes.
        QuontaInfoRearLog(q, 0);
        QuontaInfoRearClear(q);
    }
    // 3 to 6: types, channels, motion, bitrates.
    q->timelapse.timelapseDrive = uint8_t(GetDriveTypeValue());
    q->timelapse.timelapsePark = uint8_t(GetParkTypeValue());
    FillChannels(q);
    QuontaInfoMotionLoad(q);
    q->memoryManage = 0;
    GetRecordVideoBitrateValue(&q->bitrate);
    // 7, 8: fixed sizes and the storage split, shared with sdquota.
    q->fixedSizeMode = BB_FIXED_SIZE_MODE;
    // The front camera is counted in, so one rear camera asks for the sizes of 2 channels. A
    // failed lookup is logged and the build goes on.
    if (GetRecordFixedSize(q->fixedSizeMode, q->rearTotal + 1, &q->fixedSize, q->fixedDuration) != 0)
        AppLog(-1, "fixed size lookup failed(mode:%d, channels:%d)\n", q->fixedSizeMode, q->rearTotal + 1);
    GetMemorySpaceAssignRatio(g_tarskInfo.sdReady, q->sdRatio);
    // Must follow the fixed size lookup, which is given the same fixedDuration array to fill.
    q->timelapse.timelapseDriveDuration = GetDriveTimelapseDurationValue(q->fixedDuration);
    q->timelapse.timelapseParkDuration = GetParkTimelapseDurationValue(q->fixedDuration);
    LogFigures(q);
    // 10.
    q->fixedEnable = 1;
    LogRatios(q);
    // 11: picture in picture.
    q->pip.pipType = uint8_t(GetPIPTypeValue(q->rearTotal));
    q->pip.pipPosition = uint8_t(GetPIPPosValue());
    // Three layouts: rear cameras present and no live-only view, a live-only view (this wins even
    // with rear cameras connected), and the default when neither applies. With rearTotal 1 and
    // liveOnly 2, the second branch runs.
    if (q->rearTotal != 0 && liveOnly == 0) {
        GetPipPositionValue(q->rearTotal, &q->pip.front, q->pip.rear, q->recordMode);
    } else if (liveOnly > 0) {
        GetPipLiveOnlyPositionValue(liveOnly, &q->pip.front, q->pip.rear);
        // Replaces the type taken from the settings a few lines above, so this has to come after
        // it.
        q->pip.pipType = 2;
    } else {
        GetPipDefaultPositionValue(q->rearTotal, &q->pip.front, q->pip.rear);
    }
    // 12.
    std::memset(&q->adasParam, 0, sizeof q->adasParam);
    q->tempOn = g_tarskInfo.tempDisplay;
    q->adas = 0;
    q->offReason = 0;
    q->micVolume = uint8_t(AppMicGetVolume());
    q->micMute = uint8_t(AppMicIsMute());
    q->gpsSpeedType = uint8_t(GetGpsSpeedTypeValue());
    q->wdr = uint8_t(GetFrontWDRValue());
    // 13, 14.
    FillNightVision(q);
    AppLog(0, "init:%d,liveOnly:%d,pipType:%d,pipPosition:%d,tempOn:%d,adas:%d,offReason:%d,wdr:%d\n", init, liveOnly,
           q->pip.pipType, q->pip.pipPosition, q->tempOn, q->adas, q->offReason, q->wdr);
    QuontaInfoRearLog(q, 0);
    // 15.
    if (init != 0) {
        // Skipped when init is 0; rtcTm then keeps whatever the block already held.
        struct tm now {};
        AppRtcGetTime(&now);
        q->rtcTm = BBTmFromTm(now);
    }
    // The G-sensor driver decides by this byte whether shocks are events.
    AppSetGsensorEventEnable(q->sdRatio[0].evtEnable);
}

void QuontaInfoBuild(int init, int liveOnly)
{
    // Starting from a copy, not an empty block, preserves the fields the filler does not set. The
    // lock is free during the filling, so slow driver and settings calls do not hold up other
    // users of the block.
    QUONTA_INFO q = AppQuontaInfoCopy();
    QuontaInfoFill(&q, init, liveOnly);
    AppQuontaInfoStore(q);
}

int AppGetRearTotal(void)
{
    // The lock is a plain std::mutex and cannot be taken twice by one thread, so this and the
    // functions below must not be called with it already held.
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    return g_quontaInfo.rearTotal;
}

QUONTA_INFO AppQuontaInfoCopy(void)
{
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    // The return value is copied before the lock is released, so the caller gets a consistent
    // block.
    return g_quontaInfo;
}

void AppQuontaInfoStore(const QUONTA_INFO& q)
{
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    g_quontaInfo = q;
}

void AppQuontaInfoEcho(const void* data, int length)
{
    if (!data || length <= 0) return;
    // Capped at the size of the block, so a longer echo cannot write past it. A shorter one
    // replaces just the leading bytes: after an echo of 100 bytes, everything from offset 100 on
    // keeps its old value.
    const size_t n = std::min(size_t(length), sizeof(QUONTA_INFO));
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    std::memcpy(&g_quontaInfo, data, n);
}
