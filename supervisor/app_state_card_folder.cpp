// Removing a recording folder of the card. No shell: the names on the card
// are whatever the card holds, and a command line built from them could be
// made to delete anything. The walk goes through directory descriptors, so a
// symbolic link or a renamed directory cannot lead it off the card.
#include "app_state_card.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "card_fs.h"

namespace {

// Deeper than any folder layout the recorder makes; a card nested deeper is
// damaged or crafted, and the walk stops there rather than run out of
// descriptors.
constexpr int kMaxDepth = 32;

// Removes every entry of the directory open as dirFd. Directories on
// another device (something mounted inside the card) are left alone.
bool RemoveEntries(int dirFd, dev_t dev, int depth, int* firstErrno)
{
    auto fail = [firstErrno](int err) {
        if (*firstErrno == 0) *firstErrno = err;
        return false;
    };
    if (depth > kMaxDepth) return fail(ELOOP);
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return fail(errno);
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        const int err = errno;
        ::close(listFd);
        return fail(err);
    }
    // The names first, then the removals: the directory is not changed
    // while it is being read.
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);

    bool ok = true;
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) ok = fail(errno);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) ok = fail(errno);
            continue;
        }
        if (st.st_dev != dev) {
            ok = fail(EXDEV);
            continue;
        }
        const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            ok = fail(errno);
            continue;
        }
        if (!RemoveEntries(sub, dev, depth + 1, firstErrno)) ok = false;
        ::close(sub);
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) ok = fail(errno);
    }
    return ok;
}

}  // namespace

int AppCardFolderRemove(const char* mountPath, const char* folder)
{
    if (!mountPath || !folder || !folder[0] || std::strchr(folder, '/') || std::strcmp(folder, ".") == 0 ||
        std::strcmp(folder, "..") == 0) {
        errno = EINVAL;
        return -1;
    }
    BBCardFsInfo info;
    if (BBCardStatfsInfo(mountPath, &info) != 0 || !info.mounted) return 0;

    const int mountFd = ::open(BBPath(mountPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mountFd < 0) return errno == ENOENT ? 0 : -1;
    struct stat mountSt, st;
    int result = 0;
    int firstErrno = 0;
    if (::fstat(mountFd, &mountSt) != 0) {
        firstErrno = errno;
        result = -1;
    } else if (::fstatat(mountFd, folder, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        firstErrno = errno;
        result = errno == ENOENT ? 0 : -1;
    } else if (!S_ISDIR(st.st_mode)) {
        // A file or a link in the folder's place: it goes, a link's target stays.
        result = ::unlinkat(mountFd, folder, 0) == 0 ? 1 : -1;
        if (result < 0) firstErrno = errno;
    } else if (st.st_dev != mountSt.st_dev) {
        firstErrno = EXDEV;
        result = -1;
    } else {
        const int dirFd = ::openat(mountFd, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0) {
            firstErrno = errno;
            result = -1;
        } else {
            const bool emptied = RemoveEntries(dirFd, mountSt.st_dev, 1, &firstErrno);
            ::close(dirFd);
            if (emptied && ::unlinkat(mountFd, folder, AT_REMOVEDIR) != 0 && errno != ENOENT) firstErrno = errno;
            result = emptied && firstErrno == 0 ? 1 : -1;
        }
    }
    ::close(mountFd);
    BBCardSync();
    if (result < 0) errno = firstErrno ? firstErrno : EIO;
    return result;
}
