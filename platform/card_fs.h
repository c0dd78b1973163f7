// The card's file system as the programs see it: whether a card is mounted at
// a mount point and how large it is, writing a whole file onto it, and
// flushing what was written.
//
// On the unit this is statfs of the mount point, counted as mounted only when
// it is a mount point (its device differs from its parent's), so an
// unmounted card is never measured as the root file system. In host mode the
// card slots are simulated (sim_card.h): "/mnt/mmc" is slot 0 and "/mnt/mmc1"
// slot 1. The simulated card's capacity is its size; the space its files
// under BB_ROOT/mnt/mmc take (rounded up to clusters) is what is used. statfs
// reports the type a card shows on the unit: MSDOS_SUPER_MAGIC for vfat and
// FUSE_SUPER_MAGIC for exfat (mounted by mount.exfat). Any other mount point
// is examined as on the unit, inside the sandbox.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// statfs f_type of the card file systems as the SD driver tells them apart.
constexpr long BB_MSDOS_SUPER_MAGIC = 0x4d44;
constexpr long BB_FUSE_SUPER_MAGIC = 0x65735546;

struct BBCardFsInfo {
    bool mounted = false;
    uint64_t blocks = 0;       // f_blocks: capacity in fragments
    uint64_t freeBlocks = 0;   // f_bfree
    uint64_t availBlocks = 0;  // f_bavail: free for unprivileged writers
    uint64_t frsize = 0;       // f_frsize: bytes per fragment (the cluster size on FAT)
    std::string fsType;        // "vfat", "exfat", or "other"; "" when not mounted
    bool readOnly = false;
    // The rest of statfs, for callers that look at the raw record; all 0
    // when not mounted.
    long fType = 0;          // f_type (BB_MSDOS_SUPER_MAGIC, BB_FUSE_SUPER_MAGIC, ...)
    uint64_t bsize = 0;      // f_bsize
    uint64_t files = 0;      // f_files
    uint64_t freeFiles = 0;  // f_ffree
    int32_t fsid = 0;        // first word of f_fsid
    uint64_t namelen = 0;    // f_namelen
};

// mountPoint is a unit path ("/mnt/mmc"). Returns 0 with *info filled (and
// info->mounted false, sizes 0, when no file system is mounted there), or -1
// with errno set when the mount point cannot be examined at all.
int BBCardStatfsInfo(const std::string& mountPoint, BBCardFsInfo* info);

// The short form: capacity in fragments and the fragment size. Returns 0
// (then *mounted tells whether a card is there; sizes are 0 when not) or -1.
int BBCardStatfs(const std::string& mountPoint, uint64_t* blocks, uint64_t* frsize, bool* mounted);

// The platform's file writer: replaces the file at the unit path with
// `length` bytes of `data` in one piece (BBReplaceFile, file_write.h), so a
// reader sees the old file or the new one, never a part. Returns 1 on
// success, 0 on failure (errno set); a failure leaves the old file as it was.
int write_file(const std::string& unitPath, const char* data, size_t length);

// The one flush of the cards, before the power goes or a card is let go:
// sync(2) on the unit; in host mode syncfs(2) of the sandbox's card folder
// only, never the host's disks as a whole.
void BBCardSync(void);

// statfs of a real directory (a host path) as the card code sees it: 0 with
// info->mounted false when it is no mount point, -1 with errno when it
// cannot be examined.
int BBMountPointStatfs(const std::string& path, BBCardFsInfo* info);
