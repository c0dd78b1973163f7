#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bbroot.h"
#include "file_write.h"
#include "framebuffer.h"
#include "panel_host.h"

namespace {

struct Source {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

// The pan writes through a mapping of the framebuffer file, kept while the
// descriptor names the same file.
struct Mapping {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    size_t length = 0;
    uint8_t* bytes = nullptr;
};

std::mutex g_sourceLock;  // guards both
Source g_source;
Mapping g_map;

uint8_t* Mapped(int fd, size_t length)
{
    struct stat st;
    if (fstat(fd, &st) < 0 || size_t(st.st_size) < length) return nullptr;
    if (g_map.bytes && g_map.fd == fd && g_map.dev == st.st_dev && g_map.ino == st.st_ino && g_map.length == length)
        return g_map.bytes;
    if (g_map.bytes) munmap(g_map.bytes, g_map.length);
    g_map = Mapping();
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    g_map = Mapping{fd, st.st_dev, st.st_ino, length, static_cast<uint8_t*>(p)};
    return g_map.bytes;
}

// Every call takes a descriptor of ours; anything else fails as the kernel would.
bool ValidFd(int fd)
{
    if (fd >= 0 && fcntl(fd, F_GETFD) >= 0) return true;
    errno = EBADF;
    return false;
}

}  // namespace

int BBFbOpen(const char* path)
{
    BBPanel panel;
    if (!BBPanelRead(&panel)) {
        errno = ENOENT;
        return -1;
    }
    return open(BBPath(path).c_str(), O_RDWR | O_CLOEXEC);
}

int BBFbVarInfo(int fd, struct fb_var_screeninfo* var)
{
    if (!ValidFd(fd)) return -1;
    BBPanel panel;
    if (!BBPanelRead(&panel)) {
        errno = ENODEV;
        return -1;
    }
    std::memset(var, 0, sizeof *var);
    var->xres = var->xres_virtual = uint32_t(panel.xres);
    var->yres = var->yres_virtual = uint32_t(panel.yres);
    var->bits_per_pixel = uint32_t(panel.bpp);
    var->red = {16, 8, 0};
    var->green = {8, 8, 0};
    var->blue = {0, 8, 0};
    var->transp = {24, 8, 0};
    return 0;
}

int BBFbFixInfo(int fd, struct fb_fix_screeninfo* fix)
{
    if (!ValidFd(fd)) return -1;
    BBPanel panel;
    struct stat st;
    if (!BBPanelRead(&panel) || fstat(fd, &st) < 0) {
        errno = ENODEV;
        return -1;
    }
    std::memset(fix, 0, sizeof *fix);
    std::strncpy(fix->id, "bbsim lcd", sizeof fix->id - 1);
    fix->type = FB_TYPE_PACKED_PIXELS;
    fix->visual = FB_VISUAL_TRUECOLOR;
    fix->line_length = uint32_t(panel.xres * panel.bpp / 8);
    fix->smem_len = uint32_t(st.st_size);
    return 0;
}

int BBFbPan(int fd, struct fb_var_screeninfo* var)
{
    if (!ValidFd(fd)) return -1;
    // The reserved words mean something only to the unit's display driver.
    const int xres = int(var->xres), yres = int(var->yres);
    const size_t row = size_t(xres) * 4;
    std::lock_guard<std::mutex> lock(g_sourceLock);
    const Source& s = g_source;
    if (!s.pixels) return 0;
    const int rows = std::min(yres, s.height);
    const size_t used = size_t(std::min(xres, s.width)) * 4;
    // A frame is copied whole under the file's lock: a reader of the panel
    // (bbsim screen) sees it before or after, never half of it.
    struct Locked {
        int fd;
        ~Locked() { flock(fd, LOCK_UN); }
    } locked{fd};
    flock(fd, LOCK_EX);
    if (uint8_t* fb = Mapped(fd, row * size_t(yres))) {
        for (int y = 0; y < rows; ++y) std::memcpy(fb + row * size_t(y), s.pixels + size_t(y) * size_t(s.pitch), used);
        return 0;
    }
    // A file shorter than the panel: written, and so lengthened, in place.
    if (used == row && size_t(s.pitch) == row) {
        if (!BBWriteAllAt(fd, s.pixels, row * size_t(rows), 0)) return -1;
        return 0;
    }
    for (int y = 0; y < rows; ++y) {
        if (!BBWriteAllAt(fd, s.pixels + size_t(y) * size_t(s.pitch), used, off_t(row) * y)) return -1;
    }
    return 0;
}

void* BBFbMap(int fd, size_t length)
{
    return mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

void BBFbSetSource(const void* pixels, int pitch, int width, int height)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    if (!pixels || pitch <= 0 || width <= 0 || height <= 0) {
        g_source = Source();
        return;
    }
    g_source = Source{static_cast<const uint8_t*>(pixels), pitch, width, height};
}
