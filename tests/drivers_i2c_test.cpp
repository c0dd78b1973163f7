// I2C chip access against the simulated board's register files, and the
// default chips that scripts/mkroot lays out.
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "i2c_device.h"
#include "sandbox.h"

namespace {

using testing::HasSubstr;

// Sets an environment variable for one scope. The destructor unsets it instead of restoring an
// earlier value, and only the name pointer is kept, so the name has to outlive the object, as a
// string literal does.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name_); }
    const char* name_;
};

// Gives an empty string when the file is too short, so a missing or truncated chip file fails the
// comparison instead of making substr throw.
std::string Bytes(const std::string& file, size_t at, size_t n)
{
    return file.size() >= at + n ? file.substr(at, n) : std::string();
}

TEST(I2cDevice, WriteRegStoresTheDataFromTheRegisterOn)
{
    bbtest::Sandbox sb;
    const std::string chip = "/dev/i2c-3/0x18";
    const std::string before = sb.read(chip);
    ASSERT_EQ(before.size(), 256u);

    ScopedEnv env("BB_DEBUG_I2C", "3");
    testing::internal::CaptureStdout();
    {
        // The inner block destroys the device before the capture ends, because the close line
        // expected below is printed on destruction.
        I2cDevice dev("/dev/i2c-3", 0x18);
        const uint8_t data[] = {0xAA, 0xBB};
        ASSERT_EQ(dev.WriteReg(0x10, data, 2), 0);
        uint8_t back[2] = {};
        ASSERT_EQ(dev.ReadReg(0x10, back, 2), 0);
        EXPECT_EQ(back[0], 0xAA);
        EXPECT_EQ(back[1], 0xBB);
    }
    std::string out = testing::internal::GetCapturedStdout();

    const std::string after = sb.read(chip);
    ASSERT_EQ(after.size(), 256u);
    EXPECT_EQ(Bytes(after, 0x10, 2), std::string("\xAA\xBB"));
    // Nothing else changed.
    EXPECT_EQ(after.substr(0, 0x10), before.substr(0, 0x10));
    // Two bytes written from 0x10 fill 0x10 and 0x11, so the untouched part starts again at 0x12.
    EXPECT_EQ(after.substr(0x12), before.substr(0x12));

    // The log shows the address in hex, shifted left by one bit: 0x18 becomes 30.
    EXPECT_THAT(out, HasSubstr("[/dev/i2c-3] device. addr - 30\n"));
    EXPECT_THAT(out, HasSubstr("[/dev/i2c-3] 30 - Write. length - 2, addr - 10, data(0):aa data(1):bb\n"));
    EXPECT_THAT(out, HasSubstr("[/dev/i2c-3] 30 - Read. length - 2, addr - 10, data(0):aa data(1):bb\n"));
    EXPECT_THAT(out, HasSubstr("[/dev/i2c-3] 30 device close.\n"));
}

TEST(I2cDevice, PlainTransfersUseTheChipsRegisterPointer)
{
    bbtest::Sandbox sb;
    I2cDevice dev("/dev/i2c-3", 0x18);
    const uint8_t sample[] = {0x06, 0x11, 0x22};
    // The first byte only selects the register, so three bytes sent store two, at 0x06 and 0x07.
    ASSERT_EQ(dev.Write(sample, 3), 0);  // [reg 0x06, data...]
    EXPECT_EQ(Bytes(sb.read("/dev/i2c-3/0x18"), 0x06, 2), std::string("\x11\x22"));

    const uint8_t reg = 0x00;
    ASSERT_EQ(dev.Write(&reg, 1), 0);  // select register 0
    uint8_t id[2] = {};
    ASSERT_EQ(dev.Read(id, 2), 0);  // ...and read on from there
    EXPECT_EQ(id[0], 0xFA);
    uint8_t next = 0xFF;
    ASSERT_EQ(dev.Read(&next, 1), 0);  // the pointer moved on past 0x01
    EXPECT_EQ(next, sb.read("/dev/i2c-3/0x18")[2]);

    // A read running off the end wraps to register 0.
    uint8_t wrap[2] = {};
    // The first byte comes from 0xFF and the second from register 0, which holds the identity
    // 0xFA.
    ASSERT_EQ(dev.ReadReg(0xFF, wrap, 2), 0);
    EXPECT_EQ(wrap[1], 0xFA);
}

TEST(I2cDevice, AddressSelectedChipTakesPlainData)
{
    bbtest::Sandbox sb;
    I2cDevice status("/dev/i2c-2", 0x30);
    uint8_t s1 = 0;
    ASSERT_EQ(status.Read(&s1, 1), 0);
    EXPECT_EQ(s1, 0x40);  // 24-hour mode, no power-on flag

    I2cDevice time("/dev/i2c-2", 0x32);
    const uint8_t bytes[7] = {0x24, 0xC0, 0xA0, 0xC0, 0x28, 0xE0, 0x90};
    ASSERT_EQ(time.Write(bytes, 7), 0);
    // No byte is taken as a register number here: all seven land in the file from offset 0.
    EXPECT_EQ(Bytes(sb.read("/dev/i2c-2/0x32"), 0, 7), std::string(reinterpret_cast<const char*>(bytes), 7));
    uint8_t back[7] = {};
    // Reading straight after the write starts at the first byte again, where a chip with a
    // register pointer would carry on behind the written data.
    ASSERT_EQ(time.Read(back, 7), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 7), std::string(reinterpret_cast<const char*>(bytes), 7));
}

TEST(I2cDevice, MissingChipOrBusFailsWithTheLogLines)
{
    bbtest::Sandbox sb;
    // The expected lines carry the shifted address, so 0x30 shows as 60 and 0x18 as 30.
    struct Case {
        const char* bus;
        int address;
        std::string readLine, writeLine;
    } cases[] = {
        // No chip at 0x30 on bus 3: the transfer is not answered.
        {"/dev/i2c-3", 0x30, "[/dev/i2c-3] Read - 60 read error(-1)\n", "[/dev/i2c-3] write error(-1)\n"},
        // No bus at all: the device does not open.
        {"/dev/i2c-7", 0x18, "[/dev/i2c-7] Read - 30 device can't open\n",
         "[/dev/i2c-7] Write - 30 device can't open\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        {
            I2cDevice dev(c.bus, c.address);
            uint8_t buf[4] = {};
            EXPECT_EQ(dev.ReadReg(0x00, buf, 4), -1);
            EXPECT_EQ(dev.Read(buf, 4), -1);
            const uint8_t data[] = {1, 2};
            EXPECT_EQ(dev.WriteReg(0x10, data, 2), -1);
            EXPECT_EQ(dev.Write(data, 2), -1);
            // The object stays usable once the chip shows up.
            if (c.address == 0x30) {
                // This has to come after the four failing calls, since from here on the address
                // answers.
                sb.write("/dev/i2c-3/0x30", std::string(256, '\x5A'));
                EXPECT_EQ(dev.ReadReg(0x00, buf, 1), 0);
                EXPECT_EQ(buf[0], 0x5A);
            }
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr(c.readLine)) << c.bus;
        EXPECT_THAT(out, HasSubstr(c.writeLine)) << c.bus;
    }
    // The failed transfers must not have created the bus as a side effect.
    EXPECT_FALSE(sb.exists("/dev/i2c-7"));
}

TEST(I2cDevice, BadArgumentsAreRefused)
{
    bbtest::Sandbox sb;
    const std::string before = sb.read("/dev/i2c-3/0x18");
    I2cDevice dev("/dev/i2c-3", 0x18);
    uint8_t buf[2] = {};
    EXPECT_EQ(dev.ReadReg(0x00, buf, -1), -1);
    EXPECT_EQ(dev.ReadReg(0x00, nullptr, 2), -1);
    EXPECT_EQ(dev.WriteReg(0x00, nullptr, 2), -1);
    // 65535 data bytes plus the register byte make 65536, beyond a 16-bit length. The buffer holds
    // only two bytes, so the refusal must come before any data is copied.
    EXPECT_EQ(dev.WriteReg(0x00, buf, 65535), -1);  // one byte too many with the register
    EXPECT_EQ(dev.Write(buf, -5), -1);
    EXPECT_EQ(sb.read("/dev/i2c-3/0x18"), before);

    // A path too long for the device record names no device at all.
    I2cDevice longPath(("/dev/" + std::string(200, 'x')).c_str(), 0x18);
    // The constructor reports nothing; the unusable path shows only when a transfer fails.
    EXPECT_EQ(longPath.ReadReg(0x00, buf, 1), -1);
}

TEST(I2cDevice, TransfersFromTwoThreadsEachUseTheirOwnDescriptor)
{
    bbtest::Sandbox sb;
    I2cDevice dev("/dev/i2c-3", 0x18);
    int failures[2] = {0, 0};
    // Each worker writes its own register, 0x20 or 0x21, and counts in its own slot, so the
    // counters need no lock and are read only after both joins.
    auto worker = [&](int k) {
        for (int i = 0; i < 200; ++i) {
            uint8_t id = 0;
            // With a shared register pointer, the other thread's write could move it between
            // select and read, and a byte other than 0xFA would come back.
            if (dev.ReadReg(0x00, &id, 1) != 0 || id != 0xFA) ++failures[k];
            const uint8_t v = uint8_t(i);
            if (dev.WriteReg(uint8_t(0x20 + k), &v, 1) != 0) ++failures[k];
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
}

}  // namespace
