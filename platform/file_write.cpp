#include "file_write.h"

#include <cerrno>
#include <unistd.h>

bool BBWriteAll(int fd, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, p + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}
