/*
 * Points SDL at the framebuffer device through environment variables, which must be set before
 * SDL_Init, and reads the mode back from SDL afterwards.
 */
#include "display.h"

#include <SDL.h>
#include <cstdlib>
#include <unistd.h>

void BBDisplaySetVideoEnv()
{
    setenv("SDL_VIDEODRIVER", "fbcon", 1);
    setenv("SDL_FBDEV", "/dev/fb0", 1);
    setenv("SDL_NOMOUSE", "1", 1);
}

int BBDisplayCurrentMode(int* width, int* height, int* bpp)
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    // Leaves the three outputs untouched on failure.
    if (!info || !info->vfmt) return -1;
    *width = info->current_w;
    *height = info->current_h;
    *bpp = info->vfmt->BitsPerPixel;
    return 0;
}

int BBDisplayPresent()
{
    return access("/dev/fb0", F_OK) == 0 ? 1 : 0;
}

void BBDisplayWindowStart() {}

void BBDisplayWindowStop() {}
