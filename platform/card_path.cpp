/*
 * Opens, reads, replaces, renames and removes files below a card's mount point without being led
 * off by links. A path is made lexical, matched to its mount point and walked from there, the
 * descriptor of one folder being the start for opening the next. The last step is an *at() call on
 * the parent's descriptor and the leaf name, so renaming a folder meanwhile cannot redirect it.
 * Descriptors are closed in a way that keeps the errno of the failure being reported.
 */
#include "card_path.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "file_write.h"

namespace {

constexpr const char* kCardMounts[] = {"/mnt/mmc", "/mnt/mmc1"};
// Keeps temporary names apart between threads; the process id in the name keeps processes apart.
std::atomic<unsigned> g_tempSeq{0};

// Trailing slashes are dropped because the prefix comparison and the offsets in Components count
// on a base without one; "/" itself stays.
std::string Lexical(const std::string& unitPath)
{
    std::string p = BBNormalUnitPath(unitPath);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Closes a descriptor without losing the errno of the failure being reported.
void CloseKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Needs lexical paths with base already known to contain path. For "/mnt/mmc" and
// "/mnt/mmc/PARK/a" the scan starts at 9 and gives "PARK" and "a"; for the base itself 9 is past
// the end and the list is empty.
std::vector<std::string> Components(const std::string& base, const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = base == "/" ? 1 : base.size() + 1;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

int OpenFolderAt(int dirFd, const std::string& name, bool make)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(dirFd, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && make) {
        // EEXIST is accepted because another thread may have made the folder since the first open.
        // The second open applies O_NOFOLLOW again, so a link that appeared there is still
        // refused.
        if (::mkdirat(dirFd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
        fd = ::openat(dirFd, name.c_str(), flags);
    }
    return fd;
}

// The folder holding the last component of `path` (below `base`), walked
// without following links; *leaf is "" when `path` is the base itself.
int WalkToParent(const std::string& base, const std::string& rawPath, std::string* leaf, bool make)
{
    const std::string b = Lexical(base);
    const std::string path = Lexical(rawPath);
    if (b.empty() || b[0] != '/' || !BBPathWithin(b, path)) {
        errno = EXDEV;
        return -1;
    }
    // The base alone is mapped by BBPath; everything below it is opened relative to a descriptor.
    int fd = ::open(BBPath(b).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::vector<std::string> parts = Components(b, path);
    leaf->clear();
    if (parts.empty()) return fd;
    *leaf = parts.back();
    // The leaf is taken off the list, so `make` creates the folders above it and never the leaf
    // itself.
    parts.pop_back();
    for (const std::string& part : parts) {
        const int next = OpenFolderAt(fd, part, make);
        // The parent is closed before the result is tested, so one descriptor is held at a time
        // and a failed step leaks none.
        CloseKeepingErrno(fd);
        if (next < 0) return -1;
        fd = next;
    }
    return fd;
}

int CardParent(const std::string& unitPath, std::string* leaf, bool make)
{
    const std::string mount = BBCardMountOf(unitPath);
    if (mount.empty()) {
        errno = EXDEV;
        return -1;
    }
    return WalkToParent(mount, unitPath, leaf, make);
}

}  // namespace

bool BBPathWithin(const std::string& base, const std::string& unitPath)
{
    const std::string b = Lexical(base);
    const std::string p = Lexical(unitPath);
    if (b.empty() || p.empty() || p[0] != '/') return false;
    // The root needs its own case: it ends in a slash, so the test below would look for a second
    // one.
    if (b == "/") return true;
    // The character after the prefix decides: "/mnt/mmc1/x" matches the 8 characters of
    // "/mnt/mmc", but the next one is '1' and not '/'.
    return p.compare(0, b.size(), b) == 0 && (p.size() == b.size() || p[b.size()] == '/');
}

std::string BBCardMountOf(const std::string& unitPath)
{
    for (const char* mount : kCardMounts)
        if (BBPathWithin(mount, unitPath)) return mount;
    return "";
}

int BBOpenWithin(const std::string& base, const std::string& unitPath, int flags, mode_t mode, bool makeFolders)
{
    std::string leaf;
    const int parent = WalkToParent(base, unitPath, &leaf, makeFolders);
    if (parent < 0) return -1;
    if (leaf.empty()) {
        // The base itself: only as a folder.
        if (!(flags & O_DIRECTORY)) {
            CloseKeepingErrno(parent);
            errno = EISDIR;
            return -1;
        }
        // The caller gets the walk's own descriptor, which is read-only; the other bits in `flags`
        // are not applied to it.
        return parent;
    }
    const int fd = ::openat(parent, leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    CloseKeepingErrno(parent);
    return fd;
}

int BBCardOpen(const std::string& unitPath, int flags, mode_t mode, bool makeFolders)
{
    const std::string mount = BBCardMountOf(unitPath);
    if (mount.empty()) {
        errno = EXDEV;
        return -1;
    }
    return BBOpenWithin(mount, unitPath, flags, mode, makeFolders);
}

int BBCardOpenParent(const std::string& unitPath, std::string* leaf, bool makeFolders)
{
    const int fd = CardParent(unitPath, leaf, makeFolders);
    if (fd >= 0 && leaf->empty()) {
        // The mount point has no folder of its own on the card.
        CloseKeepingErrno(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int BBCardMakeFolder(const std::string& unitPath)
{
    // This first attempt also creates the missing folders above, so ENOENT normally means that
    // just the last one is missing.
    const int fd = BBCardOpen(unitPath, O_RDONLY | O_DIRECTORY, 0, true);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    if (errno != ENOENT) return -1;
    std::string leaf;
    const int parent = BBCardOpenParent(unitPath, &leaf, true);
    if (parent < 0) return -1;
    int r = ::mkdirat(parent, leaf.c_str(), 0755);
    if (r != 0 && errno == EEXIST) {
        // Made meanwhile by another thread, or something else is there.
        struct stat st;
        // EEXIST does not tell what is there, so the entry is looked at without following a link,
        // and only a real folder counts as success.
        r = ::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
        if (r != 0) errno = ENOTDIR;
    }
    CloseKeepingErrno(parent);
    return r;
}

int BBCardStat(const std::string& unitPath, struct stat* st)
{
    std::string leaf;
    const int parent = CardParent(unitPath, &leaf, false);
    if (parent < 0) return -1;
    // An empty leaf means the mount point itself, which the parent descriptor already refers to.
    const int r = leaf.empty() ? ::fstat(parent, st) : ::fstatat(parent, leaf.c_str(), st, AT_SYMLINK_NOFOLLOW);
    CloseKeepingErrno(parent);
    return r;
}

bool BBCardRegularFile(const std::string& unitPath, struct stat* st)
{
    struct stat own;
    if (!st) st = &own;
    if (BBCardStat(unitPath, st) != 0) return false;
    if (S_ISREG(st->st_mode)) return true;
    // Anything that is neither a file nor a folder gives ELOOP, a device or socket as well as a
    // link.
    errno = S_ISDIR(st->st_mode) ? EISDIR : ELOOP;
    return false;
}

int BBCardUnlink(const std::string& unitPath)
{
    std::string leaf;
    const int parent = BBCardOpenParent(unitPath, &leaf);
    if (parent < 0) return -1;
    // With flags 0 a folder is not removed; the call fails.
    const int r = ::unlinkat(parent, leaf.c_str(), 0);
    CloseKeepingErrno(parent);
    return r;
}

int BBCardRename(const std::string& from, const std::string& to)
{
    std::string fromLeaf, toLeaf;
    const int fromParent = BBCardOpenParent(from, &fromLeaf);
    if (fromParent < 0) return -1;
    const int toParent = BBCardOpenParent(to, &toLeaf);
    if (toParent < 0) {
        CloseKeepingErrno(fromParent);
        return -1;
    }
    // Both parents stay open until the rename is done. If they lie on different file systems it
    // fails with EXDEV, and nothing is copied instead.
    const int r = ::renameat(fromParent, fromLeaf.c_str(), toParent, toLeaf.c_str());
    CloseKeepingErrno(fromParent);
    CloseKeepingErrno(toParent);
    return r;
}

DIR* BBCardOpenDir(const std::string& unitPath)
{
    const int fd = BBCardOpen(unitPath, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    DIR* d = ::fdopendir(fd);
    // On success the stream owns the descriptor and closedir() closes it, so it is closed here
    // only on failure.
    if (!d) CloseKeepingErrno(fd);
    return d;
}

bool BBCardReadFile(const std::string& unitPath, std::string* out, size_t maxBytes)
{
    const int fd = BBCardOpen(unitPath, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    // The open descriptor is examined and not the path, so the check applies to the very file that
    // is read.
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    out->clear();
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            CloseKeepingErrno(fd);
            return false;
        }
        if (n == 0) break;
        // Checked before appending, so *out never exceeds maxBytes. With a limit of 20000 and a
        // file of 30000, full reads bring 16384 and then 13616 bytes; the second fails with EFBIG
        // and *out keeps the first part.
        if (out->size() + size_t(n) > maxBytes) {
            ::close(fd);
            errno = EFBIG;
            return false;
        }
        out->append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

int BBCardWriteFile(const std::string& unitPath, const void* data, size_t length)
{
    std::string leaf;
    const int parent = BBCardOpenParent(unitPath, &leaf);
    if (parent < 0) return -1;
    // For leaf "a.db", process 812 and the first write this gives "a.db.tmp.812_1". It lies in the
    // same folder because a rename cannot cross file systems.
    const std::string tmp = leaf + ".tmp." + std::to_string(::getpid()) + "_" + std::to_string(++g_tempSeq);
    const int fd = ::openat(parent, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        CloseKeepingErrno(parent);
        return -1;
    }
    // The data must be flushed before the rename; otherwise a power loss could leave the final
    // name on an incomplete file.
    bool ok = BBWriteAll(fd, data, length) && ::fsync(fd) == 0;
    if (!ok) CloseKeepingErrno(fd);
    // A failed write has already closed the descriptor above, so it is closed here only while all
    // is well. A late write error reported by close() also prevents the rename.
    if (ok && ::close(fd) != 0) ok = false;
    if (ok && ::renameat(parent, tmp.c_str(), parent, leaf.c_str()) != 0) ok = false;
    if (!ok) {
        // Removing the temporary file may change errno, and the caller needs the first failure.
        const int saved = errno;
        ::unlinkat(parent, tmp.c_str(), 0);
        errno = saved;
    } else {
        ::fsync(parent);  // the rename itself reaches the card too
    }
    CloseKeepingErrno(parent);
    return ok ? 0 : -1;
}
