// Writing whole buffers: to a descriptor, and a file replaced in one piece.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

// Writes all `length` bytes, going on after short writes and EINTR. False
// with errno set on the first failure (EIO when the descriptor takes nothing).
bool BBWriteAll(int fd, const void* data, size_t length);
inline bool BBWriteAll(int fd, const std::string& data)
{
    return BBWriteAll(fd, data.data(), data.size());
}
// The same with pwrite from `offset` on (the descriptor's offset stays).
bool BBWriteAllAt(int fd, const void* data, size_t length, off_t offset);

struct BBReplaceOptions {
    mode_t mode = 0644;  // the new file's permissions, whatever the umask
    // Flushed to the medium, the file and then its folder, so that after a
    // power cut the card holds the old file or the new one. Off for files
    // that only other processes watch (the simulated board, pictures for a
    // viewer), which need the one-piece replacement but not the disk.
    bool durable = true;
    // The temporary file's name, for a file that one writer alone replaces
    // (a stale one from an earlier run is truncated, a link never followed).
    // Empty: a name of this process's own beside the file.
    std::string temporary;
};

// Replaces the file at `path` (as this process opens it: a unit path goes
// through BBPath first) with `length` bytes of `data`: written whole into a
// new temporary file beside it, flushed, renamed over it, the folder
// flushed. A reader sees the old file or the new one, never a part. False
// with errno set on failure; the old file is then as it was and no
// temporary file is left. Writers in other threads and processes may
// replace the same file at once: the last rename wins.
bool BBReplaceFile(const std::string& path, const void* data, size_t length, const BBReplaceOptions& options = {});
inline bool BBReplaceFile(const std::string& path, const std::string& data, const BBReplaceOptions& options = {})
{
    return BBReplaceFile(path, data.data(), data.size(), options);
}

// Puts a file already written whole at `temporary` (beside `path`, on the
// same file system) in the place of `path`: the file flushed, renamed over
// it, the folder flushed, so that after a power cut the card holds the old
// file or the new one. False with errno set when it could not be flushed or
// renamed; `path` is then as it was and `temporary` is left to the caller.
bool BBReplaceWithFile(const std::string& temporary, const std::string& path);
