/*
 * Measures the file system at a mount point and replaces whole files on it. BBMountPointStatfs
 * first decides whether anything is mounted there, and only then copies the statfs record;
 * BBCardStatfs reduces the record that BBCardStatfsInfo gives to capacity and fragment size.
 */
#include "card_fs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "bbroot.h"
#include "file_write.h"

namespace {

// statfs f_type values of the card file systems.
constexpr long kMsdosMagic = BB_MSDOS_SUPER_MAGIC;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kFuseMagic = BB_FUSE_SUPER_MAGIC;  // mount.exfat is a FUSE program

}  // namespace

// When nothing is mounted it returns 0 without touching *info, so the caller must pass a freshly
// constructed record for mounted to read false.
int BBMountPointStatfs(const std::string& path, BBCardFsInfo* info)
{
    struct stat self, parent;
    if (::stat(path.c_str(), &self) != 0) return -1;
    if (!S_ISDIR(self.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    if (::stat((path + "/..").c_str(), &parent) != 0) return -1;
    // A mount point sits on another device than its parent (or is the root itself).
    if (self.st_dev == parent.st_dev && self.st_ino != parent.st_ino) return 0;

    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return -1;
    info->mounted = true;
    info->blocks = uint64_t(fs.f_blocks);
    info->freeBlocks = uint64_t(fs.f_bfree);
    info->availBlocks = uint64_t(fs.f_bavail);
    // A file system may leave f_frsize at 0; the block size then serves as the unit of the block
    // counts.
    info->frsize = uint64_t(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    long type = long(fs.f_type);
    // Any FUSE file system is reported as "exfat", since the magic number alone cannot tell them
    // apart.
    info->fsType = type == kMsdosMagic ? "vfat" : (type == kExfatMagic || type == kFuseMagic) ? "exfat" : "other";
    info->readOnly = (fs.f_flags & ST_RDONLY) != 0;
    info->fType = type;
    info->bsize = uint64_t(fs.f_bsize);
    info->files = uint64_t(fs.f_files);
    info->freeFiles = uint64_t(fs.f_ffree);
    int fsid[2];
    static_assert(sizeof fsid == sizeof fs.f_fsid, "f_fsid is two words");
    // The C library hides the words of f_fsid behind private names, so they are copied out as
    // bytes.
    std::memcpy(fsid, &fs.f_fsid, sizeof fsid);
    info->fsid = fsid[0];
    info->namelen = uint64_t(fs.f_namelen);
    return 0;
}

int BBCardStatfs(const std::string& mountPoint, uint64_t* blocks, uint64_t* frsize, bool* mounted)
{
    BBCardFsInfo info;
    int rc = BBCardStatfsInfo(mountPoint, &info);
    // Each output may be null. The record starts with zero sizes and mounted false.
    if (blocks) *blocks = info.blocks;
    if (frsize) *frsize = info.frsize;
    if (mounted) *mounted = info.mounted;
    return rc;
}

int write_file(const std::string& unitPath, const char* data, size_t length)
{
    // Here 1 is success and 0 failure, unlike the statfs calls above, where 0 is success.
    return BBReplaceFile(BBPath(BBNormalUnitPath(unitPath)), data, length) ? 1 : 0;
}
