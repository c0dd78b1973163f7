// The sensor logs of the log driver: opening, pushing, the 10 s thread for
// voltage and temperature, closing and protection. The boot log is in
// log_boot.cpp.
#include "log_driver.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_device.h"
#include "battery.h"
#include "bbclock.h"
#include "bbroot.h"
#include "card_fs.h"
#include "system_msg.h"
#include "temp.h"

namespace {

// What tells the six sensor logs apart in their lines and messages.
struct LogSpec {
    const char* file;
    const char* label;       // "GPS Log ...", "GSensor Log ..."
    const char* enableName;  // "[BOOT LOG] GpsEnable protect"
    bool textWhenNotOpen;    // the not-open line repeats the caller's text
};

const LogSpec kSpecs[] = {
    {"gpslog.txt", "GPS", "GpsEnable", true},
    {"co2log.txt", "CO2", "CO2Enable", true},
    {"voltagelog.txt", "Voltage", "VoltageEnable", false},
    {"templog.txt", "Temperature", "TemperatureEnable", false},
    {"gsensorlog.txt", "GSensor", "GSensorEnable", false},
    {"obdlog.txt", "OBD", "OBDEnable", false},
};

constexpr int kPathSize = 128;

// A status-block word as one read: the state machine rewrites the block
// while the log thread reads it.
int32_t InfoWord(const int32_t* word)
{
    return __atomic_load_n(word, __ATOMIC_RELAXED);
}

// True when the descriptor still is the file at `hostPath` (the trigger
// checks remove a log and make it anew to start it afresh).
bool SameFile(int fd, const std::string& hostPath)
{
    struct stat held, named;
    if (fstat(fd, &held) != 0 || stat(hostPath.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

CLog::CLog(int id, const char* name, CBattery* battery, CTemp* temp, bool threaded, const TARSK_INFO* info)
{
    threaded_ = threaded;
    fixedInfo_ = info;
    SetIdentity(id, name, "BB_DEBUG_LOG");
    for (SensorLog& l : logs_) {
        l.open = 0;
        l.fd = -1;
    }
    battery_ = battery;
    temp_ = temp;
    bootLogSize_ = BOOT_LOG_SIZE;
    bootLogMax_ = BOOT_LOG_MAX;
    image_ = static_cast<uint8_t*>(bbMemAlloc(size_t(bootLogSize_)));
    if (image_) std::memset(image_, 0, size_t(bootLogSize_));
    protect_ = 0;
    DrvDebug(0, "%s, ID:%d, Dbg:%d, Kmsg:%d, LogSize:%d, LogMax:%d\n", name_ ? name_ : "", id_, debugLevel_, 0,
             bootLogSize_, bootLogMax_);
    Create();
}

CLog::~CLog()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
    // Descriptors kept while a log was switched off under protection.
    for (SensorLog& l : logs_) {
        if (l.fd >= 0) close(l.fd);
        l.fd = -1;
    }
    if (image_) bbMemFree(image_);
    image_ = nullptr;
}

int CLog::Create()
{
    info_ = fixedInfo_ ? fixedInfo_ : AppGetInfo();
    pollInterval_ = LOG_POLL_INTERVAL_MS;
    protect_ = 0;
    return StartRunning(&CLog::ThreadEntry, threaded_);
}

int CLog::Destroy()
{
    StopRunning(threaded_);
    if (IsLogEnabled()) LogClose();
    return 1;
}

void CLog::ThreadBody()
{
    DrvDebug(0, "start Thread\n");
    // The wait ends at once when Destroy clears the running flag.
    while (SleepPoll(pollInterval_)) Cycle();
    DrvDebug(2, "end Thread\n");
}

void CLog::Cycle()
{
    if (!enabled_.load() || protect_.load() != 0) return;
    if (!logs_[kVoltage].open.load() && !logs_[kTemperature].open.load()) return;
    std::lock_guard<std::mutex> lock(logLock_);
    if (battery_ && logs_[kVoltage].open.load()) WriteVoltageLocked();
    if (temp_ && logs_[kTemperature].open.load()) WriteTemperatureLocked();
}

void CLog::MakePath(const char* file, char* out, int size)
{
    std::snprintf(out, size_t(size), "%s/%s/%s", LOG_CARD_DIR, LOG_FOLDER, file);
}

void CLog::Stamp(char* out, int size)
{
    struct tm tm {};
    Clock_GetSystemTimeTM(&tm);
    std::snprintf(out, size_t(size), "[%04d/%02d/%02d-%02d:%02d:%02d]", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void CLog::StampedLine(char (&line)[LOG_LINE_SIZE], const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    StampedLineV(line, fmt, ap);
    va_end(ap);
}

void CLog::StampedLineV(char (&line)[LOG_LINE_SIZE], const char* fmt, va_list ap)
{
    Stamp(line, sizeof line);
    const size_t n = std::strlen(line);
    std::vsnprintf(line + n, sizeof line - n, fmt, ap);
}

// ------------------------------------------------------------ opening

void CLog::Open(Which which)
{
    const LogSpec& spec = kSpecs[which];
    SensorLog& log = logs_[which];
    if (protect_.load() >= 1) {
        log.open = 0;
        DrvDebug(-1, "[BOOT LOG] %s protect\n", spec.enableName);
        return;
    }
    char path[kPathSize];
    MakePath(spec.file, path, sizeof path);
    const std::string hostPath = BBPath(path);
    std::lock_guard<std::mutex> lock(logLock_);
    // A log keeps one descriptor: opened again (every card check opens the
    // switched-on logs), it goes on with the one it holds while that still
    // is the file of that name.
    if (log.fd >= 0 && !SameFile(log.fd, hostPath)) {
        close(log.fd);
        log.fd = -1;
    }
    if (log.fd < 0) log.fd = open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_SYNC | O_CLOEXEC, 0666);
    if (log.fd < 0) {
        const int err = errno;
        log.open = 0;
        DrvDebug(-1, "%s Log %s open. Disable(%d). error:%d(%s)\n", spec.label, path, 0, err, std::strerror(err));
        return;
    }
    log.open = 1;
    DrvDebug(0, "%s Log %s open. Enable(%d)\n", spec.label, path, 1);
    char line[LOG_LINE_SIZE];
    StampedLine(line, " Start\r\n");
    DrvDebug(3, "%s Log start - %s", spec.label, line);
    WriteLocked(which, line);
}

void CLog::GpsEnable()
{
    Open(kGps);
}

void CLog::CO2Enable()
{
    Open(kCo2);
}

void CLog::VoltageEnable()
{
    Open(kVoltage);
}

void CLog::TemperatureEnable()
{
    Open(kTemperature);
}

void CLog::GSensorEnable()
{
    Open(kGsensor);
}

void CLog::OBDEnable()
{
    Open(kObd);
}

int CLog::IsGpsEnable() const
{
    return logs_[kGps].open.load();
}

int CLog::IsCO2Enable() const
{
    return logs_[kCo2].open.load();
}

int CLog::IsVoltageEnable() const
{
    return logs_[kVoltage].open.load();
}

int CLog::IsTemperatureEnable() const
{
    return logs_[kTemperature].open.load();
}

int CLog::IsGSensorEnable() const
{
    return logs_[kGsensor].open.load();
}

int CLog::IsOBDEnable() const
{
    return logs_[kObd].open.load();
}

int CLog::IsLogEnabled() const
{
    return logs_[kGps].open.load() || logs_[kVoltage].open.load() || logs_[kTemperature].open.load() ||
                   logs_[kGsensor].open.load() || logs_[kObd].open.load()
               ? 1
               : 0;
}

// ------------------------------------------------------------ lines

void CLog::WriteLocked(Which which, const char* line)
{
    SensorLog& log = logs_[which];
    if (log.fd < 0) return;
    const size_t n = std::strlen(line);
    // One write per line: the file is synchronous, the card sees it whole.
    const ssize_t written = write(log.fd, line, n);
    if (written != ssize_t(n)) {
        const int err = written < 0 ? errno : EIO;
        DrvDebug(-1, "%s Log write error. error:%d(%s)\n", kSpecs[which].label, err, std::strerror(err));
    }
}

void CLog::PushLine(Which which, const char* line)
{
    DrvDebug(3, "%s Log push data:%s", kSpecs[which].label, line);
    WriteLocked(which, line);
}

void CLog::PushText(Which which, const char* text)
{
    if (!text) text = "";
    if (logs_[which].open.load() && protect_.load() == 0) {
        std::lock_guard<std::mutex> lock(logLock_);
        // A text too long for the line is cut.
        char line[LOG_LINE_SIZE];
        StampedLine(line, ",%s", text);
        PushLine(which, line);
        return;
    }
    if (kSpecs[which].textWhenNotOpen)
        DrvDebug(-1, "%s Log is not enable. push data:%s\n", kSpecs[which].label, text);
    else
        DrvDebug(-1, "%s Log is not enable\n", kSpecs[which].label);
}

void CLog::GpsLogPush(const char* text)
{
    PushText(kGps, text);
}

void CLog::CO2LogPush(const char* text)
{
    PushText(kCo2, text);
}

void CLog::OBDLogPush(const char* text)
{
    PushText(kObd, text);
}

void CLog::GsensorPush(const char* fmt, ...)
{
    if (!logs_[kGsensor].open.load() || protect_.load() != 0) {
        DrvDebug(-1, "GSensor Log is not enable\n");
        return;
    }
    std::lock_guard<std::mutex> lock(logLock_);
    char line[LOG_LINE_SIZE];
    va_list ap;
    va_start(ap, fmt);
    StampedLineV(line, fmt, ap);
    va_end(ap);
    PushLine(kGsensor, line);
}

void CLog::GSensorLogPush(float x, float y, float z)
{
    GsensorPush(",X:%1.3f,Y:%1.3f,Z:%1.3f\r\n", double(x), double(y), double(z));
}

void CLog::GSensorLogPushRaw(int x0, int x1, int x2, int y0, int y1, int y2, int z0, int z1, int z2)
{
    GsensorPush(",X:%d %d %d, Y:%d %d %d, Z:%d %d %d\r\n", x0, x1, x2, y0, y1, y2, z0, z1, z2);
}

void CLog::GSensorLogPushText(const char* label, int x, int y, int z, float gx, float gy, float gz)
{
    GsensorPush(", %s : x:%d,y:%d,z:%d(x:%1.2f,y:%1.2f,z:%1.2f\r\n", label ? label : "", x, y, z, double(gx),
                double(gy), double(gz));
}

void CLog::WriteVoltageLocked()
{
    // The ADC text as sysfs gives it, without its line end: the record
    // stays one line.
    char adc[128] = "";
    battery_->GetAdcText(adc, sizeof adc);
    adc[std::strcspn(adc, "\r\n")] = '\0';
    char line[LOG_LINE_SIZE];
    StampedLine(line, ",%02.1f V, ADC:%s\r\n", double(battery_->GetVoltage()), adc);
    PushLine(kVoltage, line);
}

void CLog::WriteTemperatureLocked()
{
    const TARSK_INFO* info = info_.load();
    unsigned used = 0, total = 0;
    int cpu = 0;
    if (info) {
        used = unsigned(InfoWord(&info->memInfo[0]));
        total = unsigned(InfoWord(&info->memInfo[1]));
        cpu = InfoWord(&info->memInfo[2]) + InfoWord(&info->memInfo[3]);
    }
    // The system monitor fills the memory figures on its first pass; until
    // then the share is 0.
    const unsigned mem = total ? used * 100u / total : 0u;
    char line[LOG_LINE_SIZE];
    StampedLine(line, ",TEMP:%03d'C, CPU:%03d'C, ISP:%03d'C LCD:%d, Mem:%03d%%, Cpu:%03d%%  \r\n",
                temp_->GetTemperature(), temp_->GetCpuTemperature(), temp_->GetIspTemperature(),
                temp_->GetLcdTemperature(), int(mem), cpu);
    PushLine(kTemperature, line);
}

// ------------------------------------------------------------ closing

void CLog::CloseLocked(Which which, bool endLine)
{
    SensorLog& log = logs_[which];
    log.open = 0;
    if (log.fd < 0) return;
    if (endLine) {
        char line[LOG_LINE_SIZE];
        StampedLine(line, " End\r\n");
        WriteLocked(which, line);
    }
    close(log.fd);
    log.fd = -1;
}

void CLog::LogClose()
{
    if (protect_.load() > 0) {
        DrvDebug(-1, "[BOOT LOG] LogClose protect\n");
        return;
    }
    if (!IsLogEnabled()) return;
    DrvDebug(0, "LogClose. GPS:%d, Voltage:%d, Temp:%d, Boot:%d, Gsensor:%d, OBD:%d\n", logs_[kGps].open.load(),
             logs_[kVoltage].open.load(), logs_[kTemperature].open.load(), bootEnabled_.load(),
             logs_[kGsensor].open.load(), logs_[kObd].open.load());
    {
        std::lock_guard<std::mutex> lock(logLock_);
        for (int w = kGps; w < kLogCount; ++w) {
            // A log switched off under protection still holds its file:
            // closed too, without a closing line.
            CloseLocked(Which(w), logs_[w].open.load() != 0);
        }
    }
    BBCardSync();
}

void CLog::GSensorLogClose()
{
    if (protect_.load() > 0) return;
    std::lock_guard<std::mutex> lock(logLock_);
    if (logs_[kGsensor].open.load()) CloseLocked(kGsensor, true);
}

void CLog::LogProtect(int value)
{
    protect_ = value;
    DrvDebug(0, "\n\n LogProtect(%d)\n\n", value);
}
