// CSDcard: finding the card's block device, mounting, unmounting, size.
#include "sdcard.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "card_fs.h"
#include "card_mount.h"
#include "cmd_runner.h"

namespace {

// With the 500 ms pause, an empty slot takes about 2.5 s to be given up, and opLock_ is held all
// that time.
constexpr int kFindTries = 5;
constexpr int kFindRetryMs = 500;
constexpr int kMountTries = 20;
constexpr int kUmountTries = 11;
const char kEquals[] = "========================================================";

bool DeviceExists(const char* unitPath)
{
    return ::access(BBPath(unitPath).c_str(), F_OK) == 0;
}

// Takes only the slot's 64-byte arrays; longer text is cut to 63 characters and always terminated.
void Copy(char (&to)[64], const std::string& from)
{
    std::snprintf(to, sizeof to, "%s", from.c_str());
}

// Guards the upper end only; the callers pass block counts and sizes, which aren't negative.
int32_t Clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

}  // namespace

// True only when the call succeeded and a file system is mounted at the path. The type, result and
// error are filled in either way, so that Mount and Umount can log them after a false.
bool CSDcard::Statfs(const char* path, long* type, int* rc, int* err)
{
    BBCardFsInfo info;
    errno = 0;
    *rc = BBCardStatfsInfo(path, &info);
    *err = *rc != 0 ? errno : 0;
    *type = info.fType;
    return *rc == 0 && info.mounted;
}

int CSDcard::FindDevice(int slot)
{
    if (!IndexOk(slot, "FindDevice")) return 0;
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    Slot& s = slots_[0];
    const std::string disk = "mmcblk0";
    int result = 0, retry = 0;
    for (; retry < kFindTries; ++retry) {
        // The first partition is preferred; the whole disk is the fallback for a card without a
        // partition table. The names are written before each test, so on a hit they already
        // describe the device found.
        Copy(s.kernelName, disk + "p1");
        Copy(s.devPath, "/dev/" + disk + "p1");
        if (DeviceExists(s.devPath)) {
            result = 1;
            break;
        }
        Copy(s.kernelName, disk);
        Copy(s.devPath, "/dev/" + disk);
        if (DeviceExists(s.devPath)) {
            result = 1;
            break;
        }
        // Empty paths are how the other steps know there is no card: Mount and Format both refuse
        // to work without them.
        s.kernelName[0] = s.devPath[0] = s.mountPath[0] = '\0';
        // Gives the device node time to appear after an insertion; a stop ends the wait and the
        // search.
        if (!SleepPoll(kFindRetryMs)) break;
        DrvDebug(-1, "SDcard[%d] %d(retry:%d). SD found retry.\n", slot, 0, retry);
    }
    if (result) Copy(s.mountPath, "/mnt/mmc");
    DrvDebug(0, "SDcard[%d] %d(retry:%d) - mmc:%s, dev:%s, mount:%s\n", slot, result, retry, s.kernelName, s.devPath,
             s.mountPath);
    return result;
}

// Returns 1 for FAT and exFAT alike; the caller reads mountState to tell them apart. A FAT card
// normally takes two rounds: the first mounts it, the second finds it through statfs and returns.
// A card mounted earlier returns in the first round without being touched.
int CSDcard::Mount(int slot)
{
    if (!IndexOk(slot, "Mount")) return 0;
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    Slot& s = slots_[0];
    for (int retry = 0; retry < kMountTries; ++retry) {
        // Each round starts from nothing, so the state is what this round has found.
        s.mountState = SD_MOUNT_NONE;
        // The paths can't change while the lock is held, so without a device the remaining rounds
        // pass quickly and the result is 0.
        if (!s.devPath[0] || !s.mountPath[0]) {
            DrvDebug(-1, "SD[%d] is NULL. mount skip. retry:%d\n", slot, retry);
            continue;
        }
        long type = 0;
        int rc = 0, err = 0;
        if (Statfs(s.mountPath, &type, &rc, &err)) {
            if (type == BB_MSDOS_SUPER_MAGIC) {
                s.mountState = SD_MOUNT_FAT;
                DrvDebug(0, "SD[%d] is FAT(%s:0x%x). already sd is mount(%d).\n", slot, s.mountPath, unsigned(type), 1);
                return 1;
            }
            if (type == BB_FUSE_SUPER_MAGIC) {
                s.mountState = SD_MOUNT_EXFAT;
                DrvDebug(0, "SD[%d] is exFAT(%s:0x%x). already sd is mount(%d).\n", slot, s.mountPath, unsigned(type),
                         2);
                return 1;
            }
        }
        DrvDebug(0, "SD[%d] mount try(%d).(ret:%d, f_type:%x). error:%d(%s)\n", slot, retry, rc, unsigned(type), err,
                 std::strerror(err));
        // Clears whatever else is mounted at the path before the new mount; the result doesn't
        // matter, as there is often nothing to unmount.
        BBUmount(s.mountPath);
        BBCardSync();

        if (BBMount(s.devPath, s.mountPath, "vfat", 0, "") == 0) {
            BBCardSync();
            s.mountState = SD_MOUNT_FAT;
            DrvDebug(0, "SD[%d] vfat mount ok(%d). (mount:%s -> %s)\n", slot, 1, s.devPath, s.mountPath);
            continue;  // the next try finds it through statfs
        }
        // Tried only after vfat has refused the card. The tool's exit code is not used: the mount
        // counts when statfs shows a FUSE file system. "nonempty" lets it mount over a directory
        // that has files in it.
        BBRunArgv({"mount.exfat", "-o", "nonempty", s.devPath, s.mountPath});
        BBCardSync();
        if (Statfs(s.mountPath, &type, &rc, &err) && type == BB_FUSE_SUPER_MAGIC) {
            s.mountState = SD_MOUNT_EXFAT;
            DrvDebug(0, "SD[%d] exfat mount ok(%d). (mount:%s -> %s)\n", slot, 2, s.devPath, s.mountPath);
            return 1;
        }
        err = errno;
        DrvDebug(-1, "SD[%d] mount failed. retry:%d, error:%d(%s)\n", slot, retry, err, std::strerror(err));
    }
    return 0;
}

int CSDcard::Umount(int slot)
{
    if (!IndexOk(slot, "Umount")) return 0;
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    Slot& s = slots_[0];
    BBRunArgv({"ps"});  // who is running goes to the console
    DrvDebug(0, "Umount mount state:%d, SD[%d], path:%s\n", s.mountState.load(), slot, s.mountPath);
    // Relies on the recorded state without looking at the path, so after a removal this returns 1
    // at once.
    if (s.mountState.load() == SD_MOUNT_NONE || !s.mountPath[0]) {
        DrvDebug(-1, "SD[%d] is NULL. umount skip.\n", slot);
        return 1;
    }
    long type = 0;
    int rc = 0, err = 0;
    // Nothing is mounted there, or something that isn't the card's, so it is left alone and the
    // caller may go on.
    if (!Statfs(s.mountPath, &type, &rc, &err) || (type != BB_MSDOS_SUPER_MAGIC && type != BB_FUSE_SUPER_MAGIC)) {
        DrvDebug(0, "SD[%d] is Not FAT(%s - %d, %x). umount skip.\n", slot, s.mountPath, rc, unsigned(type));
        return 1;
    }
    DrvDebug(0, "SD[%d] is FAT(%s). umount try.\n", slot, s.mountPath);
    // Each attempt first flushes and waits 100 ms, so a busy card takes at least 1.1 s to be
    // reported as still mounted. Format relies on the 0 to keep mkfs.fat away from it.
    for (int attempt = 0; attempt < kUmountTries; ++attempt) {
        BBCardSync();
        usleep(100 * 1000);
        if (BBUmount(s.mountPath) == 0) {
            s.mountState = SD_MOUNT_NONE;
            DrvDebug(0, "SD[%d] is FAT(%s). umount ok(%d).\n", slot, s.mountPath, 0);
            return 1;
        }
        // Kept outside the loop's logging and tool calls, because the message after the last
        // attempt still needs it.
        err = errno;
        // No attempt follows, so listing the holders again is skipped.
        if (attempt == kUmountTries - 1) break;
        DrvDebug(-1, "umount retry[%d]. error:%d(%s)\n", attempt, err, std::strerror(err));
        DrvDebug(-1, "%s\n", kEquals);
        BBRunArgv({"fuser", "-m", s.mountPath});  // who holds the mount goes to the console
        DrvDebug(-1, "%s\n", kEquals);
    }
    // Still mounted: the mount state stays, and nothing may write to the
    // device underneath the file system.
    DrvDebug(-1, "SD[%d] is FAT(%s). umount failed. error:%d(%s)\n", slot, s.mountPath, err, std::strerror(err));
    return 0;
}

int CSDcard::DiskSize(int slot)
{
    if (!IndexOk(slot, "DiskSize")) return 0;
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    Slot& s = slots_[0];
    // Cleared first, so a failed statfs leaves zeros and not the figures of an earlier card.
    s.ClearSize();
    BBCardFsInfo fs;
    errno = 0;
    if (BBCardStatfsInfo(s.mountPath, &fs) != 0) {
        int err = errno;
        DrvDebug(-1, "SD[%d] DiskSize. %s statfs error:%d(%s)\n", slot, s.mountPath, err, std::strerror(err));
    } else {
        DrvDebug(3, "f_type    - %x\n", unsigned(fs.fType));
        DrvDebug(3, "f_bsize   - %d\n", int(fs.bsize));
        DrvDebug(3, "f_blocks  - %d\n", int(fs.blocks));
        DrvDebug(3, "f_bfree   - %d\n", int(fs.freeBlocks));
        DrvDebug(3, "f_bavail  - %d\n", int(fs.availBlocks));
        DrvDebug(3, "f_files   - %d\n", int(fs.files));
        DrvDebug(3, "f_ffree   - %d\n", int(fs.freeFiles));
        DrvDebug(3, "f_fsid    - %d\n", fs.fsid);
        DrvDebug(3, "f_namelen - %d\n", int(fs.namelen));
        // The kernel's vfat reports the cluster size as the block size, so 32768 bytes give 32. A
        // block size below 1024 gives 0, and the sizes below become 0 with it.
        const int32_t clusterKB = Clamp32(int64_t(fs.bsize / 1024));
        s.clusterKB = clusterKB;
        if (fs.blocks != 0) {
            // Blocks / 1024 times KB per block is MB. 486000 blocks of 32 KB give 474 * 32 = 15168
            // MB; the division drops a remainder of less than 1024 blocks, here under 32 MB. With
            // 243000 blocks available the free space is 237 * 32 = 7584 MB, which GetFreePercent
            // turns into 50.
            s.sizeMB = Clamp32(int64_t(fs.blocks / 1024) * clusterKB);
            s.freeMB = Clamp32(int64_t(fs.availBlocks / 1024) * clusterKB);
        }
    }
    DrvDebug(0, "SD[%d] DiskSize:%d MBytes, FreeSize:%d MBytes, Cluster:%d KBytes\n", slot, s.sizeMB.load(),
             s.freeMB.load(), s.clusterKB.load());
    return s.sizeMB.load();
}

// Looks in the kernel's mount table and leaves mountState as it is. 1 means FAT or FUSE, -1
// another file system on the same device and path, 0 no such mount or an unreadable table.
int CSDcard::IsMount(int slot)
{
    if (!IndexOk(slot, "IsMount")) return 0;
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    const Slot& s = slots_[0];
    const char* mounts = "/proc/mounts";
    // The "e" closes the file on exec, so tools started meanwhile by other threads don't inherit
    // it.
    FILE* f = std::fopen(BBPath(mounts).c_str(), "re");
    if (!f) {
        int err = errno;
        DrvDebug(-1, "SD[%d] IsMount - %s open error:%d(%s)\n", slot, mounts, err, std::strerror(err));
        return 0;
    }
    DrvDebug(3, "SD[%d] IsMount %s checking(%s -> %s)\n", slot, mounts, s.devPath, s.mountPath);
    char line[512];
    int result = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        // The scan widths are one less than the arrays, leaving room for the terminator.
        char dev[128] = {}, dir[128] = {}, type[64] = {};
        if (std::sscanf(line, "%127s %127s %63s", dev, dir, type) != 3) continue;
        DrvDebug(3, "mounts : %s(%s, %s, %s)\n", line, dev, dir, type);
        // Both must match: the card mounted elsewhere, or another device at this path, doesn't
        // count.
        if (std::strcmp(dev, s.devPath) != 0 || std::strcmp(dir, s.mountPath) != 0) continue;
        found = true;
        if (!std::strcmp(type, "vfat")) {
            DrvDebug(0, "SD[%d] IsMount - FAT mount : %s, %s, %s\n", slot, dev, dir, type);
            result = 1;
        } else if (!std::strcmp(type, "fuse") || !std::strcmp(type, "fuseblk")) {
            DrvDebug(0, "SD[%d] IsMount - exFAT mount : %s, %s, %s\n", slot, dev, dir, type);
            result = 1;
        } else {
            DrvDebug(0, "SD[%d] IsMount - Not FAT mount : %s, %s, %s\n", slot, dev, dir, type);
            result = -1;
        }
    }
    std::fclose(f);
    if (!found) DrvDebug(0, "SD[%d] IsMount - no mount : %s, %s\n", slot, s.devPath, s.mountPath);
    return result;
}

int CSDcard::UmountAll()
{
    DrvDebug(0, "All sd umount.\n");
    // Slot 0 is the only one served, so this covers all; the result is Umount's.
    return Umount(0);
}

int CSDcard::GetClusterSize(int slot)
{
    if (!IndexOk(slot, "GetClusterSize")) return 0;
    DrvDebug(0, "SD[%d] Cluster size:%d KBytes\n", slot, slots_[0].clusterKB.load());
    // The figure from the last DiskSize, without measuring again; 0 until one has succeeded.
    return slots_[0].clusterKB.load();
}
