#include "card_fs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"

namespace {

// statfs f_type values of the card file systems.
constexpr long kMsdosMagic = BB_MSDOS_SUPER_MAGIC;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kFuseMagic = BB_FUSE_SUPER_MAGIC;  // mount.exfat is a FUSE program

// Cluster sizes the simulated cards are formatted with (those of the SD
// association's formatter for 32 GiB cards).
constexpr uint64_t kSimVfatCluster = 32 * 1024;
constexpr uint64_t kSimExfatCluster = 128 * 1024;

std::string DirOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ---------------------------------------------------------------- unit

int UnitStatfs(const std::string& path, BBCardFsInfo* info)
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
    info->frsize = uint64_t(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    long type = long(fs.f_type);
    info->fsType = type == kMsdosMagic ? "vfat" : (type == kExfatMagic || type == kFuseMagic) ? "exfat" : "other";
    info->readOnly = (fs.f_flags & ST_RDONLY) != 0;
    info->fType = type;
    info->bsize = uint64_t(fs.f_bsize);
    info->files = uint64_t(fs.f_files);
    info->freeFiles = uint64_t(fs.f_ffree);
    int fsid[2];
    static_assert(sizeof fsid == sizeof fs.f_fsid, "f_fsid is two words");
    std::memcpy(fsid, &fs.f_fsid, sizeof fsid);
    info->fsid = fsid[0];
    info->namelen = uint64_t(fs.f_namelen);
    return 0;
}

// ---------------------------------------------------------------- host

// The simulated slot of a card mount point, or -1 for any other path.
int SimSlot(const std::string& unitPath)
{
    std::string p = unitPath;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/mnt/mmc") return 0;
    if (p == "/mnt/mmc1") return 1;
    return -1;
}

bool ParseFlag(const std::string& v, bool* out)
{
    if (v == "0" || v == "1") {
        *out = v == "1";
        return true;
    }
    return false;
}

bool ParseBytes(const std::string& v, uint64_t* out)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (v.empty() || v[0] == '-' || !end || *end != '\0' || errno != 0) return false;
    *out = n;
    return true;
}

// False (errno EINVAL) when the text is not a description we understand: a
// broken simulation must not pass for a card of some size.
bool ParseSimCard(const std::string& text, BBSimCard* card)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            errno = EINVAL;
            return false;
        }
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        bool ok = true, flag = false;
        if (key == "inserted") {
            ok = ParseFlag(value, &card->inserted);
        } else if (key == "mounted") {
            ok = ParseFlag(value, &flag);
            card->mounted = flag ? 1 : 0;
        } else if (key == "size") {
            ok = ParseBytes(value, &card->size);
        } else if (key == "cluster") {
            ok = ParseBytes(value, &card->cluster);
        } else if (key == "fs") {
            card->fs = value;
        } else if (key == "wp") {
            ok = ParseFlag(value, &card->wp);
        } else if (key == "ro") {
            ok = ParseFlag(value, &card->ro);
        } else if (key == "busy") {
            ok = ParseFlag(value, &card->busy);
        } else if (key == "ioerror") {
            ok = ParseFlag(value, &card->ioerror);
        } else if (key == "dev") {
            card->dev = value;
        } else if (key == "label") {
            card->label = value;
        } else {
            card->other[key] = value;
        }
        if (!ok) {
            errno = EINVAL;
            return false;
        }
    }
    return true;
}

std::string SimCardText(const BBSimCard& c)
{
    auto flag = [](bool b) { return b ? "1" : "0"; };
    std::string t;
    t += std::string("inserted=") + flag(c.inserted) + "\n";
    t += "size=" + std::to_string(c.size) + "\n";
    t += "fs=" + c.fs + "\n";
    t += std::string("wp=") + flag(c.wp) + "\n";
    t += std::string("ro=") + flag(c.ro) + "\n";
    if (c.mounted >= 0) t += std::string("mounted=") + flag(c.mounted > 0) + "\n";
    if (c.cluster) t += "cluster=" + std::to_string(c.cluster) + "\n";
    if (!c.dev.empty()) t += "dev=" + c.dev + "\n";
    if (!c.label.empty()) t += "label=" + c.label + "\n";
    if (c.busy) t += "busy=1\n";
    if (c.ioerror) t += "ioerror=1\n";
    for (const auto& kv : c.other) t += kv.first + "=" + kv.second + "\n";
    return t;
}

uint64_t RoundUp(uint64_t n, uint64_t unit)
{
    return (n + unit - 1) / unit * unit;
}

// Bytes the files under `dir` take on a card with clusters of `cluster`
// bytes; a directory takes one cluster, as on FAT.
uint64_t UsedBytes(const std::string& dir, uint64_t cluster)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    uint64_t used = 0;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        fs::file_status st = it->symlink_status(e2);
        if (e2) continue;
        if (fs::is_directory(st)) {
            used += cluster;
        } else if (fs::is_regular_file(st)) {
            uint64_t size = it->file_size(e2);
            if (!e2) used += RoundUp(size, cluster);
        }
    }
    return used;
}

int HostStatfs(const std::string& unitPath, int slot, BBCardFsInfo* info)
{
    BBSimCard card;
    if (!BBSimCardRead(slot, &card)) return -1;
    if (!BBSimCardMounted(card)) return 0;
    // A mounted card needs its mount point, as on the unit.
    const std::string dir = BBPath(unitPath);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }

    const bool exfat = card.fs == "exfat";
    uint64_t cluster = BBSimCardCluster(card);
    info->mounted = true;
    info->frsize = cluster;
    info->blocks = card.size / cluster;
    uint64_t usedBlocks = UsedBytes(dir, cluster) / cluster;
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
    int slot = BBHostMode() ? SimSlot(unitPath) : -1;
    if (slot >= 0) return HostStatfs(unitPath, slot, info);
    return UnitStatfs(BBPath(unitPath), info);
}

int BBCardStatfs(const std::string& mountPoint, uint64_t* blocks, uint64_t* frsize, bool* mounted)
{
    BBCardFsInfo info;
    int rc = BBCardStatfsInfo(mountPoint, &info);
    if (blocks) *blocks = info.blocks;
    if (frsize) *frsize = info.frsize;
    if (mounted) *mounted = info.mounted;
    return rc;
}

int write_file(const std::string& unitPath, const char* data, size_t length)
{
    if (!data && length > 0) {
        errno = EINVAL;
        return 0;
    }
    const std::string path = BBPath(BBNormalUnitPath(unitPath));
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    bool ok = true;
    size_t done = 0;
    while (ok && done < length) {
        ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        done += size_t(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = err;
        return 0;
    }
    int dfd = ::open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 1;
}

void BBCardSync(void)
{
    if (!BBHostMode()) ::sync();
}

bool BBSimCardMounted(const BBSimCard& card)
{
    bool hasFs = card.fs == "vfat" || card.fs == "exfat";
    if (!card.inserted || !hasFs) return false;
    return card.mounted < 0 ? true : card.mounted > 0;
}

uint64_t BBSimCardCluster(const BBSimCard& card)
{
    if (card.cluster) return card.cluster;
    return card.fs == "exfat" ? kSimExfatCluster : kSimVfatCluster;
}

bool BBSimCardRead(int slot, BBSimCard* card)
{
    *card = BBSimCard();
    std::string text;
    if (!BBReadFile("/sim/sd" + std::to_string(slot), &text)) {
        // No description: the slot is empty.
        return errno == ENOENT;
    }
    return ParseSimCard(text, card);
}

bool BBSimCardUpdate(int slot, const std::function<bool(BBSimCard*)>& change)
{
    if (slot < 0 || !change) {
        errno = EINVAL;
        return false;
    }
    const std::string unit = "/sim/sd" + std::to_string(slot);
    int lock = ::open(BBPath(unit + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return false;
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {}
    BBSimCard card;
    bool ok = BBSimCardRead(slot, &card);
    if (ok && change(&card)) {
        const std::string text = SimCardText(card);
        ok = write_file(unit, text.data(), text.size()) == 1;
    }
    int err = errno;
    ::close(lock);
    errno = err;
    return ok;
}
