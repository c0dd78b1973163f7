// Logs on the first card, in "/mnt/mmc/CONFIG": six sensor logs (GPS, CO2,
// voltage, temperature, G-sensor, OBD), each opened only when its trigger
// file asked for it, and the boot log "boot.log", a fixed-size file of
// 50-byte records of power and mode events. The GPS, G-sensor and OBD drivers
// push their lines; the driver's own thread writes a voltage and a
// temperature line every 10 s; the core pushes boot-log events and freezes
// every log file (LogProtect) while the card is changed or formatted.
//
// One mutex guards all sensor-log descriptors and their writes. The boot
// log's image, count and off latch belong to the core's thread alone. Every
// file is opened with synchronous writes, so the card sees each line at once.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "driver_table.h"
#include "tarsk_info.h"
#include "threaded_driver.h"

#define LOG_CARD_DIR "/mnt/mmc"
#define LOG_FOLDER "CONFIG"
#define BOOT_LOG_FILE "boot.log"
#define BOOT_LOG_SWITCH_FILE "bootlog.txt"
#define BOOT_ONOFF_COUNT_FILE "bootonoff_count.txt"

constexpr int BOOT_LOG_SIZE = 49152;
constexpr int BOOT_LOG_MAX = 800;
constexpr int BOOT_LOG_RECORD_SIZE = 50;
// A sensor-log line is built in this buffer; a longer one is cut.
constexpr int LOG_LINE_SIZE = 256;
constexpr int LOG_POLL_INTERVAL_MS = 10000;

// The event codes of CLog::BootLogPush. 16 and 17 have no text (invalid).
enum BootLogType {
    BOOT_LOG_BOOT = 0,
    BOOT_LOG_DRIVE_ON = 1,
    BOOT_LOG_PARK_ON = 2,
    BOOT_LOG_DRIVE_TO_PARK = 3,
    BOOT_LOG_PARK_TO_DRIVE = 4,
    BOOT_LOG_REAR_IN = 5,
    BOOT_LOG_REAR_OUT = 6,
    BOOT_LOG_OFF_DC_OUT = 7,
    BOOT_LOG_OFF_KEY = 8,
    BOOT_LOG_OFF_ACC_OUT = 9,
    BOOT_LOG_OFF_LOW_VOLT = 10,
    BOOT_LOG_OFF_TIME_OUT = 11,
    BOOT_LOG_OFF_HIGH_TEMP = 12,
    BOOT_LOG_RESET_PARK = 13,
    BOOT_LOG_RESET_DRIVE = 14,
    BOOT_LOG_RESET = 15,
    BOOT_LOG_START_ERROR = 18,
    BOOT_LOG_STOP_ERROR = 19,
    BOOT_LOG_ENC_ERROR = 20,
    BOOT_LOG_SIG_ERROR = 21,
    BOOT_LOG_ENC_DEAD = 22,
    BOOT_LOG_BB_ERROR = 23,
    BOOT_LOG_GUI_ERROR = 24,
    BOOT_LOG_FORMAT = 25,
    BOOT_LOG_PARK_GSENSOR_EVT = 26,
    BOOT_LOG_WIFI_IN = 27,
    BOOT_LOG_WIFI_OUT = 28,
    BOOT_LOG_WIFI_DETECT = 29,
    BOOT_LOG_NO_WIFI = 30,
    BOOT_LOG_SLEEP_IN = 31,
};

// The 26-character text of a boot-log event: the voltage printed "%02.1f",
// the temperature "%03d", the value "%04x", the channel count for BOOT.
// False for a code without a text (16, 17, below 0, above 31), `out` then
// holding "UNKNOWN" padded to 26.
bool BootLogText(int type, int value, float volt, int celsius, int channels, char* out, int size);

class CBattery;
class CTemp;

class CLog : public CThreadedDriver<CLog> {
public:
    // `threaded` false builds the driver without its thread (running, idle)
    // so that a test steps Cycle by hand; `info` stands in for the status
    // block (null: the supervisor's, AppGetInfo).
    CLog(int id, const char* name, CBattery* battery, CTemp* temp, bool threaded = true,
         const TARSK_INFO* info = nullptr);
    ~CLog() override;

    int Create() override;
    int Destroy() override;

    // Opening a sensor log (skipped while protected).
    void GpsEnable();
    void CO2Enable();
    void VoltageEnable();
    void TemperatureEnable();
    void GSensorEnable();
    void OBDEnable();
    int IsGpsEnable() const;
    int IsCO2Enable() const;
    int IsVoltageEnable() const;
    int IsTemperatureEnable() const;
    int IsGSensorEnable() const;
    int IsOBDEnable() const;
    int IsBootEnable() const { return bootEnabled_.load(); }
    int IsBootLogReady() const { return bootReady_.load(); }
    // Non-zero while the GPS, voltage, temperature, G-sensor or OBD log is
    // open (the CO2 log and the boot log do not count).
    int IsLogEnabled() const;

    // One line each. The GPS, CO2 and OBD texts carry their own line end.
    void GpsLogPush(const char* text);
    void CO2LogPush(const char* text);
    void OBDLogPush(const char* text);
    void GSensorLogPush(float x, float y, float z);
    // Not called in this program.
    void GSensorLogPushRaw(int x0, int x1, int x2, int y0, int y1, int y2, int z0, int z1, int z2);
    void GSensorLogPushText(const char* label, int x, int y, int z, float gx, float gy, float gz);
    void GSensorLogClose();
    void SaveBootOnOffCount(const char* text);

    // Writes the closing line to every open sensor log, closes them and
    // flushes the card; nothing when only the CO2 log is open.
    void LogClose();
    // While above 0 no log file is opened, written or closed.
    void LogProtect(int value);
    int GetProtect() const { return protect_.load(); }

    // The boot log: enabled by "bootlog.txt" in the log folder. 1 when the
    // boot log is ready; the counts of BOOT and OFF- records go to the
    // outputs when countFlag > 0.
    int BootEnable(int countFlag, int ignored, int* bootCount, int* offCount);
    int CreatBootLog(int countFlag, int ignored, int* bootCount, int* offCount);
    // subtype 1: an event that ends the run; after the first, the events of
    // this run are only printed.
    void BootLogPush(int subtype, int type, int value);
    void BootLogSave(const char* line);
    int GetBootLogCount() const { return bootCount_; }
    const uint8_t* GetBootLogImage() const { return image_; }

    // One pass of the thread: the voltage and temperature lines.
    void Cycle();
    int PollInterval() const { return pollInterval_; }

    // The unit path of a file in the log folder.
    static void MakePath(const char* file, char* out, int size);

private:
    enum Which { kGps, kCo2, kVoltage, kTemperature, kGsensor, kObd, kLogCount };
    struct SensorLog {
        std::atomic<uint8_t> open{0};
        int fd = -1;
    };

    friend class CThreadedDriver<CLog>;
    void ThreadBody();
    void Open(Which which);
    // The bracketed local time "[YYYY/MM/DD-hh:mm:ss]" (21 characters).
    static void Stamp(char* out, int size);
    // A log line: the time stamp, then the formatted text; a longer line
    // is cut.
    static void StampedLine(char (&line)[LOG_LINE_SIZE], const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    static void StampedLineV(char (&line)[LOG_LINE_SIZE], const char* fmt, va_list ap);
    // Writes one line to an open log (mutex held); the trace and the write
    // error line as its table gives them.
    void WriteLocked(Which which, const char* line);
    void PushText(Which which, const char* text);
    void PushLine(Which which, const char* line);
    // A G-sensor line: the stamp and the formatted rest, under the rules of
    // GSensorLogPush.
    void GsensorPush(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void CloseLocked(Which which, bool endLine);
    void WriteVoltageLocked();
    void WriteTemperatureLocked();
    // Creates "boot.log" at its full size; false when it cannot be opened.
    bool CreateBootFile(const char* path);
    // The image written whole from offset 0, synchronously.
    bool WriteBootImage(const char* path);
    void WriteBootHeader();

    bool threaded_ = true;
    CBattery* battery_ = nullptr;
    CTemp* temp_ = nullptr;
    const TARSK_INFO* fixedInfo_ = nullptr;
    std::atomic<const TARSK_INFO*> info_{nullptr};

    std::mutex logLock_;  // every sensor-log descriptor and its writes
    SensorLog logs_[kLogCount];
    std::atomic<int> protect_{0};

    // The boot log, the core's thread's own.
    int bootLogSize_ = BOOT_LOG_SIZE;
    int bootLogMax_ = BOOT_LOG_MAX;
    uint8_t* image_ = nullptr;
    int bootCount_ = 0;
    int offLatch_ = 0;
    std::atomic<uint8_t> bootEnabled_{0};
    std::atomic<uint8_t> bootReady_{0};
};
