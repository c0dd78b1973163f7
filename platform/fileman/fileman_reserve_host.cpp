#include <unistd.h>

#include "fileman_reserve.h"

// A sparse file: the size without the blocks.
int FilemanSizeReserve(int fd, uint64_t size)
{
    return ::ftruncate(fd, off_t(size));
}

// The host's disk keeps only the size of a reserve file, not its blocks.
int FilemanResizeRecycled(const std::string& hostPath, uint64_t size)
{
    if (::truncate(hostPath.c_str(), 0) != 0) return -1;
    return ::truncate(hostPath.c_str(), off_t(size));
}
