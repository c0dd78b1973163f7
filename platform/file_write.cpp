/*
 * Writes whole buffers and swaps finished files into place. WriteLoop serves both descriptor
 * functions, and BBReplaceFile fills a temporary file through it, renaming that over the target
 * only after the earlier steps succeeded. A durable replacement keeps a fixed order of file flush,
 * rename, folder flush, since renaming first could leave the new name on unwritten data after a
 * power cut. Errors travel in errno, which is saved before cleanup calls can overwrite it.
 */
#include "file_write.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// offset < 0: write(2) at the descriptor's offset.
bool WriteLoop(int fd, const void* data, size_t length, off_t offset)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        // Writing 100 bytes at offset 4096, a short write of 60 leaves 40 to go at 4156.
        const ssize_t n = offset < 0 ? ::write(fd, p + done, length - done)
                                     : ::pwrite(fd, p + done, length - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name no other writer uses: this process, and a count shared by its threads.
std::string TemporaryBeside(const std::string& path)
{
    static std::atomic<unsigned> count{0};
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++count);
}

// Flushes the folder holding `path`, so that a rename in it reaches the
// medium.
void SyncFolderOf(const std::string& path)
{
    const int dfd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

bool BBWriteAll(int fd, const void* data, size_t length)
{
    return WriteLoop(fd, data, length, -1);
}

bool BBWriteAllAt(int fd, const void* data, size_t length, off_t offset)
{
    // WriteLoop takes a negative offset as the sign for plain write at the descriptor's position,
    // so none may get through.
    if (offset < 0) {
        errno = EINVAL;
        return false;
    }
    return WriteLoop(fd, data, length, offset);
}

bool BBReplaceFile(const std::string& path, const void* data, size_t length, const BBReplaceOptions& options)
{
    if (path.empty() || (!data && length > 0)) {
        errno = EINVAL;
        return false;
    }
    const bool own = options.temporary.empty();
    const std::string tmp = own ? TemporaryBeside(path) : options.temporary;
    // Never written through a link; a name of our own is created here and now.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (own ? O_EXCL : O_TRUNC);
    const int fd = ::open(tmp.c_str(), flags, 0600);
    if (fd < 0) return false;
    // fchmod sets the exact mode, as the umask would filter one given to open and an existing
    // temporary file would keep its own.
    bool ok = ::fchmod(fd, options.mode) == 0 && BBWriteAll(fd, data, length) && (!options.durable || ::fsync(fd) == 0);
    int err = errno;
    // A close error counts only if nothing failed earlier, so the caller gets the first error.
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
        return false;
    }
    // The rename must reach the medium too.
    if (options.durable) SyncFolderOf(path);
    return true;
}

bool BBReplaceWithFile(const std::string& temporary, const std::string& path)
{
    // Read access is enough here, as fsync flushes the file's data whichever descriptor wrote it.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
        errno = err;
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) return false;
    SyncFolderOf(path);
    return true;
}
