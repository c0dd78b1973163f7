// The simulated S35390A clock chip of the host build. The chip answers at
// three addresses of its bus, each a file of the bus directory that takes
// plain data (listed in the bus file "direct", i2c_bus.h): status 1, status 2
// and the time, two addresses above status 1. The bus file "clock" names the
// time address and the chip, a line "0x32 s35390a".
//
// The time file holds at bytes 0-6 the time as the chip sends it (year - 2000,
// month, day, day of week 1-7, hour, minute, second; BCD, each byte least
// significant bit first) and at bytes 8-15 the physical second (sim_clock.h)
// at which they were true, little-endian int64; 0 means the chip does not
// tick. A read returns the time advanced by the whole physical seconds since
// (calendar, leap years and day of week); bytes that are no BCD time read as
// stored. A write stores the bytes with the physical second of the write and
// clears the power-on flag (0x01) of status 1.
//
// The chip keeps its own offset from the physical time: a simulated sleep
// (the time base) moves it as it moves the system clock, while setting one
// leaves the other. Host only: only *_host.cpp files and the host tools use it.
#pragma once
#include <cstdint>
#include <ctime>

constexpr uint8_t kSimRtcHour24 = 0x40;   // status 1: 24-hour mode
constexpr uint8_t kSimRtcPowerOn = 0x01;  // status 1: power-on (battery lost)

// The seven time bytes as the chip sends them, for the calendar fields of
// `tm` (tm_year, tm_mon, tm_mday, tm_wday, tm_hour, tm_min, tm_sec), and back.
// Decode fails on a byte that is no BCD number or a field out of range.
void SimRtcEncode(const struct tm& tm, uint8_t bytes[7]);
bool SimRtcDecode(const uint8_t bytes[7], struct tm* tm);

// The chip's side of a plain read or write of its open time file (the
// simulated I2C bus calls them for the address its "clock" file names).
bool SimRtcReadTime(int fd, uint8_t* buf, int len);
bool SimRtcWriteTime(int busFd, int addr, int fd, const uint8_t* buf, int len);
