/*
 * Passes each framebuffer operation straight to the kernel, leaving errno as the failed call set
 * it.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "framebuffer.h"

int BBFbOpen(const char* path)
{
    return open(path, O_RDWR | O_CLOEXEC);
}

int BBFbVarInfo(int fd, struct fb_var_screeninfo* var)
{
    // Any non-negative ioctl result becomes 0, so callers need to test only for 0 or -1.
    return ioctl(fd, FBIOGET_VSCREENINFO, var) < 0 ? -1 : 0;
}

int BBFbFixInfo(int fd, struct fb_fix_screeninfo* fix)
{
    return ioctl(fd, FBIOGET_FSCREENINFO, fix) < 0 ? -1 : 0;
}

int BBFbPan(int fd, struct fb_var_screeninfo* var)
{
    return ioctl(fd, FBIOPAN_DISPLAY, var) < 0 ? -1 : 0;
}

void* BBFbMap(int fd, size_t length)
{
    return mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

void BBFbSetSource(const void*, int, int, int) {}
