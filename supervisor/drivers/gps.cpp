// The GPS driver's state, its operations and the data handler; the reader
// and replay threads are in gps_reader.cpp.
#include "gps.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app_ids.h"
#include "app_post.h"
#include "bbclock.h"
#include "log_driver.h"
#include "system_msg.h"

namespace {

constexpr int kRule = 25;
constexpr int kPowerOffRule = 40;

// The length is compared before the bytes, so text needs no terminating null and a text shorter
// than the prefix is never read past its end. A negative length matches nothing.
bool StartsWith(const char* text, int length, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return length >= 0 && size_t(length) >= n && std::memcmp(text, prefix, n) == 0;
}

}  // namespace

// Builds a bit set of the logs that take this text. A $TPS line goes to the CO2 log alone, $EXBAT
// and $NCSIG lines go to neither log, and other text goes to the GPS log. An enable value counts
// only when it is exactly 1, and a bit is set only when its log exists, which LogRouting relies
// on.
int GpsLogRoute(const char* text, int length, int gpsLogEnable, bool haveGpsLog, int co2LogEnable, bool haveCo2Log)
{
    if (!text || length < 2) return 0;
    int route = 0;
    if (gpsLogEnable == 1 && haveGpsLog && !StartsWith(text, length, "$TPS,") && !StartsWith(text, length, "$EXBAT,") &&
        !StartsWith(text, length, "$NCSIG"))
        route |= GPS_LOG_ROUTE_GPS;
    if (co2LogEnable == 1 && haveCo2Log && StartsWith(text, length, "$TPS,")) route |= GPS_LOG_ROUTE_CO2;
    return route;
}

CGps::CGps(int id, const char* name, GpsClock* clock)
{
    clock_ = clock ? clock : &defaultClock_;
    InitDriver(id, name, "BB_DEBUG_GPS");
    pollInterval_ = kGpsDefaultIntervalMs;
    readBuffer_ = static_cast<char*>(bbMemAlloc(GPS_BUFFER_SIZE));
    sentenceBuffer_ = static_cast<char*>(bbMemAlloc(GPS_BUFFER_SIZE));
    if (readBuffer_) std::memset(readBuffer_, 0, GPS_BUFFER_SIZE);
    if (sentenceBuffer_) std::memset(sentenceBuffer_, 0, GPS_BUFFER_SIZE);
    // Both times start equal, so GetFixDelay returns 0 until a fix is noted at a later time.
    const time_t now = Clock_GetSystemTime();
    stateChangeTime_ = now;
    fixTime_ = now;
}

CGps::~CGps()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
    bbMemFree(readBuffer_);
    bbMemFree(sentenceBuffer_);
}

int CGps::Create()
{
    // The reader is not started in this program.
    return 0;
}

// Only stores the flag; the power state itself changes at the next SetPower call.
int CGps::SetAlwaysPowerOn(int on)
{
    alwaysOn_ = on;
    DrvDebug(0, "GPS Always Power ON(%d)\n", on);
    return alwaysOn_.load();
}

// While the always-on flag is above 0, a request to switch off is turned into one to switch on.
// agpsPending_ is raised only on the change from off to on, so repeated calls with power already
// on leave it alone. Ending up off also drops the speed sum and maximum.
void CGps::SetPower(int on, int mode, int option)
{
    if (alwaysOn_.load() > 0) on = 1;
    if (!power_.load()) {
        if (on) {
            agpsPending_ = 1;
            power_ = 1;
        }
    } else {
        power_ = on ? 1 : 0;
    }
    DrvDebug(0, on ? "<<<<< GPS POWER(Disable) ON >>>>>\n" : "<<<<< GPS POWER(Disable) OFF >>>>>\n");
    if (!power_.load()) ClearSpeed();
}

// With the flag cleared, StatusStep posts the time again at the next 3D fix that carries a full
// date.
int CGps::RetryTimeSync()
{
    timeSynced_ = 0;
    return 0;
}

int CGps::PowerControl(int init, int power)
{
    DrvDebug(0, "PowerControl. init: %d, power: %d\n", init, power);
    return 0;
}

int CGps::GetPosition(float* latitude, float* longitude, float* speed)
{
    return GetPositionInfo(latitude, longitude, speed, nullptr, nullptr);
}

// Status 0 gives zeros in every output, 1 means data without a current fix, and 2 means a fix. In
// status 1 the position is still that of the last accepted record, but the speed is given as 0, so
// an old speed is not taken for a current one. Null outputs are skipped.
int CGps::GetPositionInfo(float* latitude, float* longitude, float* speed, uint8_t* north, uint8_t* east)
{
    const int status = status_.load();
    GpsRmcRecord r{};
    if (status != 0) r = GetRecord();
    if (latitude) *latitude = r.latitude;
    if (longitude) *longitude = r.longitude;
    if (speed) *speed = status == 2 ? r.speedKmh : 0.0f;
    if (north) *north = r.north;
    if (east) *east = r.east;
    return status;
}

// Follows the same status rules as GetPositionInfo, but hands out the record's integer fields.
int CGps::GetPositionInfoInt(int32_t* latitude, int32_t* longitude, int32_t* speed, uint8_t* north, uint8_t* east)
{
    const int status = status_.load();
    GpsRmcRecord r{};
    if (status != 0) r = GetRecord();
    if (latitude) *latitude = r.latitudeDigits;
    if (longitude) *longitude = r.longitudeDigits;
    if (speed) *speed = status == 2 ? r.speedKmhWhole : 0;
    if (north) *north = r.north;
    if (east) *east = r.east;
    return status;
}

int CGps::GetPositionInt(int32_t* latitude, int32_t* longitude, int32_t* speed)
{
    return GetPositionInfoInt(latitude, longitude, speed, nullptr, nullptr);
}

void CGps::GetPositionDegrees(float* latitude, float* longitude)
{
    GpsRmcRecord r{};
    if (status_.load() != 0) r = GetRecord();
    if (latitude) *latitude = r.latitudeDegrees;
    if (longitude) *longitude = r.longitudeDegrees;
}

int CGps::GetLatitudeDir()
{
    return GetRecord().north;
}

int CGps::GetLongitudeDir()
{
    return GetRecord().east;
}

float CGps::GetCourse()
{
    return GetRecord().course;
}

// Does not look at the status, so in status 1 it still gives the last accepted speed, where
// GetPositionInfo gives 0. It falls to 0 once ClearFix has zeroed the record.
int CGps::GetSpeed()
{
    return GetRecord().speedKmhWhole;
}

namespace {

// Time and date of a record into the caller's structure; the other members
// stay as they were.
void RecordToTm(const GpsRmcRecord& r, struct tm* out)
{
    out->tm_sec = r.second;
    out->tm_min = r.minute;
    out->tm_hour = r.hour;
    out->tm_mday = r.day;
    // struct tm counts months from 0 and years from 1900, while the record holds years since 2000:
    // month 3 of year 24 becomes tm_mon 2 and tm_year 124. An empty record gives tm_mon -1.
    out->tm_mon = int(r.month) - 1;
    out->tm_year = int(r.year) + 100;
}

}  // namespace

void CGps::GetGPSTime(struct tm* out)
{
    const GpsRmcRecord r = GetRecord();
    if (out) RecordToTm(r, out);
    DrvDebug(0, "GetGPSTime - %04d/%02d/%02d-%02d:%02d:%02d\n", int(r.year) + 2000, r.month, r.day, r.hour, r.minute,
             r.second);
}

void CGps::ConvertRMCTime2TM(const GpsRmcRecord* record, struct tm* out)
{
    if (!record) return;
    const GpsRmcRecord r = *record;
    if (out) RecordToTm(r, out);
    DrvDebug(0, "ConvertRMCTime2TM - %04d/%02d/%02d-%02d:%02d:%02d\n", int(r.year) + 2000, r.month, r.day, r.hour,
             r.minute, r.second);
}

// State and data are read under one lock, so the returned state belongs to the copied data. State
// 0 gives a zeroed structure.
int CGps::GetCo2Info(Co2Info* out)
{
    std::lock_guard<std::mutex> lock(recordLock_);
    const int state = co2_.state;
    if (out) {
        if (state == 0)
            std::memset(out, 0, sizeof *out);
        else
            *out = co2_;
    }
    return state;
}

int CGps::GetSignalInfo(int32_t* a, int32_t* b, int32_t* c)
{
    if (a) *a = 0;
    if (b) *b = 0;
    if (c) *c = 0;
    return 0;
}

void CGps::ClearRecord()
{
    std::lock_guard<std::mutex> lock(recordLock_);
    std::memset(&record_, 0, sizeof record_);
}

void CGps::SetRecord(const GpsRmcRecord* record)
{
    if (!record) return;
    std::lock_guard<std::mutex> lock(recordLock_);
    record_ = *record;
}

// Returns a copy made under the lock, so that a caller's fields all come from the same sentence
// even if SetRecord runs meanwhile.
GpsRmcRecord CGps::GetRecord()
{
    std::lock_guard<std::mutex> lock(recordLock_);
    return record_;
}

// Seconds from the last drop to status 0 or 1 until the fix that followed, or 0 while none has.
// With status 1 entered at 1000 and a fix at 1030 the result is 30; after another drop at 1100 it
// is 0 again.
int CGps::GetFixDelay()
{
    const time_t fix = fixTime_.load();
    const time_t change = stateChangeTime_.load();
    DrvDebug(0, "ReceiveTime:%d, DisconnectTime:%d\n", int(fix), int(change));
    return fix > change ? int(fix - change) : 0;
}

void CGps::AddSpeed(uint32_t kmh)
{
    speedSum_ += kmh;
    UpdateMaxSpeed(kmh);
}

void CGps::ClearSpeed()
{
    speedSum_ = 0;
    maxSpeed_ = 0;
}

void CGps::UpdateMaxSpeed(uint32_t kmh)
{
    if (kmh > maxSpeed_.load()) maxSpeed_ = kmh;
}

void CGps::SetCo2Info(const Co2Info* info)
{
    if (!info) return;
    std::lock_guard<std::mutex> lock(recordLock_);
    co2_ = *info;
    // co2State_ repeats co2_.state so that ParseData can test it without the lock. It is set while
    // the lock is held, to keep the two in step.
    co2State_ = co2_.state;
}

void CGps::ClearCo2Info()
{
    {
        std::lock_guard<std::mutex> lock(recordLock_);
        std::memset(&co2_, 0, sizeof co2_);
        co2State_ = 0;
    }
    // The next sensor session then compares its first level with 0 again instead of with the last
    // one reported.
    co2Reported_ = 0;
}

void CGps::UpdateCo2Max(int32_t ppm)
{
    std::lock_guard<std::mutex> lock(recordLock_);
    if (co2_.state >= 2 && ppm > co2_.maxPpm) co2_.maxPpm = ppm;
}

// A minimum of 0 means none has been taken yet, so readings of 0 or less must stay out. From 0,
// the readings 450, 0 and 420 give 450, 450 and 420. Before state 2 nothing is recorded.
void CGps::UpdateCo2Min(int32_t ppm)
{
    std::lock_guard<std::mutex> lock(recordLock_);
    if (co2_.state >= 2 && ppm > 0 && (co2_.minPpm == 0 || ppm < co2_.minPpm)) co2_.minPpm = ppm;
}

// Types 2 and 3 both count as a fix for the position, but only type 3 sets fix3d_, without which
// StatusStep does not sync the time.
int CGps::ParseGSA(const GpsSentenceFields* fields)
{
    const int fix = NmeaGsaFixType(fields);
    DrvDebug(3, "GPGSA - fix : %d\n", fix);
    if (fix >= 3) {
        fix3d_ = 1;
        return 1;
    }
    fix3d_ = 0;
    return fix == 2 ? 1 : 0;
}

// Feeds characters until NmeaFeed reports a whole sentence, and reads the fields only then. The
// result is 1 in every case, so callers learn the outcome from rmcValid_, gsaFix_ and the stored
// record.
int CGps::ParseSentence(const char* sentence)
{
    GpsSentenceFields fields;
    bool complete = false;
    for (const char* p = sentence; p && *p; ++p) {
        if (::NmeaFeed(*p, &fields) == 0) {
            complete = true;
            break;
        }
    }
    if (!complete) return 1;
    if (std::strcmp(fields.field[0], "GPRMC") == 0) {
        rmcSeen_ = 1;
        GpsRmcRecord record;
        const int valid = NmeaParseRmc(&record, &fields);
        // An RMC sentence counts only while the latest GSA sentence reported a fix, so one that
        // comes before the first GSA is not stored. A refused sentence leaves the previous record
        // in place.
        if (valid && gsaFix_.load() == 1) {
            rmcValid_ = 1;
            SetRecord(&record);
            AddSpeed(uint32_t(record.speedKmhWhole));
        } else {
            rmcValid_ = 0;
        }
    } else if (std::strcmp(fields.field[0], "GPGSA") == 0) {
        gsaFix_ = ParseGSA(&fields);
        // A lost fix invalidates the position at once. When the fix returns, rmcValid_ stays 0
        // until the next valid RMC sentence.
        if (gsaFix_.load() == 0) rmcValid_ = 0;
    }
    return 1;
}

int CGps::GetSnrAverage()
{
    int top[3] = {0, 0, 0};
    int sum = 0;
    const int average = NmeaSnrAverage(&satellites_, top, &sum);
    DrvDebug(3, "Total=%d, SNR=%d+%d+%d=%d=%d db\n", satellites_.lastCount, top[0], top[1], top[2], sum, average);
    return average;
}

void CGps::Event(int rule, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvRedLinesV(-1, rule < kPowerOffRule ? rule : kPowerOffRule, false, fmt, ap);
    va_end(ap);
}

// timeSynced_ is left alone, so a fix after a disconnect does not post another time sync while it
// is set.
void CGps::ClearFix()
{
    status_ = 0;
    rmcValid_ = 0;
    gsaFix_ = 0;
    fix3d_ = 0;
    rmcSeen_ = 0;
    ClearRecord();
}

void CGps::LogRouting(const char* text, int length)
{
    // Each pointer is loaded once, so the one tested for the route is also the one used below.
    CLog* gpsLog = gpsLog_.load();
    CLog* co2Log = co2Log_.load();
    const int route =
        GpsLogRoute(text, length, gpsLogEnable_.load(), gpsLog != nullptr, co2LogEnable_.load(), co2Log != nullptr);
    if (route & GPS_LOG_ROUTE_GPS) gpsLog->GpsLogPush(text);
    if (route & GPS_LOG_ROUTE_CO2) co2Log->CO2LogPush(text);
}

// Handles one read from the receiver: logs it, parses at most one sentence and moves the GPS or
// CO2 state on. Returns 1 only when the text held an RMC sentence.
int CGps::ParseData(int hasData, const char* text, int length)
{
    if (hasData <= 0) {
        // Three calls without data only raise the count; from the fourth on, a GPS or CO2 sensor
        // still marked as present is reported as disconnected. Clearing the state first makes each
        // message go out once.
        if (noData_.load() < 3) {
            ++noData_;
        } else {
            if (status_.load() != 0) {
                stateChangeTime_ = Clock_GetSystemTime();
                ClearFix();
                Event(kRule, "[EVENT] GPS Disconnect. %d %d\n", status_.load(), noData_.load());
                AppSendUiMsg(APP_MSG_ID_UI_GPS_DISCONNECT);
            }
            if (co2State_.load() != 0) {
                tpsSeen_ = 0;
                ClearCo2Info();
                Event(kRule, "[EVENT] CO2 sensor Disconn. %d %d\n", co2State_.load(), noData_.load());
                AppSendUiMsg(APP_MSG_ID_UI_CO2_SENSOR_DISCONNECT);
            }
        }
        DrvDebug(4, "no data. %d %d\n", status_.load(), noData_.load());
        return 0;
    }
    // Data without usable text is logged nowhere, yet it can still reach StatusStep.
    if (!text || length < 0) length = 0;

    LogRouting(text, length);

    int result = 0;
    GpsStringSpan span;
    const char* found = nullptr;
    // RMC is looked for first, so text that holds both sentences has only its RMC parsed.
    if (NmeaFindString(text, length, "$GPRMC", &span)) {
        found = "$GPRMC";
        result = 1;
    } else if (NmeaFindString(text, length, "$GPGSA", &span)) {
        found = "$GPGSA";
    }
    if (found) {
        DrvDebug(4, "FindString - %s. len:%d\n", found, span.length);
        std::memset(sentenceBuffer_, 0, GPS_BUFFER_SIZE);
        // One byte is kept free for the null that the memset left, because ParseSentence reads up
        // to it.
        const int n = span.length < GPS_BUFFER_SIZE - 1 ? span.length : GPS_BUFFER_SIZE - 1;
        std::memcpy(sentenceBuffer_, text + span.start, size_t(n));
        ParseSentence(sentenceBuffer_);
        DrvDebug(3, "Find %s. len:%d, %s\n", found, span.length, sentenceBuffer_);
    } else if (length > 0) {
        int32_t ppm = 0;
        if (NmeaParseTps(&ppm, text, length) != 0) {
            tpsSeen_ = 0;
            // Text that is neither RMC, GSA nor a CO2 reading leaves before StatusStep, so other
            // sentence types do not count as a missing fix.
            return 0;
        }
        tpsSeen_ = 1;
        Co2Step(ppm);
        return result;
    }
    StatusStep(sentenceBuffer_);
    return result;
}

// Enters status 2 on the first sentence with both a valid RMC and a GSA fix, but leaves it late:
// three sentences in a row without them only raise connectCount_, and the fourth sets status 1.
// Short gaps therefore cause no messages. The count is in parsed sentences, not in seconds.
void CGps::StatusStep(const char* sentence)
{
    if (rmcValid_.load() == 1 && gsaFix_.load() == 1) {
        connectCount_ = 0;
        if (status_.load() != 2) {
            fixTime_ = Clock_GetSystemTime();
            status_ = 2;
            Event(kRule, "[EVENT] GPS Receive OK.  \n");
            AppSendUiMsg(APP_MSG_ID_UI_GPS_RECEIVE_OK);
        }
        if (!timeSynced_.load() && fix3d_.load()) {
            const GpsRmcRecord r = GetRecord();
            // A fix can come before the date is known. timeSynced_ then stays 0, and the next
            // sentence with a 3D fix tries again.
            if (r.day != 0 && r.month != 0 && r.year != 0) {
                timeSynced_ = 1;
                Event(kRule, "[EVENT] Time Sync.\t\t \n");
                DrvDebug(-1, "GPS Time Sync. NMEA:%s\n", sentence);
                AppSendGpsRmc(APP_MSG_ID_UI_GPS_TIME_SYNC, &r);
            } else {
                DrvDebug(-1, "GPS Time is invalid. Time Sync is cancel.\n");
                DrvDebug(-1, "GPS Time Sync NMEA:%s\n", sentence);
            }
        }
        const GpsRmcRecord r = GetRecord();
        DrvDebug(4, "receive ok. LAT:%3.5f, LON:%3.5f, SPD:%d %d %d %d\n", double(r.latitude), double(r.longitude),
                 r.speedKmhWhole, status_.load(), noData_.load(), connectCount_.load());
        return;
    }
    if (connectCount_.load() < 3) {
        ++connectCount_;
    } else if (status_.load() != 1) {
        stateChangeTime_ = Clock_GetSystemTime();
        status_ = 1;
        Event(kRule, "[EVENT] GPS Connect.\t \n");
        AppSendUiMsg(APP_MSG_ID_UI_GPS_CONNECT);
    }
    const GpsRmcRecord r = GetRecord();
    DrvDebug(4, "connect. LAT:%3.5f, LON:%3.5f, SPD:%d %d %d %d\n", double(r.latitude), double(r.longitude),
             r.speedKmhWhole, status_.load(), noData_.load(), connectCount_.load());
}

// Takes one reading through the sensor's states: 0 absent, 1 warming up, 2 measuring. It works on
// a copy and holds the lock only to read and write it, so logging and posting run unlocked.
// Readings in states 0 and 1 are stored as 0, including the one that ends the warm-up; the next is
// the first one kept.
void CGps::Co2Step(int32_t ppm)
{
    Co2Info c;
    {
        std::lock_guard<std::mutex> lock(recordLock_);
        c = co2_;
    }
    int post = 0;
    int param = 0;
    switch (c.state) {
        case 0:
            c.ppm = 0;
            co2ReadyUs_ = clock_->NowUs();
            c.state = 1;
            post = APP_MSG_ID_UI_CO2_SENSOR_READY;
            break;
        case 1: {
            c.ppm = 0;
            co2NowUs_ = clock_->NowUs();
            // A clock that went back counts as no time passed, since the unsigned difference would
            // otherwise be huge. An elapsed 61500000 us is stored as 61 s and 500000 us.
            const uint64_t elapsed = co2NowUs_ >= co2ReadyUs_ ? co2NowUs_ - co2ReadyUs_ : 0;
            co2ElapsedSec_ = int64_t(elapsed / 1000000u);
            co2ElapsedUsec_ = int64_t(elapsed % 1000000u);
            if (co2ElapsedSec_ >= kGpsCo2WarmUpSeconds) {
                c.state = 2;
                post = APP_MSG_ID_UI_CO2_SENSOR_CONNECT;
            }
            break;
        }
        default: {
            c.ppm = ppm;
            c.level = NmeaCo2Level(ppm);
            if (ppm > c.maxPpm) c.maxPpm = ppm;
            if (ppm > 0 && (c.minPpm == 0 || ppm < c.minPpm)) c.minPpm = ppm;
            const int reported = co2Reported_.load();
            // Only a change of level is posted, with 0 for a rise and 1 for a fall. Starting from
            // 0, the levels 1, 1, 2, 1 post 0, nothing, 0 and 1.
            if (c.level != reported) {
                param = c.level > reported ? 0 : 1;
                co2Reported_ = c.level;
                post = APP_MSG_ID_UI_CO2_SENSOR_UPDATE;
            }
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(recordLock_);
        co2_ = c;
        co2State_ = c.state;
    }
    if (post == APP_MSG_ID_UI_CO2_SENSOR_READY) {
        Event(kRule, "[EVENT] CO2 sensor Ready.\n");
        AppSendUiMsg(post);
    } else if (post == APP_MSG_ID_UI_CO2_SENSOR_CONNECT) {
        Event(kRule, "[EVENT] CO2 sensor Conn.\n");
        AppSendUiMsg(post);
    } else if (post == APP_MSG_ID_UI_CO2_SENSOR_UPDATE) {
        AppSendUiMsgParam(post, param);
    }
    DrvDebug(4, "CO2 sensor Conn. PPM: %d, %d, %d\n", c.ppm, c.state, noData_.load());
}
