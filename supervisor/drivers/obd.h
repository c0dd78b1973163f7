// The vehicle-diagnostics (OBD) module on the serial port "/dev/ttyAMA1",
// speaking text lines ending CR LF: commands "OBD+..." and replies
// NAME=VALUE. The reader stops any broadcast, reads the module's version and
// the vehicle battery, sets the module's power-saving thresholds, configures
// the broadcast message and starts it at 1000 ms; then it parses the
// broadcast lines (speed, engine speed, battery, distance, ACP, FBK, lamps,
// SWA, gear, SBK) into an ObdInfo record with an economy level from speed
// and engine speed. A replay feeds the lines of "/mnt/mmc/CONFIG/obd.log"
// through the same parser.
//
// In this program the driver is dormant: nothing constructs it. Constructed,
// it starts its reader at once (the tests construct it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <pthread.h>

#include "driver_clock.h"
#include "driver_table.h"
#include "side_thread.h"
#include "threaded_driver.h"
#include "wake_event.h"

#define OBD_PORT_PATH "/dev/ttyAMA1"
#define OBD_REPLAY_DIR "/mnt/mmc"
#define OBD_REPLAY_FOLDER "CONFIG"
#define OBD_REPLAY_FILE "obd.log"

// The record handed out, 32 bytes.
struct ObdInfo {
    char version[5];   // four characters and the terminator
    uint8_t valid;     // 1 in a record handed out while broadcasting
    uint8_t speed;     // km/h
    uint16_t rpm;      // engine speed
    int32_t distance;  // total distance, km (TDK)
    uint16_t battery;  // mV
    uint8_t acp;       // accelerator pedal
    uint8_t fbk;       // foot brake: 1 ON, 0 OFF
    uint8_t lamp;      // bit 0 right, bit 1 left turn lamp
    int32_t swa;       // steering wheel angle
    char gear;         // 'D', 'N', 'P', 'R' or 'S'
    uint8_t sbk;       // side brake: 1 ON, 0 OFF
    uint8_t economy;   // 0, 1 or 2
};
static_assert(sizeof(ObdInfo) == 32, "ObdInfo is 32 bytes");
static_assert(offsetof(ObdInfo, valid) == 5 && offsetof(ObdInfo, speed) == 6 && offsetof(ObdInfo, rpm) == 8 &&
                  offsetof(ObdInfo, distance) == 12 && offsetof(ObdInfo, battery) == 16 &&
                  offsetof(ObdInfo, acp) == 18 && offsetof(ObdInfo, fbk) == 19 && offsetof(ObdInfo, lamp) == 20 &&
                  offsetof(ObdInfo, swa) == 24 && offsetof(ObdInfo, gear) == 28 && offsetof(ObdInfo, sbk) == 29 &&
                  offsetof(ObdInfo, economy) == 30,
              "ObdInfo layout");

// Result codes of a parsed line: the step a reply completes (even), a
// failed reply (odd), a broadcast (12) or a broadcast in error (13), and an
// unknown line (16).
enum ObdResult : int {
    OBD_RESULT_STOP = 0,
    OBD_RESULT_VERSION = 2,
    OBD_RESULT_BATTERY = 4,
    OBD_RESULT_BATTERY_FAIL = 5,
    OBD_RESULT_POWER = 6,
    OBD_RESULT_MESSAGE_CONFIG = 8,
    OBD_RESULT_BROADCAST_START = 10,
    OBD_RESULT_BROADCAST = 12,
    OBD_RESULT_BROADCAST_ERROR = 13,
    OBD_RESULT_UNKNOWN = 16,
};

constexpr int kObdFieldCount = 11;
constexpr int kObdFinalStep = 12;
constexpr int kObdLineSize = 1024;  // a line of at most 1023 bytes and its terminator

// The kinds of ValidationCheck.
enum { OBD_CHECK_NUMBER = 0 };

class CLog;

class CObd : public CThreadedDriver<CObd> {
public:
    static constexpr int kDefaultIntervalMs = 1000;
    static constexpr int kCommandRetrySec = 2;
    static constexpr int kNoResponseTries = 2;

    // Starts the reader at once. `clock` stands in for the time-outs' and
    // the replay's clock (null: the driver's own; it must outlive the
    // driver); `threaded` false: everything but the reader, so that a test
    // can feed the parser.
    CObd(int id, const char* name, DriverClock* clock = nullptr, bool threaded = true);
    ~CObd() override;

    int Create() override;
    int Destroy() override;

    // The reply parser: one line with its CR LF. Returns the ObdResult.
    int ParseMessage(const char* line);
    // The numeric check: digits with an optional leading '-' (an empty text
    // passes); 0 with a log line at the first other character.
    int ValidationCheck(int kind, const char* text);
    // The command of a step (even, 0 to 10): 1 sent, 0 failed or no such
    // step; step 12 sends nothing.
    int SendStep(int fd, int step);
    int SendText(int fd, const char* text);

    // A copy of the record: the firmware version filled in and valid 1, or
    // all zero while the ready state is 0 or below.
    void GetInfo(ObdInfo* out);
    void ClearInfo();
    static const char* GetFieldName(int index);
    // The economy level of a speed (km/h) and an engine speed.
    static int EconomyLevel(int speed, int rpm);
    // 1 for an engine speed of 69 (the module's "E") or above 349.
    static int EngineTest(int rpm) { return rpm == 69 || rpm > 349 ? 1 : 0; }

    int GetConnection() const { return connection_.load(); }
    void SetConnection(int state) { connection_ = state; }
    int GetReady() const { return ready_.load(); }
    void SetReady(int state) { ready_ = state; }
    int GetEngine() const { return engine_.load(); }
    void SetEngine(int on) { engine_ = on; }
    int GetBattery() const { return battery_.load(); }
    void SetBattery(int mv) { battery_ = mv; }
    int SetVoltageType(int type);
    int GetVoltageType() const { return voltageType_.load(); }
    void SetLastDistance(int km) { lastDistance_ = km; }
    int GetLastDistance() const { return lastDistance_.load(); }
    void SetObdLog(CLog* log) { obdLog_ = log; }
    void SetObdLogEnable(int on) { obdLogEnable_ = on; }
    // The firmware version ("" until the module answered), the step the
    // reader is in and the extremes of the broadcast values.
    void GetFirmwareVersion(char* out, size_t size);
    int GetStep() const { return step_.load(); }
    int GetLowestRpm() const { return lowRpm_.load(); }
    int GetHighestRpm() const { return highRpm_.load(); }
    int GetLowestSpeed() const { return lowSpeed_.load(); }
    int GetHighestSpeed() const { return highSpeed_.load(); }
    void UpdateRpmExtremes(int rpm);
    void UpdateSpeedExtremes(int speed);

    // The replay of the card's file; nothing in this program calls them.
    int StartSimulation();
    int StopSimulation();
    int IsReplaying() const { return replay_.running.load(); }
    int PollInterval() const { return pollInterval_; }

private:
    // The values of the broadcast line being parsed, each with its flag.
    struct Message {
        uint8_t speed;
        uint16_t rpm;
        int32_t distance;
        uint16_t battery;
        uint8_t acp;
        uint8_t fbk;
        uint8_t lamp;
        int32_t swa;
        char gear;
        uint8_t sbk;
        uint8_t economy;
        uint8_t valid[kObdFieldCount];
    };

    friend class CThreadedDriver<CObd>;
    // The reader of the port, the driver's own thread.
    void ThreadBody();
    void SimulationThread();
    int ParseBroadcast(const char* value);
    bool TakeField(int index, const char* text);
    void CommitMessage();

    DriverClock defaultClock_;
    DriverClock* clock_ = nullptr;
    bool threaded_ = true;

    DriverSideThread replay_;
    DriverWakeEvent wake_;  // ends the reader's wait on the port at Destroy

    std::atomic<int32_t> connection_{0};
    std::atomic<int32_t> ready_{0};
    std::atomic<int32_t> voltageType_{0};
    std::atomic<int32_t> engine_{0};
    std::atomic<int32_t> battery_{0};
    std::atomic<int32_t> step_{0};

    std::mutex infoLock_;  // the record and the firmware version
    ObdInfo info_{};
    char version_[5] = {};

    Message message_{};

    std::atomic<int32_t> lastDistance_{0};
    std::atomic<uint16_t> lowRpm_{0};
    std::atomic<uint16_t> highRpm_{0};
    std::atomic<uint8_t> lowSpeed_{0};
    std::atomic<uint8_t> highSpeed_{0};

    std::atomic<int32_t> obdLogEnable_{0};
    std::atomic<CLog*> obdLog_{nullptr};
};
