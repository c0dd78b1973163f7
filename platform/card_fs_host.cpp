// The simulated card slots as the programs see them (sim_card.h).
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bbroot.h"
#include "card_fs.h"
#include "sim_card.h"

namespace {

int HostStatfs(const std::string& unitPath, int slot, BBCardFsInfo* info)
{
    BBSimCard card;
    if (!BBSimCardRead(slot, &card)) return -1;
    // An unmounted card is not an error: the call succeeds and info keeps the defaults set by the
    // caller.
    if (!BBSimCardMounted(card)) return 0;
    // A mounted card needs its mount point, as on the unit.
    const std::string dir = BBPath(unitPath);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        // stat() succeeded here and set no errno, so the caller is given one.
        errno = ENOTDIR;
        return -1;
    }

    const bool exfat = card.fs == "exfat";
    uint64_t cluster = BBSimCardCluster(card);
    info->mounted = true;
    info->frsize = cluster;
    // Whole clusters count: a size of 100000 with a cluster of 32768 gives 3 blocks and drops the
    // last 1696 bytes.
    info->blocks = card.size / cluster;
    uint64_t usedBlocks = BBSimCardUsedBytes(slot, dir, cluster) / cluster;
    // The counts are unsigned, so a folder holding more than the simulated size must be clamped:
    // 120 used of 100 blocks gives 0 free instead of wrapping to a huge number.
    info->freeBlocks = usedBlocks < info->blocks ? info->blocks - usedBlocks : 0;
    info->availBlocks = info->freeBlocks;
    info->fsType = card.fs;
    // A write-protected card is mounted read-only by the kernel.
    info->readOnly = card.ro || card.wp;
    info->fType = exfat ? BB_FUSE_SUPER_MAGIC : BB_MSDOS_SUPER_MAGIC;
    info->bsize = cluster;
    info->namelen = exfat ? 255 : 1530;
    info->fsid = slot;
    return 0;
}

}  // namespace

int BBCardStatfsInfo(const std::string& mountPoint, BBCardFsInfo* info)
{
    if (!info || mountPoint.empty()) {
        errno = EINVAL;
        return -1;
    }
    *info = BBCardFsInfo();
    const std::string unitPath = BBNormalUnitPath(BBUnitPath(mountPoint));
    const int slot = BBSimCardSlot(unitPath);
    if (slot >= 0) return HostStatfs(unitPath, slot, info);
    return BBMountPointStatfs(BBPath(unitPath), info);
}

void BBCardSync(void)
{
    // The descriptor lets syncfs() flush just the file system holding this folder, where sync()
    // would flush the whole host.
    const int fd = ::open(BBPath("/mnt/mmc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}
