// CSDcard: card detect, write-protect and read-only tests, and the verdict.
#include "sdcard.h"

#include <cstdio>
#include <cstring>
#include <glob.h>
#include <string>

#include "bbroot.h"
#include "board_io.h"
#include "cmd_runner.h"
#include "sdcard_text.h"

namespace {

const char kInsert0[] = "/sys/devices/platform/soc/sdc0/sunxi_insert";
const char kInsert1[] = "/sys/devices/platform/soc/sdc1/sunxi_insert";
// A pattern, because the directory below mmc0 is named after the card's address on the bus.
const char kExtCsd[] = "/sys/kernel/debug/mmc0/mmc*/ext_csd";
const char kCsd0[] = "/sys/block/mmcblk0/device/csd";
constexpr size_t kDetectMax = 255;
constexpr size_t kLineMax = 256;

// What "cat PATTERN" prints, up to `max` bytes: the files the pattern names
// inside the sandbox, one after another; "" when there is none.
std::string CatFiles(const std::string& unitPattern, size_t max)
{
    std::string out;
    glob_t g;
    std::memset(&g, 0, sizeof g);
    // The pattern is expanded in its BBPath form, so each hit goes back through BBUnitPath before
    // it is read. A file that can't be read is skipped.
    if (::glob(BBPath(unitPattern).c_str(), 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc && out.size() < max; ++i) {
            std::string text;
            if (BBReadFile(BBUnitPath(g.gl_pathv[i]), &text)) out += text;
        }
    }
    ::globfree(&g);
    // The loop checks the length only between files, so the last one may have gone past the limit.
    if (out.size() > max) out.resize(max);
    return out;
}

// Keeps the newline: "ab\ncd" gives "ab\n". A blank first line is therefore not empty, and
// WriteProtectCheck takes it as data.
std::string FirstLine(const std::string& text, size_t max)
{
    size_t nl = text.find('\n');
    std::string line = text.substr(0, nl == std::string::npos ? text.size() : nl + 1);
    return line.size() > max ? line.substr(0, max) : line;
}

}  // namespace

int CSDcard::ReadInsertState(int slot)
{
    // The card-detect line is read as "cat" would print it.
    const std::string text = CatFiles(slot == 0 ? kInsert0 : kInsert1, kDetectMax);
    // A detect file that is missing or unreadable gives an empty text and so counts as no card.
    if (text.find("inserted") != std::string::npos) {
        std::printf("sdcard insert\n");
        std::fflush(stdout);
        return 1;
    }
    std::printf("sdcard detection failed, re insert!!\n");
    std::fflush(stdout);
    return 0;
}

int CSDcard::IsInserted(int slot)
{
    if (!IndexOk(slot, "IsInserted")) return 0;
    return ReadInsertState(0);
}

int CSDcard::WriteProtectCheck(int slot)
{
    if (!IndexOk(slot, "WriteProtectCheck")) return 0;
    // In order of preference: the first source that yields a line decides, even when it says
    // unprotected, and the second is read only when the first gives nothing.
    const char* const paths[] = {kExtCsd, kCsd0};
    int result = 0;
    std::string last;
    for (const char* path : paths) {
        DrvDebug(0, "SD%d Write Protect Path:%s\n", slot, path);
        std::string line = FirstLine(CatFiles(path, kLineMax), kLineMax);
        if (line.empty()) {
            DrvDebug(0, "SD%d Write Protect Data Empty\n", slot);
            continue;
        }
        if (line.back() == '\n' || line.back() == '\r') line.pop_back();
        DrvDebug(0, "SD%d Write Protect Data(%d):%s\n", slot, int(line.size()), line.c_str());
        last = line;
        char digit = 0;
        int value = 0;
        result = SdWriteProtectOf(line, &digit, &value);
        if (result) {
            const char shown[2] = {digit, '\0'};
            DrvDebug(0, "\n\nSD%d Write Protect(%s, %x)\n\n", slot, shown, unsigned(value));
        }
        break;
    }
    DrvDebug(0, "SD%d Write Protect Check. Result:%d(%s)\n", slot, result, last.c_str());
    return result;
}

int CSDcard::ReadOnlyCheck(int slot)
{
    if (!IndexOk(slot, "ReadOnlyCheck")) return -1;
    // Held just to copy the path, so a direct call doesn't block card operations while the mount
    // tool runs. Under CheckCard the lock stays held, as that caller owns it too.
    std::unique_lock<std::recursive_mutex> lock(opLock_);
    const std::string dev = slots_[0].devPath;
    lock.unlock();
    // The mount list is filtered here, not by a shell pipeline: the same
    // "mount" tool, the same grep and awk result.
    std::string list;
    if (BBRunArgv({"mount"}, &list) < 0) {
        DrvDebug(0, "SD%d Read-Only Check. Result:%d(%s)\n", slot, -1, "");
        // CheckCard tests for 0 alone, so a list that can't be had does not fail the card.
        return -1;
    }
    const std::string text = FirstLine(SdMountOptionsOf(list, dev), 255);
    int result = 1;
    // Options starting with "ro" give 0. Those starting with "rw" give 1, and so does an empty
    // text when the device isn't in the list.
    if (text.compare(0, 2, "ro") == 0) {
        DrvDebug(-1, "SD%d Read-Only detected(%s)\n", slot, dev.c_str());
        result = 0;
    }
    DrvDebug(0, "SD%d Read-Only Check. Result:%d(%s)\n", slot, result, text.c_str());
    return result;
}

void CSDcard::CheckCard(int slot)
{
    if (!IndexOk(slot, "CheckCard")) return;
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    // The first test that fails sets the status and ends the check. Mounting comes first because
    // the read-only test and the size need a mounted file system; it relies on the paths set by
    // FindDevice.
    if (Mount(slot) == 0) {
        status_ = SD_STATUS_NEED_FORMAT;
        Event("[EVENT] SD%d NEED FORMAT\n", slot);
        return;
    }
    // Asked before the read-only test, so a protected card that is also mounted read-only is
    // reported as protected and not as needing a format.
    if (WriteProtectCheck(slot) > 0) {
        status_ = SD_STATUS_WRITE_PROTECT;
        Event("[EVENT] SD%d Write Protect ERROR\n", slot);
        return;
    }
    if (ReadOnlyCheck(slot) == 0) {
        status_ = SD_STATUS_NEED_FORMAT;
        Event("[EVENT] SD%d Read-Only ERROR\n", slot);
        return;
    }
    // Leaves before DiskSize, so an exFAT card is not measured: at start it is reported with size
    // 0, and neither limit applies to it.
    if (slots_[0].mountState.load() == SD_MOUNT_EXFAT) {
        status_ = SD_STATUS_EXFAT;
        Event("[EVENT] SD%d EXFAT\n", slot);
        return;
    }
    const int size = DiskSize(slot);
    // Read after DiskSize, which refreshes it.
    const int cluster = slots_[0].clusterKB.load();
    DrvDebug(0, "SD[%d] Cluster size:%d KBytes\n", slot, cluster);
    // A failed measurement returns 0 and ends here too. A card of 7500 MB is not supported
    // whatever its clusters; one of 15000 MB needs a format with 16 KB clusters and passes with 32
    // KB, which is what Format's 64 sectors of 512 bytes give.
    if (size < kSdMinSizeMB) {
        status_ = SD_STATUS_NOT_SUPPORT;
        Event("[EVENT] SD%d NOT SUPPORT\n", slot);
    } else if (cluster < kSdMinClusterKB) {
        status_ = SD_STATUS_NEED_FORMAT;
        Event("[EVENT] SD%d NEED FORMAT\n", slot);
    } else {
        Event("[EVENT] SD%d INSERT\n", slot);
    }
}
