/*
 * Finds a firmware file at the card's root, verifies it whole and writes its images to flash. The
 * check leaves path, header and checksum in g_state, and the writer takes its offsets and sizes
 * from there, so FWUpgradeFileCheck must have returned 1 before FWUpgradeStart runs. The table
 * kImages drives both halves: the check tests the entries it names, and the writer follows its
 * order, using either dd with a compare afterwards or a request to the NAND driver. The first
 * failed image ends the writing and leads to the power-off loop instead of the reboot.
 */
#include "app_fwup.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <regex.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app_drivers.h"
#include "app_process.h"
#include "app_prompt.h"
#include "app_signal.h"
#include "bbroot.h"
#include "board_io.h"
#include "card_fs.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "lcd.h"
#include "nand_boot.h"
#include "trace.h"

namespace {

const char kCardRoot[] = "/mnt/mmc";
const char kRenamedName[] = "firmware.bin";
const char kCopyTool[] = "/bin/dd";

// LED status mode for the final loop when the file stays on the card, after a failed write as well
// as for the keep form.
constexpr int kLedKeptFirmware = 2;

constexpr size_t kVersionLength = 4;  // "1.05"
// sizeof counts the terminating zero of each text, hence the two - 1. The two lengths differ by
// the 5 characters of "_keep": 30 and 35.
constexpr size_t kPlainLength = sizeof kFirmwareNamePrefix - 1 + kVersionLength + sizeof kFirmwareNamePlainEnd - 1;
constexpr size_t kKeepLength = sizeof kFirmwareNamePrefix - 1 + kVersionLength + sizeof kFirmwareNameKeepEnd - 1;
static_assert(kPlainLength == 30 && kKeepLength == 35, "firmware file name lengths");

// The patterns have no anchors and PatternMatch accepts a match anywhere in the name. The exact
// length test in FWUpgradeFileCheck makes the match cover the whole name, so change pattern and
// length together.
const std::string kPlainPattern = std::string(kFirmwareNamePrefix) + "[0-9]\\.[0-9]{2}\\.dat";
const std::string kKeepPattern = std::string(kFirmwareNamePrefix) + "[0-9]\\.[0-9]{2}_keep\\.dat";

// How an image reaches its target: copied by dd to a block device, handed to the NAND driver in
// one request, or not written but counted as done.
enum class Method { CopyTool, BootRequest, Skipped };

// One row per image. `type` and `entry` are separate numberings of the same image: the FW_IMAGE_
// value that FWUpgradeMtd is called with, and the index into the header's entry table.
struct ImageKind {
    int type;
    int entry;          // FirmwareHeader entry
    const char* label;  // in the start and failure lines
    const char* typeLog;
    const char* device;
    Method method;
};

// The write order.
const ImageKind kImages[] = {
    {FW_IMAGE_LOGO, FW_ENTRY_LOGO, "logo", "LOGO\n", "/dev/nanda", Method::CopyTool},
    {FW_IMAGE_UBOOT, FW_ENTRY_UBOOT, "UBoot", "UBOOT\n", "/dev/nanda", Method::BootRequest},
    {FW_IMAGE_BOOT, FW_ENTRY_BOOT, "boot", "BOOT\n", "/dev/nandc", Method::CopyTool},
    {FW_IMAGE_ROOTFS, FW_ENTRY_ROOTFS, "rootfs", "ROOTFS\n", "/dev/nandd", Method::CopyTool},
    {FW_IMAGE_BOOT0, FW_ENTRY_BOOT0, "boot0", "BOOT0\n", "/dev/nanda", Method::BootRequest},
    {FW_IMAGE_ENV, FW_ENTRY_ENV, "Env", "ENV\n", "/dev/nandb", Method::CopyTool},
    {FW_IMAGE_MBR, FW_ENTRY_MBR, "MBR", "FWUpgradeMtd MBR skip\n", "", Method::Skipped},
};

// Equal texts in path[0] and path[1] mean that the file carries the name it was found under;
// RestoreName relies on this.
FWUpgradeState g_state;

// Compares whole values, not bits: 12, which is logo (4) plus uboot (8), finds no row and gives
// null.
const ImageKind* KindOf(int type)
{
    for (const ImageKind& k : kImages)
        if (k.type == type) return &k;
    return nullptr;
}

// The boot-area writer prints without the upgrade log's tag and level.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    BBLogV(0, 0, "", format, ap);
    va_end(ap);
}

// `dst` must be one of the state's path buffers, because the size is fixed; a longer text is cut
// and still terminated. The longest path stored by the check is "/mnt/mmc/" plus a 35-character
// name, 44 characters.
void SetText(char* dst, const std::string& text)
{
    std::snprintf(dst, kFWUpgradePathSize, "%s", text.c_str());
}

bool IsDirectory(const std::string& dir, const dirent* e)
{
    if (e->d_type == DT_DIR) return true;
    // Some file systems give no type, and a link's type says nothing about its target, so these
    // two cases go on to stat, which follows links. If stat fails, the entry counts as no
    // directory.
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
    struct stat st;
    return ::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads up to `length` bytes at offset `at`; the count read.
size_t PreadFull(int fd, uint8_t* buf, size_t length, off_t at)
{
    size_t got = 0;
    while (got < length) {
        // A read may deliver less than asked, so the rest is requested at the advanced offset; an
        // interrupted call is simply repeated.
        const ssize_t n = ::pread(fd, buf + got, length - got, at + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both end the loop. Callers recognise either by a count
        // below `length`.
        if (n <= 0) break;
        got += size_t(n);
    }
    return got;
}

// Every image must lie between the header and the trailer; an entry with a
// zero offset or size is no image.
bool EntriesInside(const FirmwareHeader& h, int64_t fileSize)
{
    for (const ImageKind& k : kImages) {
        const FirmwareImageEntry& e = h.entry[k.entry];
        if (e.offset == 0 || e.size == 0) continue;
        // Widened to 64 bits before adding: an offset and a size of 2000000000 each end at
        // 4000000000, which a 32-bit int cannot hold.
        const int64_t begin = e.offset;
        const int64_t end = begin + int64_t(e.size);
        // An image may begin right after the header and end exactly where the trailer begins; one
        // byte further on either side is refused.
        if (e.offset < 0 || e.size < 0 || begin < int64_t(sizeof(FirmwareHeader)) ||
            end > fileSize - int64_t(sizeof(FirmwareTrailer))) {
            FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s entry outside the image area(offset:%d, size:%d)\n", k.label,
                         e.offset, e.size);
            return false;
        }
    }
    return true;
}

// The target holds the image's bytes. It is flushed first: a write error of
// the flash device shows only when its cached pages are written out.
bool TargetHoldsImage(const char* path, int offset, int size, const char* device)
{
    const int src = ::open(BBPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    const int dst = ::open(BBPath(device).c_str(), O_RDONLY | O_CLOEXEC);
    bool same = src >= 0 && dst >= 0;
    // Syncing works through this read-only descriptor because the cached pages belong to the
    // device, not to the descriptor that wrote them. EINVAL says that the target does not support
    // syncing, so it is not taken as a write error.
    if (same && ::fdatasync(dst) != 0 && errno != EINVAL) same = false;
    constexpr size_t kChunk = 1 << 20;
    std::vector<uint8_t> a, b;
    if (same) {
        a.resize(kChunk);
        b.resize(kChunk);
    }
    // The image starts at `offset` in the file but at 0 on the target. A size of 2500000 is
    // compared in pieces of 1048576, 1048576 and 402848 bytes; a short read on either side counts
    // as a difference.
    for (int64_t done = 0; same && done < size; done += int64_t(kChunk)) {
        const size_t n = size_t(std::min<int64_t>(int64_t(kChunk), size - done));
        same = PreadFull(src, a.data(), n, off_t(offset + done)) == n &&
               PreadFull(dst, b.data(), n, off_t(done)) == n && std::memcmp(a.data(), b.data(), n) == 0;
    }
    if (src >= 0) ::close(src);
    if (dst >= 0) ::close(dst);
    return same;
}

// A plain-form file that was renamed gets its own name back, so that the
// next start in upgrade mode finds it again.
void RestoreName()
{
    // Nothing to undo for the keep form, or when the rename in FWUpgradeFileCheck failed.
    if (std::strcmp(g_state.path[0], g_state.path[1]) == 0) return;
    if (::rename(BBPath(g_state.path[0]).c_str(), BBPath(g_state.path[1]).c_str()) == 0) {
        FWUpgradeLog(0, "rename ok:%s\n", g_state.path[1]);
        // path[0] follows the rename, so it goes on naming the file as it now stands on the card.
        SetText(g_state.path[0], g_state.path[1]);
    } else {
        FWUpgradeLog(-1, "rename error:%s\n", g_state.path[1]);
    }
}

// Removes the file under path[0], the name the images were read from. FWUpgradeStart calls it once
// every image is written, and not for the keep form.
void RemoveWrittenFile()
{
    const char* path = g_state.path[0];
    if (!BBFileExists(path)) return;
    if (::unlink(BBPath(path).c_str()) == 0) {
        FWUpgradeLog(0, "%s firmware dat file delete success.\n", path);
    } else {
        // Saved first, because the calls that follow may change errno.
        const int err = errno;
        FWUpgradeLog(-1, "%s firmware dat file delete error:%d(%s)\n", path, err, std::strerror(err));
    }
    BBCardSync();
}

}  // namespace

void FWUpgradeLog(int level, const char* format, ...)
{
    char* buf = FWUpgradeLogBuffer();
    const int current = FWUpgradeLogLevel();
    // A null buffer means that the log has not been set up; the line is then dropped, as is one
    // above the current level.
    if (!buf || level > current) return;
    // The tag takes 7 characters and the message gets the rest of the buffer; a longer message is
    // cut.
    const int tag = std::snprintf(buf, kFWUpgradeLogSize, "[FWUP] ");
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf + tag, size_t(kFWUpgradeLogSize - tag), format, ap);
    va_end(ap);
    // The finished text is passed through "%s", so a percent sign in it, for instance from a file
    // name, is not read as a format.
    BBLog(current, level, "", "%s", buf);
}

int PatternMatch(const char* pattern, const char* name)
{
    regex_t re;
    // A failed regcomp leaves nothing to free, so this path returns without regfree.
    if (regcomp(&re, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        FWUpgradeLog(-1, "PatternMatch regular expresstion fail  - %s\n", name);
        return 0;
    }
    const int r = regexec(&re, name, 0, nullptr, 0);
    regfree(&re);
    if (r != 0) {
        FWUpgradeLog(4, "PatternMatch not match  - %s\n", name);
        return 0;
    }
    FWUpgradeLog(4, "PatternMatch success  - %s\n", name);
    return 1;
}

int FWUpgradeFileCheck(void)
{
    // Cleared before the first return, so a check that finds nothing leaves empty paths and a
    // header whose entries all read as no image.
    std::memset(&g_state, 0, sizeof g_state);
    g_state.keepFirmware = 0;
    const std::string root = BBPath(kCardRoot);
    if (!BBFileExists(kCardRoot)) {
        FWUpgradeLog(-1, "folder  - %s is not exist.\n", kCardRoot);
        return 0;
    }
    FWUpgradeLog(0, "FWUpgradeFileCheck. Firmware File Check - %s\n", kCardRoot);
    DIR* dir = ::opendir(root.c_str());
    if (!dir) {
        FWUpgradeLog(0, "FWUpgradeFileCheck. Found result:NONE\n");
        return 0;
    }
    std::string name;
    bool keep = false;
    while (const dirent* e = ::readdir(dir)) {
        // The leading-dot test drops "." and ".." along with hidden files.
        if (e->d_name[0] == '.' || IsDirectory(root, e)) continue;
        const size_t length = std::strlen(e->d_name);
        if (length == kPlainLength && PatternMatch(kPlainPattern.c_str(), e->d_name)) {
            // Copied, because the entry belongs to the directory stream and must not be used after
            // closedir.
            name = e->d_name;
            break;
        }
        if (length == kKeepLength && PatternMatch(kKeepPattern.c_str(), e->d_name)) {
            name = e->d_name;
            keep = true;
            break;
        }
    }
    ::closedir(dir);
    if (name.empty()) {
        FWUpgradeLog(0, "FWUpgradeFileCheck. Found result:NONE\n");
        return 0;
    }

    const std::string found = std::string(kCardRoot) + "/" + name;
    // Both names start out the same, so if the rename below fails, the upgrade goes on with the
    // file under its own name.
    SetText(g_state.path[0], found);
    SetText(g_state.path[1], found);
    if (keep) {
        g_state.keepFirmware = 1;
        FWUpgradeLog(0, "don't remove firmware file:%s\n", found.c_str());
    } else {
        const std::string renamed = std::string(kCardRoot) + "/" + kRenamedName;
        // A firmware.bin already on the card is replaced. The new name matches neither pattern, so
        // a later check would not find the file unless RestoreName has put the old name back.
        if (::rename(BBPath(found).c_str(), BBPath(renamed).c_str()) == 0) {
            FWUpgradeLog(0, "rename ok:%s\n", renamed.c_str());
            SetText(g_state.path[0], renamed);
        } else {
            FWUpgradeLog(-1, "rename error:%s\n", renamed.c_str());
        }
        BBCardSync();
    }
    FWUpgradeLog(0, "FWUpgradeFileCheck. Found result:%s\n", g_state.path[0]);
    AppPlayPrompt(AppIsUpgradeMode() > 0 ? kSoundUpgradeMode : kSoundUpgrade, 0);
    return FWUpgradeFileAnalyze(g_state.path[0]);
}

int FWUpgradeFileAnalyze(const char* path)
{
    const std::string host = BBPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze stat fail:%s, error:%d\n", path, errno);
        return 0;
    }
    const int64_t size = int64_t(st.st_size);
    FWUpgradeLog(0, "FWUpgradeFileAnalyze %s - %" PRId64 "\n", path, size);
    uint8_t* buf = nullptr;
    // Where size_t has 32 bits, a file size can exceed it; such a file is reported as out of
    // memory instead of having its size cut by the cast.
    if (uint64_t(size) < SIZE_MAX) {
        // An empty file still gets one byte, since calloc may answer a zero size with null. It
        // then goes on to the verification, fails there and is removed.
        buf = static_cast<uint8_t*>(std::calloc(size_t(size > 0 ? size : 1), 1));
    } else {
        errno = ENOMEM;
    }
    if (!buf) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze malloc fail:%d\n", errno);
        return 0;
    }
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze open fai:%s\n", path);
        std::free(buf);
        return 0;
    }
    // Reaching the end of the file early sets no errno, so the log then shows error:0 and not a
    // leftover value.
    errno = 0;
    // Failures up to this point (stat, memory, open, read) return 0 and leave the file on the
    // card. Removal is kept for a file that was read completely and found invalid.
    if (PreadFull(fd, buf, size_t(size), 0) < size_t(size)) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze read fail:%s, error:%d\n", path, errno);
        std::free(buf);
        ::close(fd);
        return 0;
    }
    ::close(fd);

    constexpr int64_t kTrailer = int64_t(sizeof(FirmwareTrailer));
    // The last byte of the file holds the expected checksum, so the sum covers all bytes before
    // it. The size test keeps size - 1 from wrapping round for an empty file.
    g_state.checksum = size > 0 ? FirmwareChecksum(buf, size_t(size - 1)) : 0;
    FirmwareHeader header;
    std::memset(&header, 0, sizeof header);
    // Tested first, because the copy below takes a whole header out of the buffer.
    bool valid = size >= int64_t(sizeof header);
    if (valid) {
        std::memcpy(&header, buf, sizeof header);
        // Tested in order: the tag at the start of the trailer, the checksum in the last byte,
        // then the entries. The entries are thus looked at only once the checksum has matched.
        valid = std::memcmp(buf + size - kTrailer, kFirmwareTrailerTag, sizeof kFirmwareTrailerTag) == 0 &&
                buf[size - 1] == g_state.checksum && EntriesInside(header, size);
    }
    std::free(buf);
    if (valid) {
        // Stored for a valid file only, whereas the computed checksum is kept in either case.
        g_state.header = header;
        // The header's id fields need not end in a zero, so each is copied into a zeroed buffer
        // one byte longer before it is printed.
        char id1[sizeof header.id1 + 1] = {};
        char id2[sizeof header.id2 + 1] = {};
        std::memcpy(id1, header.id1, sizeof header.id1);
        std::memcpy(id2, header.id2, sizeof header.id2);
        FWUpgradeLog(0, "FWUpgradeFileAnalyze OK(%s, %s, %02x)\n", id1, id2, g_state.checksum);
        return 1;
    }
    FWUpgradeLog(-1, "FWUpgradeFileAnalyze Fail.\n");
    if (::unlink(host.c_str()) == 0) {
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s file delete success.\n", path);
    } else {
        const int err = errno;
        FWUpgradeLog(-1, "FWUpgradeFileAnalyze %s file delete error:%d(%s)\n", path, err, std::strerror(err));
    }
    BBCardSync();
    return 0;
}

int FWUpgradeMtd(int type, const char* path, int offset, int size)
{
    FWUpgradeLog(0, "FWUpgradeMtd start mtd:%d, path:%s fileoffset:%d filesize:%d\n", type, path, offset, size);
    const ImageKind* kind = KindOf(type);
    if (!kind) {
        FWUpgradeLog(-1, "FWUpgradeMtd [%d] : mtd index error.\n", type);
        return -1;
    }
    FWUpgradeLog(0, "%s", kind->typeLog);
    // Answers 1 so that FWUpgradeWriteImages counts the image as done and carries on.
    if (kind->method == Method::Skipped) return 1;
    // Text for the log lines alone, filled in the dd branch; the program itself gets its arguments
    // as a list.
    std::string cmd;
    FWUpgradeLog(0, "FWUpgradeMtd Erase:%s\n", cmd.c_str());

    if (kind->method == Method::BootRequest) {
        // A failure here becomes 0, because -1 from this function stands for a type outside the
        // table.
        if (write_boot0_uboot(type, kind->device, path, offset, size) != 1) {
            FWUpgradeLog(-1, "FWUpgradeMtd [%d] : write fail - %s\n", type, kind->label);
            return 0;
        }
    } else {
        // The image is copied as one block of `size` bytes to the start of the target. skip_bytes
        // makes skip count bytes: with offset 1024, dd passes over 1024 bytes, not 1024 blocks of
        // the image's size.
        const std::vector<std::string> argv = {kCopyTool,
                                               std::string("if=") + path,
                                               std::string("of=") + kind->device,
                                               "ibs=" + std::to_string(size),
                                               "skip=" + std::to_string(offset),
                                               "obs=" + std::to_string(size),
                                               "count=1",
                                               "iflag=skip_bytes"};
        for (const std::string& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
        FWUpgradeLog(0, "cmd : %s\n", cmd.c_str());
        const int rc = BBRunArgv(argv);
        if (rc != 0) {
            FWUpgradeLog(-1, "FWUpgradeMtd [%d] : copy fail(%d) - %s\n", type, rc, kind->device);
            return 0;
        }
        // dd can end with 0 after a short read of its single block, so the exit code alone does
        // not prove that the whole image arrived.
        if (!TargetHoldsImage(path, offset, size, kind->device)) {
            FWUpgradeLog(-1, "FWUpgradeMtd [%d] : verify fail - %s\n", type, kind->device);
            return 0;
        }
    }
    FWUpgradeLog(0, "FWUpgradeMtd Write:%s\n", cmd.c_str());
    return 1;
}

int write_boot0_uboot(int type, const char* device, const char* path, int offset, int size)
{
    (void)device;  // the boot areas are reached through "/dev/nanda" alone
    // 0 stands for no request, so a type other than boot0 and uboot is turned away before the file
    // is opened.
    const unsigned long request = type == FW_IMAGE_BOOT0   ? NAND_BOOT_REQUEST_BOOT0
                                  : type == FW_IMAGE_UBOOT ? NAND_BOOT_REQUEST_UBOOT
                                                           : 0;
    if (!request) {
        Print("[%s] type error!![%d]\n", "write_boot0_uboot", type);
        return -1;
    }
    FILE* f = std::fopen(BBPath(path).c_str(), "rb");
    if (!f) {
        Print("[%s] fopen error!![%s]\n", "write_boot0_uboot", path);
        return -1;
    }
    // Seeking beyond the end of the file succeeds; the short fread below is what catches such an
    // offset.
    if (offset < 0 || fseeko(f, off_t(offset), SEEK_SET) != 0) {
        Print("[%s] fseek error!![%s - %d]\n", "write_boot0_uboot", path, offset);
        std::fclose(f);
        return -1;
    }
    // A size of zero or less gives no buffer and ends in the same failure as a refused allocation.
    void* buf = size > 0 ? std::malloc(size_t(size)) : nullptr;
    if (!buf) {
        Print("[%s] buf malloc fail\n", "write_boot0_uboot");
        std::fclose(f);
        return -1;
    }
    // The whole image is in memory before the driver is asked, so a failed read leaves the boot
    // area untouched.
    const size_t got = std::fread(buf, 1, size_t(size), f);
    std::fclose(f);
    if (got < size_t(size)) {
        Print("[%s] fread error!![%s - %d,%d]\n", "write_boot0_uboot", path, int(got), size);
        std::free(buf);
        return -1;
    }
    int result = 1;
    const int r = NandBootWrite(request, buf, uint32_t(size));
    if (r == NAND_BOOT_OPEN_FAILED) {
        Print("open failed. (errno %d)\n", errno);
        result = -1;
    } else if (r < 0) {
        Print("[ioctl] BLKREADBOOT0 error!![%d]\n", errno);
        result = -1;
    }
    std::free(buf);
    return result;
}

int FWUpgradeWriteImages(const char** failed)
{
    FWUpgradeLog(0, "========================= FWUpgrade Start ============================");
    for (const ImageKind& k : kImages) {
        const FirmwareImageEntry& e = g_state.header.entry[k.entry];
        // The same rule for an absent image as in EntriesInside; both must agree, or an entry that
        // was never range-checked would be written.
        if (e.offset == 0 || e.size == 0) continue;
        FWUpgradeLog(0, "[%s] %s - offset : %d, size : %d\n", "FWUpgradeStart", k.label, e.offset, e.size);
        // Both 0 and -1 stop the sequence. Images written before stay in the flash, which is why
        // FWUpgradeStart does not reboot after a failure.
        if (FWUpgradeMtd(k.type, g_state.path[0], e.offset, e.size) != 1) {
            if (failed) *failed = k.label;
            return 0;
        }
    }
    return 1;
}

void FWUpgradeStart(void)
{
    DeviceDrvPowerHoldOn();
    AppPlayStopWait(1);
    // Only the sound, LED, watchdog, LCD and speaker drivers stay; nothing below
    // reaches another driver.
    DeviceDrvDestroy();
    BBCardSync();

    const char* failed = "";
    const bool written = FWUpgradeWriteImages(&failed) == 1;
    // A failed image ends like the keep form: the file stays for another
    // try and the unit is only let go, never rebooted into what was written.
    const bool keep = g_state.keepFirmware != 0 || !written;
    if (!written) {
        // Must come after the writing, which reads the file through path[0].
        RestoreName();
        FWUpgradeLog(-1, "Firmware Upgrade Failed(%s). Firmware file kept, no reboot\n", failed);
        BBCardSync();
    } else if (!keep) {
        RemoveWrittenFile();
        sleep(2);
    }
    if (written) FWUpgradeLog(0, "Firmware Upgrade Finished. System Reboot\n");
    sleep(2);
    // The LCD driver outlives DeviceDrvDestroy, so the screen can be switched off here before its
    // driver is closed.
    if (CLcd* lcd = g_driverRefs.lcd) {
        lcd->LcdOff();
        lcd->Destroy();
    }
    if (keep) AppLedSetStatusMode(kLedKeptFirmware);
    // The power-off or reboot is asked for again every second until the unit goes down. A stop
    // signal is looked at on each pass, so one that arrives during the writing takes effect here.
    for (;;) {
        if (int sig = AppStopRequested()) AppSignalStop(sig);
        if (keep) {
            DeviceDrvPowerHoldOff();
        } else {
            DeviceDrvReboot(1);
        }
        sleep(1);
        FWUpgradeLog(0, "Reboot\n");
    }
}

const char* FWUpgradeGetPath(int n)
{
    // The pointer leads into the live state: the next FWUpgradeFileCheck changes the text behind
    // it.
    return n >= 0 && n < 2 ? g_state.path[n] : nullptr;
}

const FWUpgradeState& FWUpgradeGetState(void)
{
    // A reference, not a copy; take a copy of what has to outlast the next check.
    return g_state;
}
