// The GPS driver: its status, fix, time-sync and CO2 steps fed text by text,
// the power switch and the readings, the replay of a file on the card on a
// fake clock, and the reader thread against the simulated receiver of
// `bbsim gps`, whose capture shows the configuration frames the driver wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app_ids.h"
#include "driver_fake_clock.h"
#include "gps.h"
#include "gps_peer.h"
#include "log_capture.h"
#include "packed_field.h"
#include "sandbox.h"
#include "serial_capture.h"
#include "sim_clock.h"
#include "system_msg.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47224722;

using bbtest::V;

// Keeps the CR LF, so the text looks like a line as it comes from the port.
std::string Nmea(const std::string& body)
{
    return bbsim::NmeaSentence(body);
}

// `fix` lands in the third field: 1 is no fix, 2 a 2D fix and 3 a 3D fix.
std::string Gsa(int fix)
{
    return Nmea("GPGSA,A," + std::to_string(fix) + ",04,05,09,12,,,,,,,,,1.8,1.0,1.5");
}

// `status` is A for a valid fix and V for none; the date is day, month and two-digit year. The
// tests below rely on the fixed values: 08:18:36, 10 knots (18 km/h once truncated) and a southern
// latitude.
std::string Rmc(char status, const std::string& date = "311224")
{
    return Nmea(std::string("GPRMC,081836.00,") + status + ",4807.038,S,01131.000,E,10.0,84.4," + date + ",,,A");
}

std::string Tps(long ppm)
{
    return "$TPS," + std::to_string(ppm) + "\r\n";
}

using FakeClock = bbtest::DriverFakeClock;

// A queue message with its payload copied out, so it stays usable after the message's own memory
// has been freed.
struct Posted {
    int id;
    int param1;
    std::string data;
};

class GpsDriver : public ::testing::Test {
protected:
    // The queue is set up and emptied before the driver exists, so messages left from an earlier
    // run are not taken for its own. The sentence parser keeps state outside the driver and needs
    // its own reset.
    void SetUp() override
    {
        SystemMessageInit(kMsgKey, "gps-test");
        SystemMessageClear(0);
        NmeaParserReset();
        gps_ = std::make_unique<CGps>(DRIVER_ID_GPS, "GPS Driver", &clock_);
    }
    void TearDown() override
    {
        // The driver goes first: a thread of its own could otherwise still post after the queue
        // has been cleared.
        gps_.reset();
        SystemMessageClear(0);
    }

    // Empties the queue of UI messages, in the order they were posted. The receiver owns the
    // payload, `param2` bytes long, and has to free it after copying. As messages are removed, a
    // second call returns only what has been posted since.
    std::vector<Posted> Take()
    {
        std::vector<Posted> out;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
            Posted p{m.id, m.param1, {}};
            if (m.data && m.param2 > 0) p.data.assign(static_cast<const char*>(m.data), size_t(m.param2));
            bbMemFree(m.data);
            out.push_back(p);
        }
        return out;
    }
    static std::vector<int> Ids(const std::vector<Posted>& posted)
    {
        std::vector<int> ids;
        for (const Posted& p : posted) ids.push_back(p.id);
        return ids;
    }
    // Waits until `id` has been posted (collecting everything posted meanwhile).
    bool WaitPosted(int id, std::vector<Posted>* seen, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // Take() removes what it reads, so the messages are gathered in `seen` across the polls.
        // `seen` is searched from its start and not cleared here: a caller waiting for the same id
        // again must clear it first, or the old message ends the wait at once.
        return bbtest::WaitFor(
            [&] {
                for (const Posted& p : Take()) seen->push_back(p);
                for (const Posted& p : *seen)
                    if (p.id == id) return true;
                return false;
            },
            timeout);
    }
    // A first argument of 1 says that the poll brought data. NoData() passes 0, which is how the
    // driver is told of silence; it counts such polls toward a disconnect.
    int Feed(const std::string& text) { return gps_->ParseData(1, text.data(), int(text.size())); }
    void NoData() { gps_->ParseData(0, nullptr, 0); }

    bbtest::Sandbox sb_;
    // Declared ahead of the driver, which is given its address. Members are destroyed in reverse
    // order, so the clock outlives it.
    FakeClock clock_;
    std::unique_ptr<CGps> gps_;
};

// One text (or a poll without data: "") and what follows it.
struct Step {
    std::string text;
    // Exactly the ids this step posts, in order: 240 connect, 241 disconnect, 243 receive OK, 244
    // time sync, 247 CO2 sensor ready.
    std::vector<int> posted;
    // The status after the step: 0 disconnected, 1 connected, 2 receiving.
    int status;
};

// Walks the status machine. Receiving needs a GSA fix and a valid RMC; the time sync also needs a
// 3D fix and a date, and is posted once. Leaving a state takes four texts or polls in a row: after
// a fix is lost, three Gsa(1) keep status 2 and the fourth gives 240 and status 1. When the fix
// returns, 243 is posted again but 244 is not, because the sync outlasts the loss.
TEST_F(GpsDriver, StatusFixAndTimeSyncSteps)
{
    const std::string none;  // a poll without data
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"connect on the fourth text without a fix, once",
         {{Gsa(1), {}, 0}, {Gsa(1), {}, 0}, {Rmc('V'), {}, 0}, {Gsa(1), {240}, 1}, {Gsa(1), {}, 1}}},
        {"an RMC fix before any GSA fix is refused",
         {{Rmc('A'), {}, 0}, {Gsa(3), {}, 0}, {Rmc('A'), {243, 244}, 2}, {Rmc('A'), {}, 2}}},
        {"a 2D fix receives but does not sync; a 3D fix does",
         {{Gsa(2), {}, 0}, {Rmc('A'), {243}, 2}, {Rmc('A'), {}, 2}, {Gsa(3), {244}, 2}}},
        {"a zero or empty date cancels the sync until a date comes",
         {{Gsa(3), {}, 0}, {Rmc('A', "000000"), {243}, 2}, {Rmc('A', ""), {}, 2}, {Rmc('A'), {244}, 2}}},
        {"a fix lost for four texts falls back to connected",
         {{Gsa(3), {}, 0},
          {Rmc('A'), {243, 244}, 2},
          {Gsa(1), {}, 2},
          {Gsa(1), {}, 2},
          {Gsa(1), {}, 2},
          {Gsa(1), {240}, 1},
          {Gsa(3), {}, 1},
          {Rmc('A'), {243}, 2}}},
        {"four polls without data disconnect; the sync survives",
         {{Gsa(3), {}, 0},
          {Rmc('A'), {243, 244}, 2},
          {none, {}, 2},
          {none, {}, 2},
          {none, {}, 2},
          {none, {241}, 0},
          {none, {}, 0},
          {Gsa(3), {}, 0},
          {Rmc('A'), {243}, 2}}},
        {"after a CO2 line, GPS sentences still take the status step",
         {{Tps(450), {247}, 0}, {Gsa(1), {}, 0}, {Gsa(1), {}, 0}, {Gsa(1), {}, 0}, {Gsa(1), {240}, 1}}},
        {"other lines change nothing",
         {{Nmea("GPGSV,1,1,01"), {}, 0}, {"$EXBAT,1\r\n", {}, 0}, {"$GPRMC,bad*00\r\n", {}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NmeaParserReset();
        // A new driver for each case, since the counters and the sync flag would carry over. The
        // Take() after it throws away anything still queued.
        gps_ = std::make_unique<CGps>(DRIVER_ID_GPS, "GPS Driver", &clock_);
        Take();
        int index = 0;
        for (const Step& s : c.steps) {
            // An empty text stands for a poll without data, so a step cannot express a poll that
            // delivered an empty text.
            if (s.text.empty())
                NoData();
            else
                Feed(s.text);
            // The queue is emptied at each step, so a message posted too early, too late or twice
            // fails at the step where it happened.
            EXPECT_EQ(Ids(Take()), s.posted) << "step " << index;
            EXPECT_EQ(gps_->GetStatus(), s.status) << "step " << index;
            ++index;
        }
    }
}

TEST_F(GpsDriver, TimeSyncCarriesTheRecordAndTheLossClearsIt)
{
    bbtest::LogCapture log;
    EXPECT_EQ(Feed("junk " + Gsa(3) + " more"), 0);
    // The broken GSA tag in front must not hide the RMC sentence behind it. The result is 1 for
    // the accepted RMC, while the GSA text before gave 0.
    EXPECT_EQ(Feed("$GPGSA noise " + Rmc('A')), 1) << "the RMC sentence of a text counts";
    const std::vector<Posted> posted = Take();
    ASSERT_EQ(Ids(posted), (std::vector<int>{APP_MSG_ID_UI_GPS_RECEIVE_OK, APP_MSG_ID_UI_GPS_TIME_SYNC}));
    ASSERT_EQ(posted[1].data.size(), size_t(GPS_RMC_RECORD_SIZE));
    GpsRmcRecord r;
    // The payload is the raw record. It is copied into a struct because the string's buffer
    // promises no alignment for one.
    std::memcpy(&r, posted[1].data.data(), sizeof r);
    EXPECT_EQ(V(r.hour), 8);
    EXPECT_EQ(V(r.minute), 18);
    EXPECT_EQ(V(r.second), 36);
    EXPECT_EQ(V(r.day), 31);
    EXPECT_EQ(V(r.month), 12);
    EXPECT_EQ(V(r.year), 24);
    EXPECT_EQ(V(r.latitudeDigits), 4807038);
    EXPECT_EQ(V(r.east), 1);
    EXPECT_EQ(V(r.speedKmhWhole), 18);
    const GpsRmcRecord current = gps_->GetRecord();
    // Compares all the bytes, which also covers the fields not looked at one by one above.
    EXPECT_EQ(std::memcmp(&current, &r, sizeof r), 0);
    EXPECT_EQ(gps_->IsConnected(), 1);
    // One accepted RMC adds one speed reading, so the sum and the maximum are both 18.
    EXPECT_EQ(gps_->GetSpeedSum(), 18u);
    EXPECT_EQ(gps_->GetMaxSpeed(), 18u);
    const std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("\033[1m\033[31m[EVENT] GPS Receive OK.  \033[0m\n"));
    EXPECT_THAT(text, HasSubstr("\033[1m\033[31m-------------------------\033[0m\n"));
    EXPECT_THAT(text, HasSubstr("GPS Time Sync. NMEA:$GPRMC,081836.00,A,"));

    // The fourth silent poll disconnects and wipes the record and both fix values. The sync flag
    // stays set until RetryTimeSync() clears it, which lets the next fix set the time again.
    for (int i = 0; i < 4; ++i) NoData();
    EXPECT_EQ(Ids(Take()), std::vector<int>{APP_MSG_ID_UI_GPS_DISCONNECT});
    EXPECT_THAT(log.Take(), HasSubstr("[EVENT] GPS Disconnect. 0 3"));
    const GpsRmcRecord cleared = gps_->GetRecord();
    const GpsRmcRecord zero{};
    EXPECT_EQ(std::memcmp(&cleared, &zero, sizeof zero), 0);
    EXPECT_EQ(gps_->IsConnected(), 0);
    EXPECT_EQ(gps_->GetGsaFix(), 0);
    EXPECT_EQ(gps_->Get3DFix(), 0);
    EXPECT_EQ(gps_->GetTimeSynced(), 1);
    EXPECT_EQ(gps_->RetryTimeSync(), 0);
    EXPECT_EQ(gps_->GetTimeSynced(), 0);
}

TEST_F(GpsDriver, Co2WarmsUpOnTheMonotonicClockAndReportsLevelChanges)
{
    Co2Info info;
    // Filled with a pattern so that zeros afterwards must have been written by GetCo2Info(), which
    // clears the output even when it returns 0.
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(gps_->GetCo2Info(&info), 0);
    const Co2Info zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << "20 zero bytes before the sensor is seen";

    // Each step builds on the one before. The warm-up ends at 180 s: 179 is not enough and one
    // more second posts 248. The reading that ends it is not stored, so ppm is still 0, and the
    // next one gives 1500. An update is posted only when the level changes, with parameter 0 for a
    // rise and 1 for a fall: 1500 to 800 drops from level 1 to 0, while 99999 to 4500 stays at 4
    // and posts nothing.
    struct Co2Step {
        int advanceSeconds;
        std::string text;
        std::vector<std::pair<int, int>> posted;  // id, parameter
        Co2Info info;                             // ppm, state, level, highest, lowest
    } steps[] = {
        {0, Tps(450), {{247, 0}}, {0, 1, 0, 0, 0}},        {179, Tps(1500), {}, {0, 1, 0, 0, 0}},
        {1, Tps(1500), {{248, 0}}, {0, 2, 0, 0, 0}},       {0, Tps(1500), {{250, 0}}, {1500, 2, 1, 1500, 1500}},
        {0, Tps(800), {{250, 1}}, {800, 2, 0, 1500, 800}}, {0, Tps(150000), {{250, 0}}, {99999, 2, 4, 99999, 800}},
        {0, Tps(4500), {}, {4500, 2, 4, 99999, 800}},      {0, "$TPS1500\r\n", {}, {4500, 2, 4, 99999, 800}},
    };
    int index = 0;
    for (const Co2Step& s : steps) {
        // The time moves before the text is fed, so the driver sees each line at the later time.
        clock_.Advance(s.advanceSeconds);
        EXPECT_EQ(Feed(s.text), 0);
        std::vector<std::pair<int, int>> posted;
        for (const Posted& p : Take()) posted.emplace_back(p.id, p.param1);
        EXPECT_EQ(posted, s.posted) << "step " << index;
        EXPECT_EQ(gps_->GetCo2Info(&info), s.info.state) << "step " << index;
        EXPECT_EQ(std::memcmp(&info, &s.info, sizeof info), 0)
            << "step " << index << ": " << info.ppm << " " << info.state << " " << info.level << " " << info.maxPpm
            << " " << info.minPpm;
        ++index;
    }
    EXPECT_EQ(gps_->GetTpsSeen(), 0) << "the last line was no CO2 line";
    // Silence ends the CO2 state by the same count of four. GPS had never connected here, so only
    // the sensor's message appears; the highest and lowest readings are cleared too.
    for (int i = 0; i < 4; ++i) NoData();
    EXPECT_EQ(Ids(Take()), std::vector<int>{APP_MSG_ID_UI_CO2_SENSOR_DISCONNECT});
    EXPECT_EQ(gps_->GetCo2Status(), 0);
    EXPECT_EQ(gps_->GetCo2Info(&info), 0);
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

TEST_F(GpsDriver, PowerSwitchAlwaysOnAndSpeedSum)
{
    bbtest::LogCapture log;
    const std::string on = "<<<<< GPS POWER(Disable) ON >>>>>\n";
    const std::string off = "<<<<< GPS POWER(Disable) OFF >>>>>\n";
    // The cases run on one driver in sequence, and each starts from the power state the last one
    // left. The second case, for example, is "on while on" because the first switched it on.
    struct Case {
        const char* name;
        int alwaysOn;  // -1: unchanged
        int request;
        const std::string& line;
        int power, agpsPending;
        // Two readings of 3600 make 7200. The distance is the sum divided by 3600, here 2: km/h
        // readings taken once a second add up to kilometres that way.
        uint32_t speedSumAfter;
    } cases[] = {
        {"off to on arms the configuration", -1, 1, on, 1, 1, 7200},
        {"on while on does not arm it again", -1, 1, on, 1, 0, 7200},
        {"off clears the speed sum", -1, 0, off, 0, 0, 0},
        {"off while off", -1, 0, off, 0, 0, 0},
        {"always on: off counts as on", 1, 0, on, 1, 1, 7200},
        {"always on cleared: off is off", 0, 0, off, 0, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.alwaysOn >= 0) {
            EXPECT_EQ(gps_->SetAlwaysPowerOn(c.alwaysOn), c.alwaysOn);
        }
        // -1 is no open descriptor, so the writes fail, but the pending flag is cleared even so.
        // It has to be down before SetPower(), or a flag left from the last case would look like a
        // new request.
        if (gps_->GetAgpsPending()) gps_->SendAgpsCommands(-1);  // clears it
        gps_->ClearSpeed();
        gps_->AddSpeed(3600);
        gps_->AddSpeed(3600);
        // Drops the lines logged so far, so the power line checked below comes from this
        // SetPower().
        log.Take();
        gps_->SetPower(c.request, 2, 0);
        EXPECT_THAT(log.Take(), HasSubstr("[GPS Driver] " + c.line)) << c.name;
        EXPECT_EQ(gps_->GetPower(), c.power) << c.name;
        EXPECT_EQ(gps_->GetAgpsPending(), c.agpsPending) << c.name;
        EXPECT_EQ(gps_->GetSpeedSum(), c.speedSumAfter) << c.name;
        EXPECT_EQ(gps_->GetDistance(), int(c.speedSumAfter / 3600)) << c.name;
        EXPECT_EQ(gps_->GetMaxSpeed(), c.speedSumAfter ? 3600u : 0u) << c.name;
    }
    gps_->SetAlwaysPowerOn(0);
    // Going from off to on raises the pending flag once more, which gives the failing writes
    // something to clear.
    gps_->SetPower(1, 1, 0);
    gps_->SendAgpsCommands(-1);
    const std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("GPS Always Power ON(0)"));
    EXPECT_THAT(text, HasSubstr("AGPS CMD1 1st CMD send FAIL:-1"));
    EXPECT_THAT(text, HasSubstr("AGPS CMD2 2nd CMD send FAIL:-1"));
    EXPECT_EQ(gps_->GetAgpsPending(), 0) << "cleared whatever the writes gave";
}

// Follows one driver from no connection through a lost fix to a new one. The position calls return
// the status, and that decides what they fill in: at 0 everything is zero, at 1 the last position
// is given with speed 0, at 2 both are current.
TEST_F(GpsDriver, ReadingsFollowTheStatus)
{
    // Non-zero starting values show that the call clears the outputs when there is no connection.
    float lat = 1, lon = 1, speed = 1;
    uint8_t north = 7, east = 7;
    EXPECT_EQ(gps_->GetPositionInfo(&lat, &lon, &speed, &north, &east), 0);
    EXPECT_EQ(lat + lon + speed, 0.0f);
    EXPECT_EQ(north + east, 0);

    // Connected with an older fix: the position, no speed.
    Feed(Gsa(3));
    Feed(Rmc('A'));
    // Four texts without a fix bring the status down to 1 and clear the RMC valid flag, but the
    // record keeps its position.
    for (int i = 0; i < 4; ++i) Feed(Gsa(1));
    ASSERT_EQ(gps_->GetStatus(), 1);
    Feed(Gsa(3));
    EXPECT_EQ(gps_->GetStatus(), 1) << "GSA alone: RMC valid was cleared";
    EXPECT_EQ(gps_->GetPosition(&lat, &lon, &speed), 1);
    EXPECT_FLOAT_EQ(lat, 4807.038f);
    // Still the degrees-and-minutes form of 01131.000. GetPositionDegrees() below gives the
    // converted 11.516667.
    EXPECT_FLOAT_EQ(lon, 1131.0f);
    EXPECT_EQ(speed, 0.0f);
    Feed(Rmc('A'));
    EXPECT_EQ(gps_->GetPositionInfo(&lat, &lon, &speed, &north, &east), 2);
    EXPECT_EQ(speed, 18.0f);
    EXPECT_EQ(north, 0);
    EXPECT_EQ(east, 1);
    EXPECT_EQ(gps_->GetLatitudeDir(), 0);
    EXPECT_EQ(gps_->GetLongitudeDir(), 1);
    gps_->GetPositionDegrees(&lat, &lon);
    EXPECT_NEAR(lat, 48.1173, 1e-4);
    EXPECT_NEAR(lon, 11.516667, 1e-5);
    int32_t ilat = 0, ilon = 0, ispeed = 0;
    EXPECT_EQ(gps_->GetPositionInt(&ilat, &ilon, &ispeed), 2);
    EXPECT_EQ(ilat, 4807038);
    EXPECT_EQ(ilon, 1131000);
    EXPECT_EQ(ispeed, 18);
    EXPECT_FLOAT_EQ(gps_->GetCourse(), 84.4f);
    EXPECT_EQ(gps_->GetSpeed(), 18);

    bbtest::LogCapture log;
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    // Marks two members that the conversion does not set, to show it fills only the date and time.
    // A caller who needs the weekday must work it out afterwards.
    tm.tm_wday = 5;
    tm.tm_isdst = 1;
    gps_->GetGPSTime(&tm);
    // tm counts years from 1900 and months from 0: the record's 24 becomes 124 and its 12 becomes
    // 11.
    EXPECT_EQ(tm.tm_year, 124);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 31);
    EXPECT_EQ(tm.tm_hour, 8);
    EXPECT_EQ(tm.tm_min, 18);
    EXPECT_EQ(tm.tm_sec, 36);
    EXPECT_EQ(tm.tm_wday, 5) << "the other members are left as they were";
    EXPECT_EQ(tm.tm_isdst, 1);
    // Minute and second stay zero from the initialiser, hence the 03:00:00 in the log line below.
    GpsRmcRecord other{};
    other.year = 25;
    other.month = 1;
    other.day = 2;
    other.hour = 3;
    gps_->ConvertRMCTime2TM(&other, &tm);
    EXPECT_EQ(tm.tm_year, 125);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_hour, 3);
    const std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("GetGPSTime - 2024/12/31-08:18:36\n"));
    EXPECT_THAT(text, HasSubstr("ConvertRMCTime2TM - 2025/01/02-03:00:00\n"));

    EXPECT_GE(gps_->GetFixTime(), gps_->GetStateChangeTime());
    EXPECT_GE(gps_->GetFixDelay(), 0);
    int32_t a = 1, b = 1, c = 1;
    EXPECT_EQ(gps_->GetSignalInfo(&a, &b, &c), 0);
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(gps_->GetAuxStatus(), 0);
}

// Text goes to the CO2 log for "$TPS" lines and otherwise to the GPS log, if that log is enabled
// and present. The exclusions go by exact prefix: "$EXBAT," is kept out, while "$EXBAT" without
// its comma is routed as GPS text. A CO2 setting of 2 does not switch that log on, and a lone "$"
// goes nowhere.
TEST_F(GpsDriver, LogRoutingOfReceivedText)
{
    struct Case {
        const char* text;
        int gpsEnable, co2Enable;
        bool haveLog;
        int route;
    } cases[] = {
        {"$GPRMC,1*00", 1, 1, true, GPS_LOG_ROUTE_GPS},
        {"$TPS,450", 1, 1, true, GPS_LOG_ROUTE_CO2},
        {"$EXBAT,1", 1, 1, true, 0},
        {"$NCSIG1", 1, 1, true, 0},
        {"$EXBAT", 1, 1, true, GPS_LOG_ROUTE_GPS},
        {"$GPRMC,1*00", 0, 1, true, 0},
        {"$TPS,450", 1, 2, true, 0},
        {"$GPRMC,1*00", 1, 1, false, 0},
        {"$", 1, 1, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GpsLogRoute(c.text, int(std::strlen(c.text)), c.gpsEnable, c.haveLog, c.co2Enable, c.haveLog),
                  c.route)
            << c.text;
    }
}

TEST_F(GpsDriver, CommonOperationsWhileDormant)
{
    bbtest::LogCapture log;
    // The fixture's driver is removed first, then one is built without a clock argument while the
    // log is being captured, so the line the constructor writes can be checked.
    gps_.reset();
    gps_ = std::make_unique<CGps>(DRIVER_ID_GPS, "GPS Driver");
    EXPECT_EQ(gps_->Create(), 0);
    EXPECT_EQ(gps_->IsRunning(), 0);
    EXPECT_EQ(gps_->Enable(), 0);
    EXPECT_EQ(gps_->Disable(), 0);
    EXPECT_EQ(gps_->IsEnabled(), 0);
    // The start reports 1 although no replay is running afterwards, so the result alone does not
    // tell whether one is.
    EXPECT_EQ(gps_->StartSimulation(), 1);
    EXPECT_EQ(gps_->IsReplaying(), 0);
    EXPECT_EQ(gps_->StopSimulation(), 0);
    EXPECT_EQ(gps_->PollInterval(), kGpsDefaultIntervalMs);
    EXPECT_EQ(gps_->PowerControl(1, 0), 0);
    // Destroyed before the log is read, so that whatever the destructor logs is included in the
    // check for a thread start.
    gps_.reset();
    const std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("[GPS Driver] GPS Driver, ID:3, Dbg:0\n"));
    EXPECT_THAT(text, HasSubstr("[GPS Driver] thread enable error - already destroy\n"));
    EXPECT_THAT(text, HasSubstr("[GPS Driver] thread disable error - already destroy\n"));
    EXPECT_THAT(text, HasSubstr("[GPS Driver] PowerControl. init: 1, power: 0\n"));
    EXPECT_THAT(text, Not(HasSubstr("start Thread")));
}

TEST_F(GpsDriver, ReplayFromTheCard)
{
    bbtest::LogCapture log;
    sb_.write("/mnt/mmc/CONFIG/gps.log", Gsa(3) + "x\n" + "\n" + Rmc('A') + Tps(500));
    // One pass pauses three times, so seven pauses cover two full passes and the first line of a
    // third. That is enough to see the file start over.
    clock_.pauseLimit = 7;
    gps_->SetPower(1, 2, 0);
    ASSERT_EQ(gps_->StartReplay(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return clock_.Pauses().size() >= 7; }));
    // GSA 10 ms, the two short lines skipped without a wait, RMC 1000 ms,
    // TPS 10 ms; then from the start again.
    EXPECT_EQ(clock_.Pauses(), (std::vector<int>{10, 1000, 10, 10, 1000, 10, 10}));
    EXPECT_EQ(gps_->IsEnabled(), 0) << "a running reader drops what the port delivers";
    EXPECT_EQ(gps_->GetStatus(), 2);
    EXPECT_EQ(gps_->GetCo2Status(), 1);
    // The replay runs on its own thread. It is stopped before the log and the queue are read, so
    // neither can change during the checks.
    gps_->Destroy();
    EXPECT_EQ(gps_->IsReplaying(), 0);
    const std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("Simulation File(/mnt/mmc/CONFIG/gps.log) Open. Simulation Start.\n"));
    EXPECT_THAT(text, HasSubstr("Simulation File(/mnt/mmc/CONFIG/gps.log) Re-Open. Simulation Start.\n"));
    // Two passes and more, yet each message came once: repeated lines find the status, the sync
    // and the sensor already where they would put them.
    EXPECT_EQ(Ids(Take()), (std::vector<int>{APP_MSG_ID_UI_GPS_RECEIVE_OK, APP_MSG_ID_UI_GPS_TIME_SYNC,
                                             APP_MSG_ID_UI_CO2_SENSOR_READY}));

    // A file of nothing usable is not read round and round without a pause.
    FakeClock idle;
    gps_ = std::make_unique<CGps>(DRIVER_ID_GPS, "GPS Driver", &idle);
    // Both lines are too short to use and are skipped without a wait. A pass that used nothing
    // pauses 1000 ms instead, once per pass, so the two pauses expected below are two passes.
    sb_.write("/mnt/mmc/CONFIG/gps.log", "x\n\n");
    idle.pauseLimit = 2;
    gps_->SetPower(1, 2, 0);
    ASSERT_EQ(gps_->StartReplay(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return idle.Pauses().size() >= 2; }));
    EXPECT_EQ(idle.Pauses(), (std::vector<int>{1000, 1000}));
    gps_->Destroy();

    // No file: logged, and the replay ends by itself.
    std::remove(sb_.path("/mnt/mmc/CONFIG/gps.log").c_str());
    // The start still succeeds, because the file is opened later on the replay thread. The failure
    // shows only in the log and in IsReplaying() falling back to 0.
    ASSERT_EQ(gps_->StartReplay(), 1);
    EXPECT_TRUE(bbtest::WaitFor([&] { return gps_->IsReplaying() == 0; }));
    EXPECT_THAT(log.Take(),
                HasSubstr("Simulation File(/mnt/mmc/CONFIG/gps.log) Open Error:2(No such file or directory)"));
    gps_->Destroy();
}

// The UBX frames of a capture line by line.
std::vector<std::vector<uint8_t>> CapturedFrames(const std::string& capture)
{
    return bbtest::HexLines(capture);
}

// A UBX frame is two sync bytes, class, id, a 16-bit length with the low byte first, the payload
// and two checksum bytes, which makes payload + 8. The size is tested first, so the indexing that
// follows stays inside the vector.
bool ValidUbx(const std::vector<uint8_t>& f, uint8_t cls, uint8_t id, size_t payload)
{
    if (f.size() != payload + 8 || f[0] != 0xB5 || f[1] != 0x62 || f[2] != cls || f[3] != id) return false;
    if (size_t(f[4] | f[5] << 8) != payload) return false;
    uint8_t a = 0, b = 0;
    // The checksum runs from the class byte to the end of the payload, leaving out the sync bytes
    // and itself. Both sums wrap at eight bits; `b` adds up the running values of `a`, so swapped
    // bytes are noticed as well.
    for (size_t i = 2; i < f.size() - 2; ++i) {
        a = uint8_t(a + f[i]);
        b = uint8_t(b + a);
    }
    return f[f.size() - 2] == a && f[f.size() - 1] == b;
}

// Reads a little-endian number at payload offset `at`, the 6 skipping the frame header. Offset 18
// with two bytes reads f[24] and f[25]: 0x4B and 0x07 give 0x074B = 1867. There is no bounds
// check, so ValidUbx() has to pass first.
uint32_t Le(const std::vector<uint8_t>& f, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(f[6 + at + size_t(i)]) << (8 * i);
    return v;
}

TEST_F(GpsDriver, ReaderAgainstTheSimulatedReceiver)
{
    bbtest::LogCapture log;
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"gps", "pos", "4807.038,S", "01131.000,E", "10.0"}, &out), 0) << out;
    ASSERT_EQ(sb_.run("bbsim", {"gps", "fix", "3d"}, &out), 0) << out;
    ASSERT_EQ(sb_.run("bbsim", {"gps", "start"}, &out), 0) << out;
    // Power is on before the reader starts, so the pending configuration is there for it to send.
    // Enable() is needed too, since a reader that is not enabled discards what it reads.
    gps_->SetPower(1, 2, 0);
    ASSERT_EQ(gps_->StartReader(), 1);
    ASSERT_EQ(gps_->Enable(), 1);

    // A 3D fix: receive OK, then the time sync with the receiver's time.
    std::vector<Posted> seen;
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_GPS_TIME_SYNC, &seen)) << log.Text();
    struct timespec now;
    Clock_GetPhysicalTime(&now);
    // The whole list is compared, so a connect message or a second sync in between would fail.
    ASSERT_EQ(Ids(seen), (std::vector<int>{APP_MSG_ID_UI_GPS_RECEIVE_OK, APP_MSG_ID_UI_GPS_TIME_SYNC}));
    ASSERT_EQ(seen[1].data.size(), size_t(GPS_RMC_RECORD_SIZE));
    GpsRmcRecord r;
    std::memcpy(&r, seen[1].data.data(), sizeof r);
    struct tm t {};
    // The record's two-digit year counts from 2000 and tm's from 1900, hence the 100. timegm()
    // reads the fields as UTC; mktime() would shift them by the local time zone.
    t.tm_year = r.year + 100;
    t.tm_mon = r.month - 1;
    t.tm_mday = r.day;
    t.tm_hour = r.hour;
    t.tm_min = r.minute;
    t.tm_sec = r.second;
    EXPECT_LE(std::llabs(static_cast<long long>(timegm(&t) - now.tv_sec)), 3) << "UTC of the physical time";
    EXPECT_EQ(V(r.latitudeDigits), 4807038);
    EXPECT_EQ(V(r.north), 0);
    EXPECT_EQ(V(r.speedKmhWhole), 18);

    // After the power-on, each configuration frame twice.
    ASSERT_TRUE(bbtest::WaitFor([&] { return CapturedFrames(sb_.read("/sim/serial/ttyS4.rx")).size() >= 4; }));
    std::vector<std::vector<uint8_t>> frames = CapturedFrames(sb_.read("/sim/serial/ttyS4.rx"));
    ASSERT_EQ(frames.size(), 4u);
    // Frames 0 and 1 are the first command and its repeat, 2 and 3 the second, so the order of
    // sending is checked along with the content.
    for (int i = 0; i < 2; ++i) {
        const auto& navx5 = frames[size_t(i)];
        ASSERT_TRUE(ValidUbx(navx5, 0x06, 0x23, 40)) << i;
        EXPECT_EQ(Le(navx5, 0, 2), 2u);
        EXPECT_EQ(Le(navx5, 2, 2), 0x664Cu);
        EXPECT_EQ(Le(navx5, 4, 4), 0xC0u);
        EXPECT_EQ(Le(navx5, 10, 1), 3u);
        EXPECT_EQ(Le(navx5, 11, 1), 32u);
        EXPECT_EQ(Le(navx5, 12, 1), 6u);
        EXPECT_EQ(Le(navx5, 18, 2), 1867u);
        EXPECT_EQ(Le(navx5, 27, 1), 1u);
        EXPECT_EQ(Le(navx5, 30, 2), 100u);
        const auto& cfg = frames[size_t(2 + i)];
        ASSERT_TRUE(ValidUbx(cfg, 0x06, 0x09, 13)) << i;
        EXPECT_EQ(Le(cfg, 0, 4), 0u);
        EXPECT_EQ(Le(cfg, 4, 4), 0xFFFFu);
        EXPECT_EQ(Le(cfg, 8, 4), 0u);
        EXPECT_EQ(Le(cfg, 12, 1), 3u);
    }
    // 21 is the length of the whole second frame: 13 bytes of payload and 8 around it.
    EXPECT_THAT(log.Text(), HasSubstr("AGPS CMD2 2nd CMD send OK:21"));

    // Silence: the fourth poll without data disconnects.
    ASSERT_EQ(sb_.run("bbsim", {"gps", "quiet", "on"}, &out), 0);
    // Cleared before each wait, as an id already in the list would end the wait at once.
    seen.clear();
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_GPS_DISCONNECT, &seen)) << log.Text();
    EXPECT_EQ(gps_->GetStatus(), 0);
    EXPECT_EQ(gps_->GetNoDataCount(), 3);
    ASSERT_EQ(sb_.run("bbsim", {"gps", "quiet", "off"}, &out), 0);
    seen.clear();
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_GPS_RECEIVE_OK, &seen));
    // Coming back after silence sends no configuration: the number of frames is still the 4 from
    // the power-on.
    EXPECT_EQ(CapturedFrames(sb_.read("/sim/serial/ttyS4.rx")).size(), 4u) << "no power-on since";

    // Power off: the reader drops the fix; the next power-on configures again.
    gps_->SetPower(0, 3, 0);
    seen.clear();
    // Here the reader thread takes the receiver down after SetPower() has only switched the power,
    // so the test has to wait. Unlike silence, a power-off also clears the sync, which is why a
    // second time sync can be waited for below.
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_GPS_POWEROFF, &seen));
    EXPECT_EQ(gps_->GetTimeSynced(), 0);
    gps_->SetPower(1, 2, 0);
    seen.clear();
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_GPS_TIME_SYNC, &seen));
    ASSERT_TRUE(bbtest::WaitFor([&] { return CapturedFrames(sb_.read("/sim/serial/ttyS4.rx")).size() >= 8; }));
    frames = CapturedFrames(sb_.read("/sim/serial/ttyS4.rx"));
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_TRUE(ValidUbx(frames[4], 0x06, 0x23, 40) && ValidUbx(frames[5], 0x06, 0x23, 40));
    EXPECT_TRUE(ValidUbx(frames[6], 0x06, 0x09, 13) && ValidUbx(frames[7], 0x06, 0x09, 13));

    // The CO2 sensor on the same line: ready, connected 180 s later on the
    // test's clock, then its level.
    ASSERT_EQ(sb_.run("bbsim", {"gps", "co2", "1500"}, &out), 0);
    seen.clear();
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_CO2_SENSOR_READY, &seen));
    // Advanced only once the sensor is reported ready, because the warm-up is counted from there.
    // The clock is the test's own, so the 180 s pass at once.
    clock_.Advance(kGpsCo2WarmUpSeconds);
    seen.clear();
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_CO2_SENSOR_CONNECT, &seen));
    seen.clear();
    ASSERT_TRUE(WaitPosted(APP_MSG_ID_UI_CO2_SENSOR_UPDATE, &seen));
    EXPECT_EQ(seen.back().param1, 0) << "the level rose";
    Co2Info info;
    EXPECT_EQ(gps_->GetCo2Info(&info), 2);
    EXPECT_EQ(info.ppm, 1500);
    EXPECT_EQ(info.level, 1);

    // The driver is stopped before the simulator, so the reader is gone when its device disappears
    // and cannot log a failed open.
    gps_->Destroy();
    ASSERT_EQ(sb_.run("bbsim", {"gps", "stop"}, &out), 0) << out;
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("[GPS Driver] start Thread\n"));
    EXPECT_EQ(gps_->IsRunning(), 0);
    EXPECT_THAT(text, Not(HasSubstr("device open failed")));
}

TEST_F(GpsDriver, ReaderWithoutAReceiver)
{
    bbtest::LogCapture log;
    gps_->SetPower(1, 2, 0);
    ASSERT_EQ(gps_->StartReader(), 1);
    // Waits until the thread is known to run. Destroy() must then end a reader that never got its
    // device open, and nothing may have been posted on the way.
    ASSERT_TRUE(bbtest::WaitFor([&] { return log.Text().find("start Thread") != std::string::npos; }));
    gps_->Destroy();
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("device open failed. (/dev/ttyS4)\n"));
    EXPECT_EQ(gps_->IsRunning(), 0);
    EXPECT_TRUE(Take().empty());
}

}  // namespace
