// The display as the GUI brings it up: SDL on the display seam's video
// driver, the display surface at the panel's mode, and the drawing surface
// over a buffer of its own, both with alpha 255 and the colour key.
#include <SDL.h>
#include <SDL_image.h>
#include <cstdint>

#include "display.h"
#include "gui_api.h"
#include "gui_context.h"
#include "gui_process.h"
#include "gui_resource.h"
#include "system_msg.h"

namespace {

#define GUI_DASHES "----------------------------------------\n"

void LogVersion(const char* what, int major, int minor, int patch)
{
    GuiLog(0, "%s %d.%d.%d\n", what, major, minor, patch);
}

// Narrows a pointer to the unsigned that %x takes. On a 64-bit build only the low 32 bits are
// shown, enough for a log line but not for getting the pointer back.
unsigned Hex(const void* p)
{
    return unsigned(uintptr_t(p));
}

// The current mode's pixel format and the drawing surface's pitch.
void LogFormat(const SDL_PixelFormat* f, const SDL_Surface* drawing)
{
    // Starts empty, so the line below prints an empty name when SDL_VideoDriverName has no driver
    // to report and leaves the buffer alone.
    char driver[64] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    GuiLog(3, "SDL video driver name        - %s\n", driver);
    if (!f) return;
    GuiLog(3, "SDL video info %-13s - 0x%x\n", "palette", Hex(f->palette));
    // SDL gives a format a palette only at up to 8 bits per pixel. For deeper modes the pointer is
    // null and the ncolors line is left out.
    if (f->palette) GuiLog(3, "SDL video info %-13s - 0x%x\n", "ncolors", unsigned(f->palette->ncolors));
    const struct {
        const char* name;
        unsigned value;
    } fields[] = {
        {"BitsPerPixel", f->BitsPerPixel},
        {"BytesPerPixel", f->BytesPerPixel},
        {"Rloss", f->Rloss},
        {"Gloss", f->Gloss},
        {"Bloss", f->Bloss},
        {"Aloss", f->Aloss},
        {"Rshift", f->Rshift},
        {"Gshift", f->Gshift},
        {"Bshift", f->Bshift},
        {"Ashift", f->Ashift},
        {"Rmask", f->Rmask},
        {"Gmask", f->Gmask},
        {"Bmask", f->Bmask},
        {"Amask", f->Amask},
        {"colorkey", f->colorkey},
        {"alpha", f->alpha},
        {"pitch", drawing ? unsigned(drawing->pitch) : 0u},
    };
    for (const auto& field : fields) GuiLog(3, "SDL video info %-13s - 0x%x\n", field.name, field.value);
}

}  // namespace

int SDLInit(void)
{
    GuiContext& g = Gui();
    // Ahead of SDL_Init, because SDL picks its video driver while it starts the video subsystem.
    BBDisplaySetVideoEnv();
    GuiLog(0, GUI_DASHES);
    GuiLog(0, " SDL Version\n");
    GuiLog(0, GUI_DASHES);
    LogVersion("compile SDL version", SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL);
    const SDL_version* linked = SDL_Linked_Version();
    LogVersion("linked\tSDL version", linked->major, linked->minor, linked->patch);
    LogVersion("compile SDL image version", SDL_IMAGE_MAJOR_VERSION, SDL_IMAGE_MINOR_VERSION, SDL_IMAGE_PATCHLEVEL);
    const SDL_version* image = IMG_Linked_Version();
    LogVersion("linked\tSDL image version", image->major, image->minor, image->patch);

    // No parachute: the GUI's own signal handling stays in place.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        GuiLog(-1, "SDL_Init() Error : %s\n", SDL_GetError());
        return 0;
    }
    GuiLog(0, "SDL_Init() OK\n");
    // IMG_Init returns the mask of the formats it could load, not an error code, so success means
    // that the PNG bit is set in it.
    if (!(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG)) {
        GuiLog(-1, "IMG_Init() Error : %s\n", SDL_GetError());
        return 0;
    }
    GuiLog(0, "IMG_Init() OK\n");
    GuiFontTableOpen(&g.fontTable);

    SDL_ShowCursor(SDL_DISABLE);
    int w = 0, h = 0, bpp = 0;
    if (BBDisplayCurrentMode(&w, &h, &bpp) < 0) {
        GuiLog(-1, "SDL current video mode unknown\n");
        return 0;
    }
    GuiLog(0, "SDL_HWSURFACE(Double Buffer) init.\n");
    g.screenSurface = SDL_SetVideoMode(w, h, bpp, SDL_FULLSCREEN | SDL_NOFRAME | SDL_HWSURFACE);
    if (!g.screenSurface) {
        GuiLog(-1, "SDL_SetVideoMode() Error : %s\n", SDL_GetError());
        return 0;
    }
    // The key is a pixel value in the display surface's format. It fits the drawing surface as
    // well, because that one is made with the same depth and masks.
    const Uint32 key = GetColor(g.screenSurface, GUI_COLOR_KEY);
    GuiSetAlpha(g.screenSurface, 255);
    GuiSetColorKey(g.screenSurface, key);
    GuiLog(0, "Video Info. w = %d, h = %d, pixel = %d\n", w, h, bpp);
    GuiLog(0, "Surface Info. w = %d, h = %d, pixel = %d\n", g.screenSurface->w, g.screenSurface->h,
           g.screenSurface->format->BitsPerPixel);

    const SDL_PixelFormat* f = g.screenSurface->format;
    // At 32 bits per pixel this is 4, so an 800 x 480 panel gets a pitch of 3200 bytes and a
    // buffer of 1,536,000 bytes.
    const int bytes = bpp / 8;
    // SDL_CreateRGBSurfaceFrom neither copies nor frees the pixels it is given, so this buffer has
    // to outlive the surface and is freed by SDLDestroy.
    g.pixelBuffer = bbMemAlloc(w * h * bytes);
    if (g.pixelBuffer)
        g.drawingSurface =
            SDL_CreateRGBSurfaceFrom(g.pixelBuffer, w, h, bpp, w * bytes, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (!g.drawingSurface) {
        GuiLog(-1, "CreateRGBSurface failed: %s\n", SDL_GetError());
    } else {
        GuiSetAlpha(g.drawingSurface, 255);
        GuiSetColorKey(g.drawingSurface, key);
    }
    GuiSetScreenSurface(g.screenSurface);
    LogFormat(f, g.drawingSurface);
    BBDisplayWindowStart();
    return 1;
}

// Takes down what SDLInit set up: the display window and the registered screen surface first, then
// the drawing surface, the fonts and the libraries. The null checks and resets let the surface and
// buffer steps pass when these were not made or are already gone.
void SDLDestroy(void)
{
    GuiContext& g = Gui();
    GuiLog(0, "SDLDestroy Start.\n");
    BBDisplayWindowStop();
    GuiSetScreenSurface(nullptr);
    __GuiPanReset();
    // Before the buffer, since the surface still points into it.
    if (g.drawingSurface) SDL_FreeSurface(g.drawingSurface);
    g.drawingSurface = nullptr;
    if (g.pixelBuffer) bbMemFree(g.pixelBuffer);
    g.pixelBuffer = nullptr;
    // The display surface belongs to SDL: SDL_Quit releases it.
    g.screenSurface = nullptr;
    GuiFontTableClose(&g.fontTable);
    IMG_Quit();
    GuiLog(0, "IMG_Quit\n");
    // Last, so the console leaves graphics mode too.
    SDL_Quit();
    GuiLog(0, "SDLDestroy End.\n");
}
