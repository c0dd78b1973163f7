// Real-time clock: keeps the system clock and the battery-backed clock chip
// in step. At start-up it looks for the S35390A on "/dev/i2c-2", checks it
// (resetting it to 2020-01-01 00:00:00 when it lost its time) and sets the
// system clock from it; afterwards the supervisor sets the time through it,
// reads the chip after a wake-up and lets it move the clock on by a second a
// day. The DS1337 and EM3027 paths serve a kept chip device, which only a
// caller that attaches one uses. No thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "driver_table.h"
#include "plain_driver.h"

class I2cDevice;

#define RTC_I2C_BUS "/dev/i2c-2"

enum RtcType : int32_t {
    RTC_TYPE_NONE = 0,  // the system clock only
    RTC_TYPE_DS1337 = 2,
    RTC_TYPE_EM3027 = 3,
    RTC_TYPE_S35390A = 4,
};

class CRtc : public CPlainDriver {
public:
    // Detects the chip and sets the system clock from it.
    CRtc(int id, const char* name);
    ~CRtc() override;

    int Create() override;  // the detection
    int Destroy() override;

    int GetRtcReset() const { return rtcReset_.load(); }
    // Also restarts the count of TimeAdjust.
    void ClearRtcReset();
    int GetRtcType() const { return rtcType_.load(); }
    int GetAdjustCount() const { return adjustCount_.load(); }

    // The chip's time: 1 read, 0 failed or no chip (tm left alone then).
    int GetRTCTime(struct tm* tm);
    // The chip's time, or the system's when the chip cannot be read: 1.
    int GetTime(struct tm* tm);
    // Sets the system clock to the local time `tm` (normalised on the way)
    // and, when `write` > 0, the chip. 1 when the clock was set; 0 when the
    // time is none or the clock refused it.
    int SetSystemRtcTime(struct tm* tm, int write);
    int SetTime(struct tm* tm, int write);
    // Called every four hours: the sixth call moves the clock (and the chip)
    // one second on. Always 1.
    int TimeAdjust();

    // The DS1337 and EM3027 on a kept device (the driver owns it from here;
    // none of this system's callers attach one).
    void AttachDevice(I2cDevice* device);
    void InitDs1337();
    void InitEm3027();
    int IsDeviceReadable();
    int IsEm3027() const { return rtcType_.load() == RTC_TYPE_EM3027 ? 1 : 0; }
    int Em3027GetTemperature();
    uint32_t Em3027ReadUserWord(int n);
    int Em3027WriteUserWord(int n, uint32_t value);

private:
    int Detect();
    void S35390AInit();
    int S35390ATransfer(int address, bool read, uint8_t* data, int length);
    int KeptRead(uint8_t reg, uint8_t* data, int length);
    int KeptWrite(uint8_t reg, const uint8_t* data, int length);
    int TransferTime(int type, bool read, uint8_t regs[7]);
    int ReadTime(int type, struct tm* tm);
    int WriteTime(int type, const struct tm& tm);
    int Em3027EepromWait();
    int Em3027EepromWrite(uint8_t address, uint8_t value);
    void ResetBanner(const char* chip, int rule);
    int WriteChip(const struct tm& tm);

    std::mutex chipLock_;          // every chip transfer
    I2cDevice* device_ = nullptr;  // the kept device of the DS1337 / EM3027
    std::atomic<int> rtcReset_{0};
    std::atomic<int> rtcType_{RTC_TYPE_NONE};
    std::atomic<int> adjustCount_{0};
};
