// The NAND driver's boot-area requests. boot0 and u-boot are not written
// through a partition: the driver behind "/dev/nanda" takes each image whole
// in one request and places it in its boot area.
//
// On the unit the request is an ioctl on "/dev/nanda". In host mode the boot
// areas are the files sim/nand/boot0 and sim/nand/uboot of the sandbox, each
// replaced whole or not at all; every request is noted as
// "nand-boot 0x767F LENGTH" in sim/calls.log, and a boot area listed in
// sim/nand/fail (one target a line) fails with EIO before anything is written.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr unsigned long NAND_BOOT_REQUEST_BOOT0 = 0x767F;
constexpr unsigned long NAND_BOOT_REQUEST_UBOOT = 0x7680;

// The requests' argument: the image in memory and its length.
struct NAND_BOOT_WRITE {
    const void* data;
    uint32_t length;
};
static_assert(offsetof(NAND_BOOT_WRITE, data) == 0, "NAND_BOOT_WRITE.data");
static_assert(offsetof(NAND_BOOT_WRITE, length) == sizeof(void*), "NAND_BOOT_WRITE.length follows the pointer");
static_assert(sizeof(NAND_BOOT_WRITE) == 2 * sizeof(void*), "NAND_BOOT_WRITE is two words");

// The device could not be opened (errno set); the request was not made.
constexpr int NAND_BOOT_OPEN_FAILED = -2;

// Opens "/dev/nanda" read-write and non-blocking, makes the request with
// {data, length}, closes it. Returns the request's result (>= 0 done, -1
// with errno when it failed), or NAND_BOOT_OPEN_FAILED. In host mode a
// request other than the two above fails with EINVAL.
int NandBootWrite(unsigned long request, const void* data, uint32_t length);
