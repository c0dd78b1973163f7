// GPS receiver and CO2 sensor on the serial port "/dev/ttyS4": the reader
// takes the receiver's NMEA sentences ($GPRMC and $GPGSA), keeps the last
// valid fix as a GpsRmcRecord, counts distance and top speed and reports
// connect, fix, loss and time-sync events; after each power-on it writes two
// u-blox configuration frames. The CO2 sensor's "$TPS" lines on the same line
// are warmed up, classified into levels and reported. A replay feeds the
// lines of "/mnt/mmc/CONFIG/gps.log" through the same handler.
//
// In this program the reader is dormant: Create is empty, so Enable finds no
// thread, and every getter keeps its initial value. StartReader and
// StartReplay run the two threads for the tests only.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <pthread.h>

#include "driver_clock.h"
#include "driver_table.h"
#include "gps_nmea.h"
#include "gps_rmc.h"
#include "side_thread.h"
#include "tarsk_info.h"  // Co2Info
#include "threaded_driver.h"
#include "wake_event.h"

#define GPS_PORT_PATH "/dev/ttyS4"
#define GPS_REPLAY_DIR "/mnt/mmc"
#define GPS_REPLAY_FOLDER "CONFIG"
#define GPS_REPLAY_FILE "gps.log"
#define GPS_BUFFER_SIZE 4096

// The CO2 sensor warms up this long after its first line.
constexpr int kGpsCo2WarmUpSeconds = 180;
// The reader's poll time-out while powered and its pause while disabled:
// the receiver sends its sentences once a second.
constexpr int kGpsDefaultIntervalMs = 1000;

// The time the driver measures and waits by (the CO2 warm-up, the replay's
// pauses), which tests replace.
using GpsClock = DriverClock;

// Which sensor logs take a received text: GPS_LOG_ROUTE_GPS for the GPS log
// (enabled, set, at least 2 characters, no CO2, battery or signal line),
// GPS_LOG_ROUTE_CO2 for the CO2 log (enabled, set, a "$TPS," line).
enum { GPS_LOG_ROUTE_GPS = 1, GPS_LOG_ROUTE_CO2 = 2 };
int GpsLogRoute(const char* text, int length, int gpsLogEnable, bool haveGpsLog, int co2LogEnable, bool haveCo2Log);

class CGps : public CThreadedDriver<CGps> {
public:
    // `clock` stands in for the clock (null: the driver's own; it must
    // outlive the driver).
    CGps(int id, const char* name, GpsClock* clock = nullptr);
    ~CGps() override;

    int Create() override;
    int Destroy() override;

    // Set-up by the driver manager and the trigger-file checks.
    void SetGpsLog(CLog* log) { gpsLog_ = log; }
    void SetCo2Log(CLog* log) { co2Log_ = log; }
    void SetGpsLogEnable(int on) { gpsLogEnable_ = on; }
    void SetCo2LogEnable(int on) { co2LogEnable_ = on; }
    int SetAlwaysPowerOn(int on);
    int GetAlwaysPowerOn() const { return alwaysOn_.load(); }
    // The power switch (the two further arguments are the callers' mode and
    // option, which the driver does not use).
    void SetPower(int on, int mode, int option);
    int GetPower() const { return power_.load(); }
    void SetSpeedType(int type) { speedType_ = type; }
    int GetSpeedType() const { return speedType_.load(); }
    int RetryTimeSync();
    int StartSimulation() { return 1; }
    int StopSimulation();
    int PowerControl(int init, int power);

    // Readings.
    int GetStatus() const { return status_.load(); }
    int IsConnected() const { return rmcSeen_.load() ? 1 : 0; }
    int GetPosition(float* latitude, float* longitude, float* speed);
    int GetPositionInfo(float* latitude, float* longitude, float* speed, uint8_t* north, uint8_t* east);
    // The record's digit integers and whole km/h, with or without the flags.
    int GetPositionInfoInt(int32_t* latitude, int32_t* longitude, int32_t* speed, uint8_t* north, uint8_t* east);
    int GetPositionInt(int32_t* latitude, int32_t* longitude, int32_t* speed);
    void GetPositionDegrees(float* latitude, float* longitude);
    int GetLatitudeDir();
    int GetLongitudeDir();
    float GetCourse();
    int GetSpeed();
    void GetGPSTime(struct tm* out);
    void ConvertRMCTime2TM(const GpsRmcRecord* record, struct tm* out);
    int GetDistance() const { return int(speedSum_.load() / 3600u); }
    uint32_t GetMaxSpeed() const { return maxSpeed_.load(); }
    int GetAuxStatus() const { return 0; }
    int GetCo2Info(Co2Info* out);
    int GetCo2Status() const { return co2State_.load(); }
    // Satellite figures the receiver does not report here: all 0.
    int GetSignalInfo(int32_t* a, int32_t* b, int32_t* c);
    int GetErrorCount() const { return 0; }

    // The current record: cleared, replaced, or read as a copy.
    void ClearRecord();
    void SetRecord(const GpsRmcRecord* record);
    GpsRmcRecord GetRecord();

    // When the status last fell to 0 or 1, when it last reached 2
    // (Clock_GetSystemTime), and the time from the one to the other.
    time_t GetStateChangeTime() const { return stateChangeTime_.load(); }
    time_t GetFixTime() const { return fixTime_.load(); }
    int GetFixDelay();

    // Speed sum and top speed.
    void AddSpeed(uint32_t kmh);
    void ClearSpeed();
    void UpdateMaxSpeed(uint32_t kmh);

    // CO2 figures.
    void SetCo2Info(const Co2Info* info);
    static int GetCo2Level(int32_t ppm) { return NmeaCo2Level(ppm); }
    void ClearCo2Info();
    void UpdateCo2Max(int32_t ppm);
    void UpdateCo2Min(int32_t ppm);

    // The sentence layer as the driver uses it.
    static int FindString(const char* text, int count, const char* tag, GpsStringSpan* out)
    {
        return NmeaFindString(text, count, tag, out);
    }
    static int NmeaFeed(char c, GpsSentenceFields* out) { return ::NmeaFeed(c, out); }
    static int ParseRMC(GpsRmcRecord* out, const GpsSentenceFields* fields) { return NmeaParseRmc(out, fields); }
    static int ParseTPS(int32_t* ppm, const char* text, int length) { return NmeaParseTps(ppm, text, length); }
    static double GetDistanceBetween(double lat1, double lon1, double lat2, double lon2)
    {
        return NmeaDistanceBetween(lat1, lon1, lat2, lon2);
    }
    int ParseGSA(const GpsSentenceFields* fields);
    int ParseSentence(const char* sentence);
    int ParseGSV(const GpsSentenceFields* fields) { return NmeaParseGsv(&satellites_, fields); }
    int GetSnrAverage();

    // The data handler: 1 when the text held an RMC sentence.
    int ParseData(int hasData, const char* text, int length);
    // The two UBX configuration frames, each written twice.
    void SendAgpsCommands(int fd);

    // The threads nothing in this program starts: the reader on the port,
    // the replay of the card's file. Tests start them.
    int StartReader();
    int StartReplay();
    int IsReplaying() const { return replay_.running.load(); }
    int WaitUntilStopped(int count) { return WaitStopped(count); }
    int PollInterval() const { return pollInterval_; }

    // Flags for the tests' view of the state.
    int GetGsaFix() const { return gsaFix_.load(); }
    int GetRmcValid() const { return rmcValid_.load(); }
    int Get3DFix() const { return fix3d_.load(); }
    int GetTimeSynced() const { return timeSynced_.load(); }
    int GetTpsSeen() const { return tpsSeen_.load(); }
    int GetAgpsPending() const { return agpsPending_.load(); }
    uint32_t GetSpeedSum() const { return speedSum_.load(); }
    int GetNoDataCount() const { return noData_.load(); }

private:
    friend class CThreadedDriver<CGps>;
    // The reader of the port, the driver's own thread.
    void ThreadBody();
    void SimulationThread();
    // The reader's power-off step and its start.
    void PowerOffStep();
    void ResetReaderState();
    // Reads and drops what the port delivers within 100 ms.
    void DrainPort(int fd, const char* timeoutText, const char* droppedText);
    void StatusStep(const char* sentence);
    void Co2Step(int32_t ppm);
    void LogRouting(const char* text, int length);
    // An event between two rules of `rule` dashes, each line in bold red.
    void Event(int rule, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void ClearFix();

    GpsClock defaultClock_;
    GpsClock* clock_ = nullptr;

    DriverSideThread replay_;
    DriverWakeEvent wake_;  // ends the reader's wait on the port at Destroy

    std::mutex recordLock_;  // the current record and the CO2 figures
    GpsRmcRecord record_{};
    Co2Info co2_{};

    GpsSatelliteTable satellites_{};

    std::atomic<int32_t> status_{0};
    std::atomic<int32_t> gsaFix_{0};
    std::atomic<int32_t> rmcValid_{0};
    std::atomic<int32_t> timeSynced_{0};
    std::atomic<int32_t> rmcSeen_{0};
    std::atomic<int32_t> alwaysOn_{0};
    std::atomic<int32_t> gpsLogEnable_{0};

    char* readBuffer_ = nullptr;
    char* sentenceBuffer_ = nullptr;

    std::atomic<int32_t> noData_{0};
    std::atomic<int32_t> connectCount_{0};
    std::atomic<int32_t> fix3d_{0};
    std::atomic<uint32_t> speedSum_{0};
    std::atomic<uint32_t> maxSpeed_{0};
    std::atomic<int32_t> speedType_{0};
    std::atomic<uint8_t> power_{0};
    std::atomic<time_t> stateChangeTime_{0};
    std::atomic<time_t> fixTime_{0};

    std::atomic<int32_t> co2State_{0};  // mirrors co2_.state for the lock-free getter
    std::atomic<int32_t> tpsSeen_{0};
    std::atomic<int32_t> co2Reported_{0};
    uint64_t co2ReadyUs_ = 0;
    uint64_t co2NowUs_ = 0;
    int64_t co2ElapsedSec_ = 0;
    int64_t co2ElapsedUsec_ = 0;

    std::atomic<int32_t> co2LogEnable_{0};
    std::atomic<CLog*> co2Log_{nullptr};
    std::atomic<int32_t> agpsPending_{0};
    std::atomic<CLog*> gpsLog_{nullptr};
};
