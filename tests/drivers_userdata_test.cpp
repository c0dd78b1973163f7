// The user-data sampler: rate, interval and wait, the thread sampling only
// while enabled and handing each record to the callback, and the record's
// fields taken from the real battery, temperature, G-sensor, GPS and
// microphone drivers on the simulated board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "battery.h"
#include "bbclock.h"
#include "gps.h"
#include "gps_peer.h"
#include "gsensor.h"
#include "log_capture.h"
#include "mic.h"
#include "packed_field.h"
#include "sandbox.h"
#include "settings.h"
#include "system_msg.h"
#include "temp.h"
#include "userdata.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kMsgKey = 47234724;

using bbtest::V;

// What the callback received, from the sampler's thread.
struct Received {
    // The sampler's thread writes through Collect while the test reads, so both sides take this
    // lock. The two vectors grow together: sizes[i] is the size passed along with records[i].
    std::mutex lock;
    std::vector<UserDataRecord> records;
    std::vector<int> sizes;
    size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return records.size();
    }
};
// Global because the callback gets only a pointer and a size, with no argument for a context. It
// outlives each test, so a test that counts records has to empty it first.
Received g_received;

// Called on the sampler's thread. It copies a whole UserDataRecord whatever `size` says, so `data`
// must point to at least that many bytes; the size is kept apart for the test to check.
int Collect(const void* data, int size)
{
    UserDataRecord r;
    std::memcpy(&r, data, sizeof r);
    std::lock_guard<std::mutex> l(g_received.lock);
    g_received.records.push_back(r);
    g_received.sizes.push_back(size);
    return 0;
}

TEST(UserDataRate, TheRateGivesTheIntervalAndItsWait)
{
    bbtest::LogCapture log;
    CUserData userData(DRIVER_ID_USERDATA, "UserData Driver");
    EXPECT_THAT(log.Text(), HasSubstr("[UserData Driver] UserData Driver, ID:19, Dbg:0\n"));
    EXPECT_THAT(log.Text(), HasSubstr("[UserData Driver] thread - create ok : pid - 0, tid - "));
    EXPECT_EQ(userData.GetInterval(), 1000);
    // The interval is 1000 / rate in whole milliseconds, split into steps of 10 ms, or of 1 ms
    // when the interval is shorter than that. Rate 20 gives 50 ms as 5 steps of 10; rate 200 gives
    // 5 ms as 5 steps of 1. Rates below 1 are stored as 1.
    struct Case {
        int rate;
        int stored, interval, step, steps;
    } cases[] = {
        {0, 1, 1000, 10, 100}, {-5, 1, 1000, 10, 100},
        {1, 1, 1000, 10, 100}, {3, 3, 333, 10, 33},  // waited 330 ms
        {20, 20, 50, 10, 5},   {200, 200, 5, 1, 5},
        {1000, 1000, 1, 1, 1}, {5000, 1000, 1, 1, 1},  // capped: never a sampler without a wait
    };
    for (const Case& c : cases) {
        const UserDataInfo info{c.rate, 1};
        userData.SetInfo(&info);
        EXPECT_EQ(userData.GetRate(), c.stored) << c.rate;
        EXPECT_EQ(userData.GetInterval(), c.interval) << c.rate;
        EXPECT_EQ(userData.GetNightVision(), 1);
        // No case expects -1, so an output that UserDataWaitSteps leaves unwritten fails the
        // comparison.
        int step = -1, steps = -1;
        UserDataWaitSteps(userData.GetInterval(), &step, &steps);
        EXPECT_EQ(step, c.step) << c.rate;
        EXPECT_EQ(steps, c.steps) << c.rate;
        EXPECT_THAT(log.Text(), HasSubstr("SetInfo - rate:" + std::to_string(c.stored) + "/" +
                                          std::to_string(c.interval) + ", nightVision:1\n"));
    }
    // An interval of zero or less must give no steps at all, not a negative count; the step length
    // does not matter then and is not checked.
    for (int interval : {0, -20}) {
        int step = -1, steps = -1;
        UserDataWaitSteps(interval, &step, &steps);
        EXPECT_EQ(steps, 0) << interval;
    }
}

TEST(UserDataThread, SamplesOnlyWhileEnabledAndOnlyLogsWithoutACallback)
{
    // Set ahead of the constructor, which already logs the debug level. The [UDATA] lines checked
    // below are looked for at this level.
    setenv("BB_DEBUG_USERDATA", "3", 1);
    bbtest::LogCapture log;
    {
        std::lock_guard<std::mutex> l(g_received.lock);
        g_received.records.clear();
        g_received.sizes.clear();
    }
    const DriverRefs none;  // no driver to read: a record of zeros and its time
    auto userData = std::make_unique<CUserData>(DRIVER_ID_USERDATA, "UserData Driver", &none);
    userData->SetCallback(Collect);
    // A rate of 200 is a 5 ms interval, so ten records take a fraction of a second; at the default
    // of 1000 ms they would take about ten seconds.
    const UserDataInfo info{200, 0};
    userData->SetInfo(&info);
    // Waits until the thread's own count of waits has risen by `times`, and gives false after 30
    // s. Counting rounds instead of sleeping shows that the thread really ran, so "nothing was
    // sampled" cannot pass just because the thread was slow.
    auto goRound = [&](uint64_t times) {
        const uint64_t from = userData->Waits();
        return bbtest::WaitFor([&] { return userData->Waits() >= from + times; }, std::chrono::seconds(30));
    };

    // Disabled: the thread goes round and builds nothing.
    ASSERT_TRUE(goRound(5));
    EXPECT_EQ(g_received.Count(), 0u);
    EXPECT_THAT(log.Text(), Not(HasSubstr("[UDATA]")));

    userData->Enable();
    ASSERT_TRUE(bbtest::WaitFor([&] { return g_received.Count() >= 10; }, std::chrono::seconds(30)));
    userData->Disable();
    ASSERT_TRUE(goRound(2));  // a sample under way when disabled is through
    // Read only after those rounds: a record still on its way at Disable() would otherwise arrive
    // later and look like sampling while disabled.
    const size_t taken = g_received.Count();
    ASSERT_TRUE(goRound(5));
    EXPECT_EQ(g_received.Count(), taken);
    {
        std::lock_guard<std::mutex> l(g_received.lock);
        for (size_t i = 0; i < g_received.records.size(); ++i) {
            const UserDataRecord& r = g_received.records[i];
            EXPECT_EQ(g_received.sizes[i], USERDATA_RECORD_SIZE);
            EXPECT_EQ(V(r.length), USERDATA_RECORD_SIZE);
            EXPECT_EQ(V(r.status), 0);
            // Without a G-sensor the field stays 0. With one, a reading of 0 would give 1.0, as
            // the board test of Z shows.
            EXPECT_EQ(V(r.accelZ), 0.0f);
        }
    }
    EXPECT_THAT(log.Text(), HasSubstr("[UDATA] "));
    EXPECT_THAT(log.Text(), HasSubstr(" 0 volt, 000`C, Status=0, X:0.000, Y:0.000, Z:0.000, LAT:0.00000, "
                                      "LON:0.00000, SPD:0, MIC:0\n"));

    // Without a callback each sample is only logged.
    userData->SetCallback(nullptr);
    log.Take();
    userData->Enable();
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            const std::string t = log.Text();
            // True only with two separate lines: with none both searches give npos, with one both
            // give the same position. The second line proves that the first sample is completely
            // through, callback step included.
            return t.find("[UDATA]") != t.rfind("[UDATA]");
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(g_received.Count(), taken);

    // Destroyed before the log is read, so that the thread's last line and the destroy line are in
    // it.
    userData.reset();
    const std::string out = log.Text();
    EXPECT_THAT(out, HasSubstr("[UserData Driver] end Thread\n"));
    EXPECT_THAT(out, HasSubstr("[UserData Driver] thread - destroy\n"));
    // The environment belongs to the whole process, and the rate test expects Dbg:0.
    unsetenv("BB_DEBUG_USERDATA");
}

// The GPS driver's clock, moved by the test for the CO2 warm-up.
class StillClock : public GpsClock {
public:
    // In microseconds. Atomic, so the test can move the time while another thread reads it.
    std::atomic<uint64_t> nowUs{1000000};
    uint64_t NowUs() override { return nowUs.load(); }
};

// The driver axis z of the BMA253 on the board is the chip's Y axis
// (registers 0x04 and 0x05), in counts of 1/256 g.
void SetChipZ(const bbtest::Sandbox& sb, int counts)
{
    // Ten-bit two's complement, so counts run from -512 to 511. The low two bits go to the top of
    // the first byte, the upper eight fill the second: -51 becomes 0x3CD, written as 0x40 and
    // 0xF3.
    const unsigned u = unsigned(counts) & 0x3FFu;
    const uint8_t bytes[2] = {uint8_t((u & 3u) << 6), uint8_t(u >> 2)};
    const int bus = open(sb.path("/dev/i2c-3").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(bus, 0);
    // The lock is advisory: it keeps out only those who lock the same bus directory, and is held
    // until both bytes are written.
    flock(bus, LOCK_EX);
    const int fd = open(sb.path("/dev/i2c-3/0x18").c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, bytes, 2, 0x04), 2);
    close(fd);
    flock(bus, LOCK_UN);
    close(bus);
}

// The sampler here is never enabled; records are built by calling BuildRecord on the test's
// thread, so each one shows the drivers as the test has just set them.
class UserDataRecordOfTheBoard : public testing::Test {
protected:
    void SetUp() override
    {
        SystemMessageInit(kMsgKey, "userdata-test");
        SystemMessageClear(0);
        SettingResetForTest();
        NmeaParserReset();
        battery_ = std::make_unique<CBattery>(DRIVER_ID_BATTERY, "Battery Driver");
        battery_->SetParkMode(0);
        battery_->Enable();
        temp_ = std::make_unique<CTemp>(DRIVER_ID_TEMP, "Temp Driver", nullptr, false);
        // One poll more than kSamples: the average becomes valid only with the reading after the
        // ten start-up ones.
        for (int i = 0; i <= CTemp::kSamples; ++i) temp_->Poll();
        gsensor_ = std::make_unique<CGsensor>(DRIVER_ID_GSENSOR, "Gsensor Driver");
        gps_ = std::make_unique<CGps>(DRIVER_ID_GPS, "GPS Driver", &clock_);
        mic_ = std::make_unique<CMic>(DRIVER_ID_MIC, "Mic Driver");
        refs_.battery = battery_.get();
        refs_.temp = temp_.get();
        refs_.gsensor = gsensor_.get();
        refs_.gps = gps_.get();
        refs_.mic = mic_.get();
        userData_ = std::make_unique<CUserData>(DRIVER_ID_USERDATA, "UserData Driver", &refs_);
        // The voltage arrives some time after Enable(); a record built earlier could still show 0.
        ASSERT_TRUE(bbtest::WaitFor([&] { return battery_->GetVoltage() > 0.0f; }, std::chrono::seconds(30)));
    }
    void TearDown() override
    {
        // The sampler goes first because it was given plain pointers to the other drivers, which
        // refs_ does not own.
        userData_.reset();
        mic_.reset();
        gps_.reset();
        gsensor_.reset();
        temp_.reset();
        battery_.reset();
        SystemMessageRemove();
    }
    UserDataRecord Sample()
    {
        UserDataRecord r;
        userData_->BuildRecord(&r);
        return r;
    }
    // Hands text straight to the GPS driver's parser, with no serial port involved.
    void Feed(const std::string& text) { gps_->ParseData(1, text.c_str(), int(text.size())); }
    // The GPS fields all 0, as while the GPS status is 0.
    static void ExpectNoGps(const UserDataRecord& r)
    {
        EXPECT_EQ(r.status & USERDATA_STATUS_GPS, 0);
        EXPECT_EQ(V(r.latitudeNmea), 0.0f);
        EXPECT_EQ(V(r.longitudeNmea), 0.0f);
        EXPECT_EQ(V(r.latitudeDegrees), 0.0f);
        EXPECT_EQ(V(r.longitudeDegrees), 0.0f);
        EXPECT_EQ(V(r.north), 0);
        EXPECT_EQ(V(r.east), 0);
        EXPECT_EQ(V(r.speed), 0);
    }

    bbtest::Sandbox sb_;
    bbtest::LogCapture quiet_;
    StillClock clock_;
    DriverRefs refs_;
    std::unique_ptr<CBattery> battery_;
    std::unique_ptr<CTemp> temp_;
    std::unique_ptr<CGsensor> gsensor_;
    std::unique_ptr<CGps> gps_;
    std::unique_ptr<CMic> mic_;
    std::unique_ptr<CUserData> userData_;
};

TEST_F(UserDataRecordOfTheBoard, SupplyTemperatureTimeAndMicrophone)
{
    struct timeval before, after;
    Clock_GetSystemTimeVal(&before);
    UserDataRecord r = Sample();
    Clock_GetSystemTimeVal(&after);
    EXPECT_EQ(V(r.length), USERDATA_RECORD_SIZE);
    const double at = double(V(r.seconds)) + V(r.microseconds) / 1e6;
    // The record's time must lie between the two clock readings. A double near today's seconds
    // resolves about 0.24 microseconds, so the margin of one covers rounding.
    EXPECT_GE(at, double(before.tv_sec) + before.tv_usec / 1e6 - 1e-6);
    EXPECT_LE(at, double(after.tv_sec) + after.tv_usec / 1e6 + 1e-6);
    EXPECT_GE(V(r.microseconds), 0);
    EXPECT_LT(V(r.microseconds), 1000000);
    // The board's 12 V, as the battery driver reads it.
    EXPECT_EQ(V(r.voltage), 120);
    battery_->SetLowVoltageLimit();
    r = Sample();
    // Voltages are stored in tenths of a volt, 12.0 V as 120.
    EXPECT_EQ(V(r.lowVoltageLimit), uint16_t(std::lround(battery_->GetLowVoltageLimit() * 10)));
    EXPECT_GT(V(r.lowVoltageLimit), 0);
    EXPECT_EQ(V(r.temperature), 45);
    EXPECT_EQ(V(r.status), USERDATA_STATUS_ACC | USERDATA_STATUS_DC);
    EXPECT_EQ(V(r.micMuted), 0);
    EXPECT_EQ(V(r.co2), 0);

    // The low 8 bits of the temperature, as a signed byte.
    sb_.write(TEMP_ZONE0_PATH, "200000\n");
    // Ten polls replace every reading in the average, which is then exactly 200; as a signed byte
    // that reads -56.
    for (int i = 0; i < CTemp::kSamples; ++i) temp_->Poll();
    mic_->Mute();
    r = Sample();
    EXPECT_EQ(V(r.temperature), int8_t(200 - 256));
    EXPECT_EQ(V(r.micMuted), 1);

    // The ignition off: bit 0 goes.
    ASSERT_EQ(sb_.run("bbsim", {"acc", "off"}), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return battery_->GetAccRaw() == 0; }, std::chrono::seconds(30)));
    r = Sample();
    EXPECT_EQ(r.status & (USERDATA_STATUS_ACC | USERDATA_STATUS_DC), USERDATA_STATUS_DC);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
    for (int i = 54; i < 71; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3] | bytes[72] | bytes[73], 0);
}

TEST_F(UserDataRecordOfTheBoard, ZIsTheReadingPlusOneGAtMostTwo)
{
    struct Case {
        int counts;  // 1/256 g
        float z;
    } cases[] = {{384, 2.0f}, {-51, 1.0f - 51.0f / 256.0f}, {128, 1.5f}, {0, 1.0f}, {-256, 0.0f}, {255, 1.99609375f}};
    // 384 counts are 1.5 g, plus one 2.5, cut to 2.0; 255 counts stay just under the limit at
    // 1.99609375.
    for (const Case& c : cases) {
        SetChipZ(sb_, c.counts);
        ASSERT_TRUE(bbtest::WaitFor([&] {
            float x, y, z;
            gsensor_->GetGValue(&x, &y, &z);
            // Exact comparison works because counts divided by 256 have no rounding in a float.
            // The wait ensures that the driver has picked up the new registers before the sample.
            return z == float(c.counts) / 256.0f;
        })) << c.counts;
        const UserDataRecord r = Sample();
        EXPECT_FLOAT_EQ(V(r.accelZ), c.z) << c.counts;
    }
    // -0.2 g, as nearly as the chip shows it, reads 0.8.
    EXPECT_NEAR(1.0f - 51.0f / 256.0f, 0.8f, 0.005f);
}

TEST_F(UserDataRecordOfTheBoard, GpsFieldsOnlyWithAStatusAndCO2OnceConnected)
{
    UserDataRecord r = Sample();
    ExpectNoGps(r);
    EXPECT_EQ(r.status & USERDATA_STATUS_CO2, 0);
    // A valid position without a fix leaves the status at 0.
    Feed(bbsim::NmeaSentence("GPRMC,081836.00,A,4807.038,S,01131.000,E,10.0,84.4,311224,,,A"));
    ExpectNoGps(Sample());

    // The position sentence that follows is the same as before, so it is the 3D fix given here
    // that lifts the status.
    Feed(bbsim::NmeaSentence("GPGSA,A,3,04,05,09,12,,,,,,,,,1.8,1.0,1.5"));
    Feed(bbsim::NmeaSentence("GPRMC,081836.00,A,4807.038,S,01131.000,E,10.0,84.4,311224,,,A"));
    ASSERT_EQ(gps_->GetStatus(), 2);
    r = Sample();
    EXPECT_EQ(r.status & USERDATA_STATUS_GPS, USERDATA_STATUS_GPS);
    EXPECT_FLOAT_EQ(V(r.latitudeNmea), 4807.038f);
    EXPECT_FLOAT_EQ(V(r.longitudeNmea), 1131.0f);
    // NMEA packs degrees and minutes: 4807.038 is 48 degrees 7.038 minutes, and 7.038 / 60 =
    // 0.1173. The value stays positive in the south; only `north` being 0 tells the hemisphere.
    EXPECT_NEAR(V(r.latitudeDegrees), 48.1173f, 1e-4f);
    EXPECT_NEAR(V(r.longitudeDegrees), 11.516667f, 1e-4f);
    EXPECT_EQ(V(r.north), 0);
    EXPECT_EQ(V(r.east), 1);
    // 10 knots are 18.52 km/h, and the fraction is dropped.
    EXPECT_EQ(V(r.speed), 18);  // 10 knots

    // The receiver goes quiet: status 0 again, every GPS field 0.
    for (int i = 0; i < 4; ++i) gps_->ParseData(0, nullptr, 0);
    ASSERT_EQ(gps_->GetStatus(), 0);
    ExpectNoGps(Sample());

    // The CO2 sensor: bit 4 from its first line, the ppm once warmed up.
    Feed("$TPS,615\r\n");
    r = Sample();
    EXPECT_EQ(r.status & USERDATA_STATUS_CO2, USERDATA_STATUS_CO2);
    EXPECT_EQ(V(r.co2), 0);
    // Jumps the driver's clock over the warm-up, so the test need not wait for it. The record then
    // carries the latest value, 640, not the 615 before it.
    clock_.nowUs += uint64_t(kGpsCo2WarmUpSeconds) * 1000000u;
    Feed("$TPS,615\r\n");
    Feed("$TPS,640\r\n");
    ASSERT_EQ(gps_->GetCo2Status(), 2);
    r = Sample();
    EXPECT_EQ(r.status & USERDATA_STATUS_CO2, USERDATA_STATUS_CO2);
    EXPECT_EQ(V(r.co2), 640);
}

}  // namespace
