// The card's file system as the programs see it: whether a card is mounted at
// a mount point and how large it is, and writing a whole file onto it.
//
// On the unit this is statfs of the mount point, counted as mounted only when
// it is a mount point (its device differs from its parent's), so an
// unmounted card is never measured as the root file system. In host mode the
// card slots are simulated: "/mnt/mmc" is slot 0 and "/mnt/mmc1" slot 1,
// described by BB_ROOT/sim/sd0 and sim/sd1 (key=value lines, written by
// scripts/mkroot.d/00-base.sh and bbsim):
//   inserted=1|0   size=BYTES   fs=vfat|exfat|none   wp=0|1   ro=0|1
//   mounted=1|0    optional; when absent a card counts as mounted when it is
//                  inserted and has a file system
// The simulated card's capacity is its size; the space its files under
// BB_ROOT/mnt/mmc take (rounded up to clusters) is what is used. Any other
// mount point is examined as on the unit, inside the sandbox.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct BBCardFsInfo {
    bool mounted = false;
    uint64_t blocks = 0;       // f_blocks: capacity in fragments
    uint64_t freeBlocks = 0;   // f_bfree
    uint64_t availBlocks = 0;  // f_bavail: free for unprivileged writers
    uint64_t frsize = 0;       // f_frsize: bytes per fragment (the cluster size on FAT)
    std::string fsType;        // "vfat", "exfat", or "other"; "" when not mounted
    bool readOnly = false;
};

// mountPoint is a unit path ("/mnt/mmc"). Returns 0 with *info filled (and
// info->mounted false, sizes 0, when no file system is mounted there), or -1
// with errno set when the mount point cannot be examined at all.
int BBCardStatfsInfo(const std::string& mountPoint, BBCardFsInfo* info);

// The short form: capacity in fragments and the fragment size. Returns 0
// (then *mounted tells whether a card is there; sizes are 0 when not) or -1.
int BBCardStatfs(const std::string& mountPoint, uint64_t* blocks, uint64_t* frsize, bool* mounted);

// The platform's file writer: replaces the file at the unit path with
// `length` bytes of `data`, through a temporary file beside it that is
// flushed and renamed over the old one, so a reader sees the old file or the
// new one, never a part. Returns 1 on success, 0 on failure (errno set); a
// failure leaves the old file as it was.
int write_file(const std::string& unitPath, const char* data, size_t length);

// Flushes what was written to the cards (sync on the unit; in host mode the
// sandbox's files are already flushed by write_file, and the host's own disks
// are not ours to sync).
void BBCardSync(void);
