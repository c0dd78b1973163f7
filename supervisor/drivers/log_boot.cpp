// The boot log of the log driver: "boot.log" in the log folder, exactly
// 49152 bytes. Record 0 is the header (the record count as four digits, 44
// blanks, CR LF); records 1 to count are 50 bytes each, the first 50 bytes
// of "[YYYY/MM/DD-hh:mm:ss] TEXT\r\n" filled up with zero bytes; zero bytes
// follow the last record. The newest 800 events are kept. The whole image is
// rewritten synchronously at every save, so a torn write is repaired by the
// next one.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "battery.h"
#include "bbroot.h"
#include "driver_manager.h"
#include "file_write.h"
#include "log_driver.h"
#include "temp.h"

namespace {

constexpr int kPathSize = 128;
constexpr int kTextSize = 64;
// The event text starts after "[YYYY/MM/DD-hh:mm:ss] ".
constexpr int kTextOffset = 22;
const char kUnknown[] = "UNKNOWN                   ";

// An event's text fills 26 columns when the voltage has two digits before
// the point, the degrees three digits, the channel count one and the error
// code four: the blanks after the figures are counted for those widths, so
// other figures make the text longer or shorter.
constexpr int kTextColumns = 26;
constexpr int kReadingColumns = 12;   // " 12.5V 045`C"
constexpr int kBootColumns = 16;      // " 12.5V 045`C 2CH"
constexpr int kCodeColumns = 6;       // "(0012)"
constexpr int kStartCodeColumns = 5;  // ":0012"

// What follows an event's name: nothing, the voltage and degrees (and the
// boot's channel count), or the error code when there is one (the start
// error's when it is above 0, the others' when it is not negative).
enum class BootForm { kFixed, kReading, kBoot, kCode, kStartCode };

struct BootText {
    int type;
    BootForm form;
    const char* name;
};

// Types 16 and 17 have none.
const BootText kBootTexts[] = {
    {BOOT_LOG_BOOT, BootForm::kBoot, "BOOT"},
    {BOOT_LOG_DRIVE_ON, BootForm::kFixed, "DRIVE ON"},
    {BOOT_LOG_PARK_ON, BootForm::kFixed, "PARK ON"},
    {BOOT_LOG_DRIVE_TO_PARK, BootForm::kReading, "DRIVE TO PARK"},
    {BOOT_LOG_PARK_TO_DRIVE, BootForm::kReading, "PARK TO DRIVE"},
    {BOOT_LOG_REAR_IN, BootForm::kFixed, "REAR IN"},
    {BOOT_LOG_REAR_OUT, BootForm::kFixed, "REAR OUT"},
    {BOOT_LOG_OFF_DC_OUT, BootForm::kFixed, "OFF-DC OUT"},
    {BOOT_LOG_OFF_KEY, BootForm::kFixed, "OFF-KEY"},
    {BOOT_LOG_OFF_ACC_OUT, BootForm::kFixed, "OFF-ACC OUT"},
    {BOOT_LOG_OFF_LOW_VOLT, BootForm::kReading, "OFF-LOW VOLT"},
    {BOOT_LOG_OFF_TIME_OUT, BootForm::kReading, "OFF-TIME OUT"},
    {BOOT_LOG_OFF_HIGH_TEMP, BootForm::kReading, "OFF-HIGH TEMP"},
    {BOOT_LOG_RESET_PARK, BootForm::kReading, "RESET-PARK"},
    {BOOT_LOG_RESET_DRIVE, BootForm::kReading, "RESET-DRIVE"},
    {BOOT_LOG_RESET, BootForm::kFixed, "RESET"},
    {BOOT_LOG_START_ERROR, BootForm::kStartCode, "START-ERROR"},
    {BOOT_LOG_STOP_ERROR, BootForm::kFixed, "STOP-ERROR"},
    {BOOT_LOG_ENC_ERROR, BootForm::kCode, "ENC-ERROR"},
    {BOOT_LOG_SIG_ERROR, BootForm::kCode, "SIG-ERROR"},
    {BOOT_LOG_ENC_DEAD, BootForm::kFixed, "ENC-DEAD"},
    {BOOT_LOG_BB_ERROR, BootForm::kCode, "BB-ERROR"},
    {BOOT_LOG_GUI_ERROR, BootForm::kCode, "GUI-ERROR"},
    {BOOT_LOG_FORMAT, BootForm::kFixed, "FORMAT"},
    {BOOT_LOG_PARK_GSENSOR_EVT, BootForm::kFixed, "PARK GSENSOR EVT"},
    {BOOT_LOG_WIFI_IN, BootForm::kFixed, "WIFI IN"},
    {BOOT_LOG_WIFI_OUT, BootForm::kFixed, "WIFI OUT"},
    {BOOT_LOG_WIFI_DETECT, BootForm::kFixed, "WIFI DETECT"},
    {BOOT_LOG_NO_WIFI, BootForm::kFixed, "NO WIFI"},
    {BOOT_LOG_SLEEP_IN, BootForm::kReading, "SLEEP IN"},
};

// The header's count: four decimal digits, 0 to 800. False for anything
// else, which no boot log this driver wrote can hold.
bool ParseBootCount(const uint8_t* header, int max, int* count)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (header[i] < '0' || header[i] > '9') return false;
        value = value * 10 + (header[i] - '0');
    }
    if (value > max) return false;
    *count = value;
    return true;
}

}  // namespace

bool BootLogText(int type, int value, float volt, int celsius, int channels, char* out, int size)
{
    const BootText* text = nullptr;
    for (const BootText& t : kBootTexts) {
        if (t.type == type) {
            text = &t;
            break;
        }
    }
    if (!text) {
        std::snprintf(out, size_t(size), "%s", kUnknown);
        return false;
    }
    const char* name = text->name;
    const int rest = kTextColumns - int(std::strlen(name));
    const double v = double(volt);
    const unsigned code = unsigned(value);
    switch (text->form) {
        case BootForm::kBoot:
            std::snprintf(out, size_t(size), "%s %02.1fV %03d`C %dCH%*s", name, v, celsius, channels,
                          rest - kBootColumns, "");
            break;
        case BootForm::kReading:
            std::snprintf(out, size_t(size), "%s %02.1fV %03d`C%*s", name, v, celsius, rest - kReadingColumns, "");
            break;
        case BootForm::kStartCode:
            if (value > 0)
                std::snprintf(out, size_t(size), "%s:%04x%*s", name, code, rest - kStartCodeColumns, "");
            else
                std::snprintf(out, size_t(size), "%-*s", kTextColumns, name);
            break;
        case BootForm::kCode:
            if (value >= 0)
                std::snprintf(out, size_t(size), "%s(%04x)%*s", name, code, rest - kCodeColumns, "");
            else
                std::snprintf(out, size_t(size), "%-*s", kTextColumns, name);
            break;
        case BootForm::kFixed:
            std::snprintf(out, size_t(size), "%-*s", kTextColumns, name);
            break;
    }
    return true;
}

int CLog::BootEnable(int countFlag, int ignored, int* bootCount, int* offCount)
{
    if (protect_.load() >= 1) {
        bootEnabled_ = 0;
        DrvDebug(-1, "[BOOT LOG] BootEnable protect\n");
        return 0;
    }
    char path[kPathSize];
    MakePath(BOOT_LOG_SWITCH_FILE, path, sizeof path);
    if (access(BBPath(path).c_str(), F_OK) == 0) {
        bootEnabled_ = 1;
        DrvDebug(0, "Boot Log %s open. Enable(%d)\n", path, 1);
        return CreatBootLog(countFlag, ignored, bootCount, offCount);
    }
    const int err = errno;
    bootEnabled_ = 0;
    DrvDebug(-1, "Boot Log %s open. Disable(%d). error:%d(%s)\n", path, 0, err, std::strerror(err));
    return 0;
}

void CLog::WriteBootHeader()
{
    char header[BOOT_LOG_RECORD_SIZE + 1];
    std::snprintf(header, sizeof header, "%04u%44s\r\n", unsigned(bootCount_) % 10000u, "");
    std::memcpy(image_, header, BOOT_LOG_RECORD_SIZE);
}

bool CLog::CreateBootFile(const char* path)
{
    const int fd = open(BBPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        DrvDebug(-1, "[BOOT LOG] %s create failed errno(%d)\n", path, errno);
        DrvDebug(0, "[BOOT LOG] create failed\n");
        return false;
    }
    DrvDebug(0, "[BOOT LOG] %s create\n", path);
    // A length that cannot be set still leaves a file the save fills.
    if (ftruncate(fd, off_t(bootLogSize_)) != 0) DrvDebug(-1, "[BOOT LOG] %s truncate error (%d)\n", path, errno);
    close(fd);
    return true;
}

bool CLog::WriteBootImage(const char* path)
{
    const int fd = open(BBPath(path).c_str(), O_RDWR | O_CREAT | O_SYNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && BBWriteAll(fd, image_, size_t(bootLogSize_));
    const int err = errno;
    if (fd >= 0) close(fd);
    if (!ok) DrvDebug(-1, "[BOOT LOG] %s write error. error:%d(%s)\n", path, err, std::strerror(err));
    return ok;
}

int CLog::CreatBootLog(int countFlag, int ignored, int* bootCount, int* offCount)
{
    (void)ignored;
    bootReady_ = 0;
    if (!image_) return 0;
    std::memset(image_, 0, size_t(bootLogSize_));
    if (protect_.load() > 0) {
        DrvDebug(-1, "[BOOT LOG] CreatBootLog protect\n");
        return 0;
    }
    int noBoot = 0, noOff = 0;
    if (!bootCount) bootCount = &noBoot;
    if (!offCount) offCount = &noOff;

    char path[kPathSize];
    MakePath(BOOT_LOG_FILE, path, sizeof path);
    const std::string hostPath = BBPath(path);
    bool fresh = true;
    if (access(hostPath.c_str(), F_OK) == 0) {
        DrvDebug(0, "[BOOT LOG] %s exist\n", path);
        const int fd = open(hostPath.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
        if (fd < 0) {
            // Not readable: left as it is rather than written over.
            DrvDebug(-1, "[BOOT LOG] %s open failed errno(%d)\n", path, errno);
            return 0;
        }
        ssize_t got = 0;
        while (got < bootLogSize_) {
            const ssize_t n = pread(fd, image_ + got, size_t(bootLogSize_ - got), off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        close(fd);
        int count = 0;
        if (ParseBootCount(image_, bootLogMax_, &count)) {
            fresh = false;
            bootCount_ = count;
            if (countFlag > 0) {
                *bootCount = 0;
                *offCount = 0;
                for (int i = 1; i <= count; ++i) {
                    const char* text = reinterpret_cast<const char*>(image_ + i * BOOT_LOG_RECORD_SIZE + kTextOffset);
                    if (std::strncmp(text, "BOOT", 4) == 0) ++*bootCount;
                    if (std::strncmp(text, "OFF-", 4) == 0) ++*offCount;
                }
            }
        } else {
            // A count that is no number from 0 to 800 would index records
            // outside the image: the file is damaged and starts anew.
            DrvDebug(-1, "[BOOT LOG] %s header is damaged. new boot log\n", path);
            std::memset(image_, 0, size_t(bootLogSize_));
        }
    }
    if (fresh) {
        if (!CreateBootFile(path)) return 0;
        bootCount_ = 0;
        WriteBootHeader();
        WriteBootImage(path);
    }
    offLatch_ = 0;
    bootReady_ = 1;
    DrvDebug(0, "[BOOT LOG] total count:%d, bootCount:%d, offCount:%d\n", bootCount_, *bootCount, *offCount);
    BootLogPush(0, BOOT_LOG_BOOT, 0);
    return 1;
}

void CLog::BootLogPush(int subtype, int type, int value)
{
    if (!bootReady_.load()) {
        DrvDebug(0, "BootLogPush Error. Boot Log is not ready\n");
        return;
    }
    const float volt = battery_ ? battery_->GetVoltage() : 0.0f;
    const int celsius = temp_ ? temp_->GetTemperature() : 0;
    char text[kTextSize];
    if (!BootLogText(type, value, volt, celsius, DeviceDrvGetRearCamCount() + 1, text, sizeof text)) {
        DrvDebug(-1, "Boot Log Type is invalid(%d):%s\n", type, text);
        return;
    }
    char line[LOG_LINE_SIZE];
    StampedLine(line, " %s\r\n", text);
    DrvDebug(0, "\n\n[BOOT LOG(%d)] %s\n", protect_.load(), line);
    if (protect_.load() > 0 || !bootEnabled_.load()) return;
    if (offLatch_ == 0) BootLogSave(line);
    // The first event that ends the run is kept; what follows it in this
    // run is only printed.
    if (subtype == 1) offLatch_ = 1;
}

void CLog::BootLogSave(const char* line)
{
    if (!image_ || !line) return;
    if (bootCount_ < bootLogMax_) {
        ++bootCount_;
    } else {
        // The oldest record goes; the others move down one.
        std::memmove(image_ + BOOT_LOG_RECORD_SIZE, image_ + 2 * BOOT_LOG_RECORD_SIZE,
                     size_t(bootLogMax_ - 1) * BOOT_LOG_RECORD_SIZE);
        bootCount_ = bootLogMax_;
    }
    WriteBootHeader();
    uint8_t* record = image_ + bootCount_ * BOOT_LOG_RECORD_SIZE;
    std::memset(record, 0, BOOT_LOG_RECORD_SIZE);
    std::memcpy(record, line, std::min(std::strlen(line), size_t(BOOT_LOG_RECORD_SIZE)));

    char path[kPathSize];
    MakePath(BOOT_LOG_FILE, path, sizeof path);
    // Gone since it was read (the card was cleaned): made again, and the
    // image with its count written into it.
    if (access(BBPath(path).c_str(), F_OK) != 0 && !CreateBootFile(path)) {
        DrvDebug(0, "[BOOT LOG] save failed");
        return;
    }
    if (!WriteBootImage(path)) return;
    DrvDebug(0, "[BOOT LOG] save:%s", line);
}

void CLog::SaveBootOnOffCount(const char* text)
{
    char path[kPathSize];
    MakePath(BOOT_ONOFF_COUNT_FILE, path, sizeof path);
    const int fd = open(BBPath(path).c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) return;
    // Always 128 bytes, the text filled up with zero bytes: a shorter text
    // is never read past its end.
    char block[128] = {};
    if (text) std::memcpy(block, text, strnlen(text, sizeof block));
    if (pwrite(fd, block, sizeof block, 0) != ssize_t(sizeof block))
        DrvDebug(-1, "[BOOT LOG] %s write error. error:%d(%s)\n", path, errno, std::strerror(errno));
    close(fd);
    DrvDebug(0, "[BOOT LOG] save:%s", text ? text : "");
}
