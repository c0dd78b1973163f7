// One chip on an I2C bus: register and raw transfers, each one combined
// I2C_RDWR transfer on its own descriptor (i2c_bus.h), opened and closed
// around it, so transfers from two threads never share a descriptor.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct i2c_msg;

class I2cDevice {
public:
    // `devicePath` such as "/dev/i2c-3" (shorter than 128 characters),
    // `address` the chip's 7-bit address.
    I2cDevice(const char* devicePath, int address);
    ~I2cDevice();
    I2cDevice(const I2cDevice&) = delete;
    I2cDevice& operator=(const I2cDevice&) = delete;

    // Each returns 0 on success, -1 on failure (logged at level -1).
    int ReadReg(uint8_t reg, uint8_t* data, int length);
    int Read(uint8_t* data, int length);
    int WriteReg(uint8_t reg, const uint8_t* data, int length);
    int Write(const uint8_t* data, int length);

    // "[path] " and the message, when level <= BB_DEBUG_I2C.
    void Log(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    int Address() const { return address_; }

private:
    int Transfer(bool read, struct i2c_msg* msgs, int count);
    // A read or write of `length` bytes, after the register address `*reg`
    // when `reg` is given.
    int ReadFrom(const uint8_t* reg, uint8_t* data, int length);
    int WriteTo(const uint8_t* reg, const uint8_t* data, int length);
    // With BB_DEBUG_I2C above 2: "ADDR - `what`. length - N," (and
    // " addr - REG,") and the bytes.
    void TraceTransfer(const char* what, const uint8_t* reg, const uint8_t* data, int length);
    void TraceBytes(const char* head, const uint8_t* data, int length);

    char path_[128];
    int debugLevel_ = 0;
    char* line_ = nullptr;     // 1024 bytes, the line Log builds
    std::atomic<int> fd_{-1};  // descriptor of the latest transfer, -1 between transfers
    int address_ = 0;
    std::mutex logLock_;
};
