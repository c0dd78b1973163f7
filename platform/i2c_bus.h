// I2C transfers: one combined I2C_RDWR transfer on a bus's character device.
//
// On the unit these are open(2), ioctl(I2C_RDWR) and close(2) on /dev/i2c-N.
// In host mode the bus is the directory BB_ROOT/dev/i2c-N/ of the simulated
// board, and a chip on it is a file named by its 7-bit address in lower-case
// hex ("0x18"), 256 bytes, one per register:
//   - a write message [reg, data...] sets the chip's register pointer to reg
//     and stores the data from reg on; a read message returns bytes from the
//     pointer; the pointer moves on past every byte (wrapping at 256), so a
//     read after a write of [reg] returns bytes from reg;
//   - chips that select the register by their address (listed one address a
//     line in the bus's file "direct") take plain data: a write stores from
//     byte 0 on and a read returns bytes from byte 0;
//   - the clock chip's time register (named in the bus's file "clock") ticks
//     on the board's physical time (sim_rtc.h);
//   - a chip with no file does not answer: the transfer fails with ENXIO;
//   - a transfer holds flock on the bus directory throughout, so a tool that
//     changes several registers at once takes the same lock.
// No real /dev/i2c-* is opened in host mode.
#pragma once
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

// Opens the bus for one transfer. A descriptor, or -1 with errno set.
int BBI2cOpen(const char* devicePath);
// The I2C_RDWR request: the number of messages done, or -1 with errno set.
int BBI2cTransfer(int fd, struct i2c_rdwr_ioctl_data* data);
int BBI2cClose(int fd);
