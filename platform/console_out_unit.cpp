/*
 * Reopens /dev/console for each return and closes the extra descriptor once descriptor 1 refers to
 * it.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "console_out.h"
#include "console_out_saved.h"

int BBStdoutToConsole(void)
{
    const int fd = open("/dev/console", O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = BBStdoutOnto(fd);
    close(fd);
    return result;
}
