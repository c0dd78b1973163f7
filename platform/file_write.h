// Writing whole buffers to descriptors and files.
#pragma once
#include <cstddef>
#include <string>

// Writes all `length` bytes, going on after short writes and EINTR. False
// with errno set on the first failure (EIO when the descriptor takes nothing).
bool BBWriteAll(int fd, const void* data, size_t length);
inline bool BBWriteAll(int fd, const std::string& data)
{
    return BBWriteAll(fd, data.data(), data.size());
}
