// The LCD as the GUI's SDL sees it. On the unit SDL's fbcon driver draws on
// /dev/fb0. On a host SDL's dummy driver keeps the display surface in memory
// and the framebuffer seam (framebuffer.h) presents it in the sandbox's
// dev/fb0; the panel is described by sim/lcd ("xres=480", "yres=320",
// "bpp=32", "touch=..."), and a unit has a panel exactly when that file exists.
#pragma once

// Sets SDL_VIDEODRIVER, SDL_FBDEV and SDL_NOMOUSE for SDL_Init, replacing any
// value. Without a panel SDL_Init then fails with "No available video device".
void BBDisplaySetVideoEnv();

// The panel's current width, height and bits per pixel (on the unit: SDL's
// current mode, so only after SDL_Init). 0, or -1 when there is no panel.
int BBDisplayCurrentMode(int* width, int* height, int* bpp);

// 1 when the unit has a panel, else 0.
int BBDisplayPresent();

// The host's view of the LCD: with BB_LCD_WINDOW=1 and DISPLAY set, starts
// the LCD window (mnt/blackbox/bin/bbsim lcd window) beside the GUI; Stop
// ends it. The unit has none: both do nothing there.
void BBDisplayWindowStart();
void BBDisplayWindowStop();
