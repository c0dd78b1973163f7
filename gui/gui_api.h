// GuiApi: the GUI's drawing layer on SDL 1.2, SDL_image and the framebuffer.
//
// Surfaces have 4 bytes per pixel: bytes 0-2 the colour channels in the
// display's order, byte 3 alpha. Every screen draws on the drawing surface;
// the update operations copy finished areas to the display surface (set with
// GuiSetScreenSurface) and present them with a framebuffer pan. Pixel values
// are words already mapped to the surface (GuiGetColor). Rectangles are
// SDL_Rect values; a "point" is a rectangle of which only x and y count.
//
// Bad arguments are reported unconditionally as "[GuiApi] <function> - ..."
// lines. The layer keeps a little module state (framebuffer descriptor and
// screen information, display surface, colour key) and takes no lock:
// drawing runs on one thread at a time.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

// The SDL rectangle of x, y, w, h; a negative size becomes 0.
inline SDL_Rect GuiMakeRect(int x, int y, int w, int h)
{
    SDL_Rect r;
    r.x = Sint16(x);
    r.y = Sint16(y);
    r.w = Uint16(w < 0 ? 0 : w);
    r.h = Uint16(h < 0 ? 0 : h);
    return r;
}

// Surface and colour operations.
void GuiSetScreenSurface(SDL_Surface* screen);
void GuiSetAlpha(SDL_Surface* surface, int alpha);      // per-surface alpha, RLE
void GuiSetColorKey(SDL_Surface* surface, Uint32 key);  // also the kernels' colour key
// colour: red bits 0-7, green 8-15, blue 16-23. Opaque on 4-byte surfaces.
Uint32 GuiGetColor(SDL_Surface* surface, Uint32 colour);
int GuiGetBpp(SDL_Surface* surface);  // bytes per pixel; 3 for a null surface
void* GuiGetPixels(SDL_Surface* surface);
void GuiLockSurface(SDL_Surface* surface, int lock);  // lock >= 1 locks, else unlocks
void GuiFreeSurface(SDL_Surface* surface);
// Loads a PNG in the display's format with per-pixel alpha; *out null on failure.
// Needs a video mode.
void GuiLoadImage(SDL_Surface** out, const char* path);
void GuiLoadImageRect(SDL_Surface** out, const char* path, SDL_Rect* rect);
int GuiDispOpen();  // /dev/disp: 0 or -1
int GuiDispClose();

// Update and pan: the only way drawing reaches the panel. 0 after a pan,
// -1 on a bad argument or a framebuffer failure.
int __GuiUpdateArea(SDL_Surface* surface, int x, int y, int w, int h, int copy);
int __GuiUpdateRect(SDL_Surface* surface, SDL_Rect rect, int copy);
int GuiUpdateArea(SDL_Surface* surface, int x, int y, int w, int h);
int GuiUpdateRect(SDL_Surface* surface, SDL_Rect rect);
int GuiUpdateAreaNoCopy(SDL_Surface* surface, int x, int y, int w, int h);
int GuiUpdateRectNoCopy(SDL_Surface* surface, SDL_Rect rect);
int GuiUpdateSurface(SDL_Surface* surface);
int GuiUpdateSurfaceNoCopy(SDL_Surface* surface);
void GuiCopyRectToScreen(SDL_Surface* surface, SDL_Rect rect);
int __GuiPanDisplay();
int GuiPanDisplay();
// Closes the framebuffer so that the next pan opens it again (a display
// brought up anew, as the tests do).
void __GuiPanReset();

// Fills and primitives: 1 when drawn, 0 when refused. A lock flag >= 1
// brackets the work with the surface lock; <= 0 leaves it to the caller.
int GuiDrawFillRect(SDL_Surface* surface, SDL_Rect rect, Uint32 pixel);
int GuiDrawRotateFillRect(SDL_Surface* surface, SDL_Rect rect, Uint32 pixel, int rotation);
int GuiDrawRect(SDL_Surface* surface, SDL_Rect rect, Uint32 outline, Uint32 fill, int fillFlag);
int GuiDirectDrawFillRect(SDL_Surface* surface, SDL_Rect rect, Uint32 pixel, int lock);
int GuiDirectDrawClear(SDL_Surface* surface, SDL_Rect rect, int lock);
void GuiDrawPixel(SDL_Surface* surface, int x, int y, Uint32 pixel);
void __GuiDrawLine(SDL_Surface* surface, int x0, int y0, int x1, int y1, Uint32 pixel);
void GuiDrawLine(SDL_Surface* surface, int x0, int y0, int x1, int y1, Uint32 pixel);
void GuiDrawCircle(SDL_Surface* surface, int cx, int cy, int radius, Uint32 outline, Uint32 fill, int fillFlag);

// Blit kernels: 4 bytes per pixel on both surfaces, rows of the surface's
// width. direct >= 1 copies (at rotation 0 skipping alpha 0); otherwise
// blend 0 copies pixels with alpha, > 0 blends keeping the destination's
// alpha, < 0 blends taking the source's alpha. Pixels equal to the colour
// key are never drawn. Rotation 0, 90, 180, anything else 270. Return 1.
int __GuiBlit(SDL_Surface* src, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point, int direct, int blend,
              int rotation);
// Text: direct >= 1 copies every pixel unchanged; else blends as above.
int __GuiBlitText(SDL_Surface* src, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point, int direct, int rotation);
// The whole source; pixels with alpha, other than the key, copied.
int __GuiBlitTextOnly(SDL_Surface* src, SDL_Rect unused, SDL_Surface* dst, SDL_Rect point, int rotation);

// Images: the drawn width, or 0 after a failure.
Uint16 GuiDirectDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image);
Uint16 GuiDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image);
Uint16 GuiIndirectDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image);
Uint16 GuiIndirectOverrapDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image);
Uint16 GuiDirectDrawRegionImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, SDL_Rect srcRect);
Uint16 GuiDrawRegionImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, SDL_Rect srcRect);
Uint16 GuiIndirectDrawRegionImage(SDL_Surface* dst, SDL_Rect dstRect, SDL_Surface* image, SDL_Rect srcRect);
Uint16 GuiIndirectOverrapDrawRegionImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, SDL_Rect srcRect);
// Raw row copies: no colour key, alpha or rotation.
Uint16 GuiDirectRotateDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, int lock);
Uint16 GuiIndirectRotateDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image);
// buffer: w x h pixels in the destination's format.
Uint16 GuiDirectRotateDrawDump(SDL_Surface* dst, SDL_Rect rect, const void* buffer, int lock);
Uint16 GuiDirectRotateDrawRegionImage(SDL_Surface* dst, SDL_Rect dstRect, SDL_Surface* image, SDL_Rect srcRect);
Uint16 GuiIndirectRotateDrawRegionImage(SDL_Surface* dst, SDL_Rect dstRect, SDL_Surface* image, SDL_Rect srcRect);
int GuiBlit(SDL_Surface* image, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point);
int GuiBlitText(SDL_Surface* text, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point);

// Text: a Latin string (bytes) or a UCS-2 string rendered anti-aliased with
// SDL_ttf in one colour (bytes 0-2 of the word: red, green, blue), placed in
// a box by a vertical and a horizontal alignment code (0 top / left, 2
// bottom / right, any other centre; offsets only where the box is larger)
// and put with one of the text kernels: blend (the surface keeps its alpha),
// direct copy (the text's own alpha, transparent where no glyph covers), or
// text only (covered pixels copied). A text that would end below the surface
// is moved up to end on its last row. They return the text's width, or 0
// when nothing was drawn; an empty text returns 0 silently.
int GuiDrawStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour, int valign,
                       int halign);
int GuiDrawUnicodeStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text, Uint32 colour,
                              int valign, int halign);
int GuiDirectDrawStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour,
                             int valign, int halign);
int GuiDirectDrawUnicodeStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text,
                                    Uint32 colour, int valign, int halign);
int GuiDrawTextOnlyAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour,
                         int valign, int halign);
int GuiDrawUnicodeTextOnlyAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text, Uint32 colour,
                                int valign, int halign);
// centre != 0 centres both ways; 0 puts the text at the box's top left.
int GuiDrawString(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour, int centre);
int GuiDrawUnicodeString(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text, Uint32 colour,
                         int centre);
// Widths measured by rendering the whole text.
int GuiGetStringWidth(TTF_Font* font, const char* text);
int GuiGetUnicodeStringWidth(TTF_Font* font, const Uint16* text);
void GuiSetFontOutline(TTF_Font* font, int outline);
void GuiSetFontBold(TTF_Font* font, int flag);
