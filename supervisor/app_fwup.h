// Firmware upgrade from the card. In upgrade mode, once the first card is
// ready, FWUpgradeFileCheck finds the firmware file at the card's root and
// verifies it whole (trailer, checksum, every image entry); FWUpgradeStart
// then writes its images to the flash one after the other and reboots, or
// powers off for a file of the keep form. A failed image stops the sequence:
// the file is kept under its original name and the unit is never rebooted
// into a half-written firmware. Everything runs on the state machine's thread.
#pragma once

#include <cstdint>

#include "firmware_file.h"

// Image types, in the order FWUpgradeStart writes them: logo, uboot, boot,
// rootfs, boot0, env, MBR.
enum FirmwareImageType {
    FW_IMAGE_BOOT0 = 1,
    FW_IMAGE_ENV = 2,
    FW_IMAGE_LOGO = 4,
    FW_IMAGE_UBOOT = 8,
    FW_IMAGE_BOOT = 16,
    FW_IMAGE_ROOTFS = 32,
    FW_IMAGE_MBR = 64,
};

// The upgrade state, cleared by every FWUpgradeFileCheck.
constexpr int kFWUpgradePathSize = 128;
struct FWUpgradeState {
    // [0]: the file to write; [1]: its name as found, before the rename to
    // "firmware.bin" (unit paths).
    char path[2][kFWUpgradePathSize];
    FirmwareHeader header;  // of the verified file
    uint8_t checksum;       // the one computed
    int32_t keepFirmware;   // 1: keep form (kept on the card, power off at the end)
};

// "[FWUP] " lines on standard output up to the level of BB_DEBUG_FWUP, once
// FWUpgradeLogInit has set the log up: -1 errors, 0 progress, 4 pattern
// results.
void FWUpgradeLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// 1 when the POSIX extended expression matches somewhere in name, ignoring
// case; 0 for no match or a pattern that does not compile.
int PatternMatch(const char* pattern, const char* name);

// Finds the first firmware file at the card's root in directory order,
// renames a plain-form one to "firmware.bin", announces the upgrade and
// answers FWUpgradeFileAnalyze of it; 0 when there is none.
int FWUpgradeFileCheck(void);

// 1 when the file is a valid firmware file (its header is then kept in the
// upgrade state); 0 otherwise. A file that fails the verification (trailer,
// checksum, an image entry outside the image area) is removed.
int FWUpgradeFileAnalyze(const char* path);

// Writes the image of one type from the file to its flash target and checks
// it: 1 written (or the MBR, skipped), 0 the write failed, -1 a type outside
// the image table.
int FWUpgradeMtd(int type, const char* path, int offset, int size);

// The boot0 (type 1) and uboot (type 8) images go to the NAND driver in one
// request each. 1 when written, -1 on a failed open, seek, read, device open
// or request.
int write_boot0_uboot(int type, const char* device, const char* path, int offset, int size);

// Writes every image of the verified file in table order and stops at the
// first that fails. 1 when all were written; 0 with *failed set to the
// failed image's label ("logo", "UBoot", "boot", "rootfs", "boot0", "Env").
int FWUpgradeWriteImages(const char** failed);

// Shuts the drivers down, writes the firmware and ends in the reboot or
// power-off loop. Does not return (a stop signal still ends the supervisor
// in order once the writing is done).
[[noreturn]] void FWUpgradeStart(void);

// The n-th text buffer of the upgrade state (0 or 1), null for another n.
const char* FWUpgradeGetPath(int n);

// The upgrade state as the last check left it.
const FWUpgradeState& FWUpgradeGetState(void);
