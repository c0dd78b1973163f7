/*
 * Performs register and raw transfers with one I2C chip and logs them. The public calls differ
 * only in whether they pass a register address; ReadFrom and WriteTo check the length and build
 * the messages, and Transfer opens the bus, runs them and closes it again. The log line buffer is
 * the state that concurrent calls share, which is why Log takes a lock.
 */
#include "i2c_device.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "i2c_bus.h"
#include "system_msg.h"

namespace {
constexpr int kLineSize = 1024;
constexpr int kMaxLength = 65535;  // a message length is 16 bits
}  // namespace

I2cDevice::I2cDevice(const char* devicePath, int address)
{
    std::memset(path_, 0, sizeof path_);
    // A longer path would name another device once cut; it stays empty and
    // every transfer fails to open instead.
    if (devicePath && std::strlen(devicePath) < sizeof path_) std::strcpy(path_, devicePath);
    // An unset or non-numeric variable gives level 0, which still lets the failures at level -1
    // through.
    const char* level = std::getenv("BB_DEBUG_I2C");
    debugLevel_ = level ? std::atoi(level) : 0;
    line_ = static_cast<char*>(bbMemAlloc(kLineSize));
    if (line_) std::memset(line_, 0, kLineSize);
    address_ = address;
    Log(0, "device. addr - %x\n", address_ << 1);
}

I2cDevice::~I2cDevice()
{
    // Logged before the buffer is freed, because Log builds its text in line_.
    Log(0, "%x device close.\n", address_ << 1);
    if (line_) {
        bbMemFree(line_);
        line_ = nullptr;
    }
}

// Prints nothing when the buffer could not be allocated. Text beyond 1023 characters, path prefix
// included, is cut.
void I2cDevice::Log(int level, const char* fmt, ...)
{
    if (!line_ || level > debugLevel_) return;
    std::lock_guard<std::mutex> lock(logLock_);
    std::memset(line_, 0, kLineSize);
    int n = std::snprintf(line_, kLineSize, "[%s] ", path_);
    if (n < 0 || n >= kLineSize) n = 0;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line_ + n, size_t(kLineSize - n), fmt, ap);
    va_end(ap);
    std::printf("%s", line_);
    std::fflush(stdout);
}

// The bytes are gathered into one string so that a dump is a single Log call and other threads
// cannot print in its middle; Log's limit cuts long dumps.
void I2cDevice::TraceBytes(const char* head, const uint8_t* data, int length)
{
    std::string text = head;
    char item[32];
    for (int i = 0; i < length; ++i) {
        std::snprintf(item, sizeof item, " data(%d):%x", i, unsigned(data[i]));
        text += item;
    }
    Log(3, "%s\n", text.c_str());
}

int I2cDevice::Transfer(bool read, struct i2c_msg* msgs, int count)
{
    int fd = BBI2cOpen(path_);
    if (fd < 0) {
        Log(-1, read ? "Read - %x device can't open\n" : "Write - %x device can't open\n", address_ << 1);
        return -1;
    }
    fd_ = fd;
    struct i2c_rdwr_ioctl_data data;
    data.msgs = msgs;
    data.nmsgs = unsigned(count);
    int rc = BBI2cTransfer(fd, &data);
    // Closed before the result is examined, so a failed transfer does not leak the descriptor.
    BBI2cClose(fd);
    fd_ = -1;
    if (rc < 0) {
        if (read) {
            Log(-1, "Read - %x read error(%d)\n", address_ << 1, rc);
        } else {
            Log(-1, "write error(%d)\n", rc);
        }
        return -1;
    }
    return 0;
}

void I2cDevice::TraceTransfer(const char* what, const uint8_t* reg, const uint8_t* data, int length)
{
    // Matches the level 3 used in TraceBytes and saves building a string that Log would drop.
    if (debugLevel_ <= 2) return;
    char head[96];
    if (reg) {
        std::snprintf(head, sizeof head, "%x - %s. length - %d, addr - %x,", address_ << 1, what, length,
                      unsigned(*reg));
    } else {
        std::snprintf(head, sizeof head, "%x - %s. length - %d,", address_ << 1, what, length);
    }
    TraceBytes(head, data, length);
}

int I2cDevice::ReadFrom(const uint8_t* reg, uint8_t* data, int length)
{
    if (length < 0 || length > kMaxLength || (length > 0 && !data)) {
        Log(-1, "Read - %x bad length(%d)\n", address_ << 1, length);
        return -1;
    }
    uint8_t regByte = reg ? *reg : 0;
    struct i2c_msg msgs[2];
    int count = 0;
    // With a register, the address write and the read travel as two messages of one transfer, with
    // no stop between them that would let another bus user move the chip's register pointer.
    // Without one, only the read is sent.
    if (reg) msgs[count++] = {uint16_t(address_), 0, 1, &regByte};
    msgs[count++] = {uint16_t(address_), I2C_M_RD, uint16_t(length), data};
    if (Transfer(true, msgs, count) < 0) return -1;
    // Traced after the transfer, since the buffer holds nothing read before it.
    TraceTransfer("Read", reg, data, length);
    return 0;
}

int I2cDevice::WriteTo(const uint8_t* reg, const uint8_t* data, int length)
{
    // The register address goes before the data, in the same message.
    const int prefix = reg ? 1 : 0;
    // The register byte counts towards the 16-bit length, so a register write carries at most
    // 65534 data bytes. Length 0 with a register sends the address alone.
    if (length < 0 || length > kMaxLength - prefix || (length > 0 && !data)) {
        Log(-1, "Write - %x bad length(%d)\n", address_ << 1, length);
        return -1;
    }
    const int total = length + prefix;
    uint8_t* buf = static_cast<uint8_t*>(bbMemAlloc(total > 0 ? total : 1));
    if (!buf) {
        Log(-1, "Write - %x no memory\n", address_ << 1);
        return -1;
    }
    if (reg) buf[0] = *reg;
    if (length > 0) std::memcpy(buf + prefix, data, size_t(length));
    TraceTransfer("Write", reg, data, length);
    struct i2c_msg msg = {uint16_t(address_), 0, uint16_t(total), buf};
    int rc = Transfer(false, &msg, 1);
    // Transfer is synchronous, so the buffer can go on success and failure alike.
    bbMemFree(buf);
    return rc;
}

int I2cDevice::ReadReg(uint8_t reg, uint8_t* data, int length)
{
    return ReadFrom(&reg, data, length);
}

int I2cDevice::Read(uint8_t* data, int length)
{
    return ReadFrom(nullptr, data, length);
}

int I2cDevice::WriteReg(uint8_t reg, const uint8_t* data, int length)
{
    return WriteTo(&reg, data, length);
}

int I2cDevice::Write(const uint8_t* data, int length)
{
    return WriteTo(nullptr, data, length);
}
