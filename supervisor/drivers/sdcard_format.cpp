// CSDcard: formatting the card and marking its partition FAT32.
#include "sdcard.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "card_fs.h"
#include "cmd_runner.h"

namespace {

constexpr size_t kSector = 512;
constexpr size_t kTypeOffset = 0x1C2;  // type byte of the first partition entry
constexpr uint8_t kFat32Lba = 0x0C;

std::string Joined(const std::vector<std::string>& argv)
{
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}

ssize_t FullPread(int fd, uint8_t* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, buf + done, n - done, off_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += size_t(r);
    }
    return ssize_t(done);
}

}  // namespace

// The card's first partition entry gets type 0x0C (FAT32 with LBA), which
// some readers need to see the freshly made FAT32.
bool CSDcard::UpdatePartitionType(int slot)
{
    DrvDebug(0, "FAT32 info update start\n");
    const std::string disk = "/dev/mmcblk0";
    const std::string part = disk + "p1";
    bool ok = false;
    if (::access(BBPath(part).c_str(), F_OK) != 0) {
        int err = errno;
        DrvDebug(-1, "MMCBLOCK(%s) file is not exist. No Partition Info.  Error:%d(%s)\n", part.c_str(), err,
                 std::strerror(err));
    } else {
        int fd = ::open(BBPath(disk).c_str(), O_RDWR | O_CLOEXEC);
        uint8_t sector[kSector];
        if (fd < 0) {
            int err = errno;
            DrvDebug(-1, "MMCBLOCK(%s) Open Error:%d(%s)\n", disk.c_str(), err, std::strerror(err));
        } else if (FullPread(fd, sector, kSector) < ssize_t(kSector)) {
            int err = errno;
            DrvDebug(-1, "MMCBLOCK(%s) Read Error:%d(%s)\n", disk.c_str(), err, std::strerror(err));
        } else if (sector[kTypeOffset] == kFat32Lba) {
            DrvDebug(-1, "MMCBLOCK(%s) Already info OK. %02X\n", disk.c_str(), sector[kTypeOffset]);
            ok = true;
        } else {
            sector[kTypeOffset] = kFat32Lba;
            if (::pwrite(fd, sector, kSector, 0) != ssize_t(kSector)) {
                int err = errno;
                DrvDebug(-1, "MMCBLOCK(%s) Write Error:%d(%s)\n", disk.c_str(), err, std::strerror(err));
            } else {
                ::fsync(fd);
                uint8_t check[kSector];
                if (FullPread(fd, check, kSector) < ssize_t(kSector)) {
                    int err = errno;
                    DrvDebug(-1, "MMCBLOCK(%s) Verify Read Error:%d(%s)\n", disk.c_str(), err, std::strerror(err));
                } else {
                    ok = check[kTypeOffset] == kFat32Lba;
                    DrvDebug(-1, "MMCBLOCK(%s) Verify %s. %02X\n", disk.c_str(), ok ? "OK" : "ERROR",
                             check[kTypeOffset]);
                }
            }
        }
        if (fd >= 0) ::close(fd);
    }
    DrvDebug(0, "FAT32 info update end\n");
    (void)slot;
    return ok;
}

int CSDcard::Format(int slot)
{
    if (!IndexOk(slot, "Format")) return 0;
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    Slot& s = slots_[0];
    if (!s.mountPath[0] || !s.devPath[0]) {
        DrvDebug(0, "SD[%d] Format Error. Invalid status:%d,%s. ret:%d\n", slot, s.mountState.load(), s.mountPath, 0);
        return 0;
    }
    if (Umount(slot) == 0) {
        // Formatting under a mounted file system would destroy both.
        DrvDebug(-1, "SD[%d] Format Error. %s is still mounted. ret:%d\n", slot, s.mountPath, 0);
        return 0;
    }
    const std::vector<std::string> argv = {"mkfs.fat", "-I", "-v", "-n", label_, "-s64", "-F32", s.devPath};
    DrvDebug(0, "SD[%d] Format:%s\n", slot, Joined(argv).c_str());
    const int rc = BBRunArgv(argv);
    DrvDebug(0, "SD[%d] Format Done\n", slot);
    BBCardSync();
    sleep(1);
    if (rc != 0) DrvDebug(-1, "SD[%d] Format Error. mkfs.fat result:%d\n", slot, rc);
    // The partition is marked before the card is mounted again, so the
    // mount sees the final table; a card that was not formatted keeps its
    // own table.
    if (rc == 0) UpdatePartitionType(slot);

    const int r = Mount(slot);
    // A card that was not formatted keeps its verdict.
    if (rc == 0 && r > 0 && s.mountState.load() == SD_MOUNT_FAT) status_ = SD_STATUS_READY;
    DrvDebug(0, "SD[%d] Format Mount:%d, SDStatus:%d\n", slot, r, status_.load());
    return rc == 0 ? r : 0;
}
