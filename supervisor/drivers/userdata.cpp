#include "userdata.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/time.h>

#include "battery.h"
#include "bbclock.h"
#include "gps.h"
#include "gsensor.h"
#include "mic.h"
#include "temp.h"

namespace {

constexpr int kDefaultIntervalMs = 1000;

// Tenths of a volt as the record holds them: truncated toward zero, nothing
// below 0, the low 16 bits of what is left. The reading is a float: 11.9 V
// is held as 11.8999996, whose tenths are taken as 119, not 118.
uint16_t Tenths(float volts)
{
    double t = double(volts) * 10.0;
    if (!(t > 0.0)) return 0;  // negative, or not a number
    t = std::fmod(std::trunc(t + 1e-3), 65536.0);
    return uint16_t(unsigned(t));
}

// Whole km/h in a byte; a speed beyond a byte reads as the most it holds.
uint8_t SpeedByte(float kmh)
{
    if (!(kmh > 0.0f)) return 0;
    if (kmh >= 255.0f) return 255;
    return uint8_t(kmh);
}

}  // namespace

void UserDataWaitSteps(int intervalMs, int* stepMs, int* count)
{
    if (intervalMs >= 10) {
        *stepMs = 10;
        *count = intervalMs / 10;
    } else if (intervalMs >= 1) {
        *stepMs = 1;
        *count = intervalMs;
    } else {
        *stepMs = 0;
        *count = 0;
    }
}

CUserData::CUserData(int id, const char* name, const DriverRefs* refs)
{
    refs_ = refs ? refs : &g_driverRefs;
    InitDriver(id, name, "BB_DEBUG_USERDATA");
    callback_ = nullptr;
    Create();
}

CUserData::~CUserData()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
}

int CUserData::Create()
{
    interval_ = kDefaultIntervalMs;
    return StartRunning(&CUserData::ThreadEntry, true);
}

int CUserData::Destroy()
{
    StopThread();
    return 1;
}

void CUserData::SetInfo(const UserDataInfo* info)
{
    if (!info) return;
    int rate = info->rate;
    int interval = kDefaultIntervalMs;
    if (rate <= 0) {
        rate = 1;
    } else {
        // Faster than 1 ms apart the sampler would not wait at all and
        // flood the recorder.
        if (rate > kUserDataMaxRate) rate = kUserDataMaxRate;
        interval = 1000 / rate;
    }
    rate_ = rate;
    nightVision_ = info->nightVision;
    interval_ = interval;
    DrvDebug(0, "SetInfo - rate:%d/%d, nightVision:%d\n", rate, interval, info->nightVision);
}

void CUserData::BuildRecord(UserDataRecord* out)
{
    UserDataRecord r;
    std::memset(&r, 0, sizeof r);
    r.length = USERDATA_RECORD_SIZE;
    r.status = 0;
    struct timeval now {};
    Clock_GetSystemTimeVal(&now);
    r.seconds = int32_t(now.tv_sec);
    r.microseconds = int32_t(now.tv_usec);

    const DriverRefs& d = *refs_;
    const int celsius = d.temp ? d.temp->GetTemperature() : 0;
    if (CBattery* battery = d.battery) {
        r.voltage = Tenths(battery->GetVoltage());
        r.lowVoltageLimit = Tenths(battery->GetLowVoltageLimit());
        if (battery->GetAccRaw() > 0) r.status |= USERDATA_STATUS_ACC;
        if (battery->GetDcRaw() > 0) r.status |= USERDATA_STATUS_DC;
    }
    const uint8_t lowByte = uint8_t(unsigned(celsius) & 0xFFu);
    std::memcpy(&r.temperature, &lowByte, 1);

    if (CGsensor* gsensor = d.gsensor) {
        float x = 0, y = 0, z = 0;
        gsensor->GetGValue(&x, &y, &z);
        r.accelX = x;
        r.accelY = y;
        r.accelZ = std::min(z + 1.0f, 2.0f);
    }

    if (CGps* gps = d.gps) {
        float latitude = 0, longitude = 0, speed = 0;
        uint8_t north = 0, east = 0;
        // One status for the bit and the fields: while it is 0 every GPS
        // field stays 0.
        const int status = gps->GetPositionInfo(&latitude, &longitude, &speed, &north, &east);
        if (status > 0) {
            r.status |= USERDATA_STATUS_GPS;
            r.latitudeNmea = latitude;
            r.longitudeNmea = longitude;
            r.north = north;
            r.east = east;
            r.speed = SpeedByte(speed);
            float latDeg = 0, lonDeg = 0;
            gps->GetPositionDegrees(&latDeg, &lonDeg);
            r.latitudeDegrees = latDeg;
            r.longitudeDegrees = lonDeg;
        }
        if (gps->GetCo2Status() > 0) r.status |= USERDATA_STATUS_CO2;
        Co2Info co2;
        gps->GetCo2Info(&co2);
        r.co2 = co2.ppm;
    }
    if (CMic* mic = d.mic) r.micMuted = mic->IsMute() ? 1 : 0;
    *out = r;
}

void CUserData::ThreadBody()
{
    DrvDebug(0, "start Thread\n");
    while (running_.load()) {
        int stepMs = 0, count = 0;
        UserDataWaitSteps(interval_.load(), &stepMs, &count);
        // The steps as one wait, which Destroy ends at once.
        if (count > 0 && !SleepPoll(stepMs * count)) {
            DrvDebug(2, "end Thread\n");
            return;
        }
        ++waits_;
        if (!enabled_.load()) continue;
        UserDataRecord r;
        BuildRecord(&r);
        const float x = r.accelX, y = r.accelY, z = r.accelZ;
        const float lat = r.latitudeNmea, lon = r.longitudeNmea;
        DrvDebug(3,
                 "[UDATA] %d.%03dsec, %d volt, %03d`C, Status=%d, X:%1.3f, Y:%1.3f, Z:%1.3f, LAT:%3.5f, LON:%3.5f, "
                 "SPD:%d, MIC:%d\n",
                 int(r.seconds), int(r.microseconds / 1000), int(r.voltage), int(r.temperature), int(r.status),
                 double(x), double(y), double(z), double(lat), double(lon), int(r.speed), int(r.micMuted));
        if (UserDataCallback callback = callback_.load()) callback(&r, USERDATA_RECORD_SIZE);
    }
    DrvDebug(2, "end Thread\n");
}
