#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "fileman_reserve.h"

int FilemanSizeReserve(int fd, uint64_t size)
{
    int rc = ::posix_fallocate(fd, 0, off_t(size));
    if (rc == EOPNOTSUPP || rc == EINVAL) return ::ftruncate(fd, off_t(size));
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return 0;
}

// The recording's blocks serve the next one as they are.
int FilemanResizeRecycled(const std::string& hostPath, uint64_t size)
{
    (void)hostPath;
    (void)size;
    return 0;
}
