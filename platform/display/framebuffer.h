// The framebuffer device /dev/fb0: open, screen information, pan and map.
// On the unit these are the kernel's ioctls and mmap. On a host dev/fb0 of
// the sandbox is a plain file of the visible pixels (xres x yres words
// 0xAARRGGBB, rows top to bottom, no padding); a pan writes the display
// surface registered with BBFbSetSource into it, and a map maps the file.
#pragma once
#include <cstddef>
#include <linux/fb.h>

// Opens the device read-write; -1 with errno (ENOENT: no panel).
int BBFbOpen(const char* path);
// FBIOGET_VSCREENINFO / FBIOGET_FSCREENINFO: 0, or -1 with errno.
int BBFbVarInfo(int fd, struct fb_var_screeninfo* var);
int BBFbFixInfo(int fd, struct fb_fix_screeninfo* fix);
// FBIOPAN_DISPLAY: presents the display; 0, or -1 with errno.
int BBFbPan(int fd, struct fb_var_screeninfo* var);
// Maps `length` bytes of the device shared, read-write; MAP_FAILED on failure.
void* BBFbMap(int fd, size_t length);

// The display surface's pixels that a pan presents (nothing on the unit,
// where the display surface is the mapped framebuffer itself). Null clears.
void BBFbSetSource(const void* pixels, int pitch, int width, int height);
