// Drawing layer: text rendered with SDL_ttf, placed in a box and put with
// the text kernels.
#include "gui_api.h"
#include "gui_api_state.h"

using namespace guiapi;

namespace {

// Renders a string with SDL_ttf into a temporary surface, aligns it in a box and puts it on the
// target with one of the text kernels. The public drawing calls differ only in character type,
// alignment and Put mode; all go through Draw, which checks the arguments and renders, and then
// PutText, which places, puts and frees. The result is the width of the rendering in pixels, or 0
// when nothing was put. Width measures by the same rendering, so its result agrees with what
// drawing returns for the same font settings.
enum class Put { Blend, Copy, TextOnly };

SDL_Color ColourOf(Uint32 colour)
{
    return SDL_Color{Uint8(colour), Uint8(colour >> 8), Uint8(colour >> 16), 0};
}

// The two overloads of Render and Empty let the Draw and Width templates pick the SDL_ttf call by
// character type: char text goes in as Latin-1, Uint16 text as UNICODE.
SDL_Surface* Render(TTF_Font* font, const char* text, SDL_Color c)
{
    return TTF_RenderText_Blended(font, text, c);
}

SDL_Surface* Render(TTF_Font* font, const Uint16* text, SDL_Color c)
{
    return TTF_RenderUNICODE_Blended(font, text, c);
}

bool Empty(const char* text)
{
    return !text || !text[0];
}

bool Empty(const Uint16* text)
{
    return !text || !text[0];
}

// The offset of a text of `size` in a box of `box` by the code: only where
// the box is larger.
int Offset(int box, int size, int code)
{
    // A text as large as the box or larger starts at the box's own edge, whatever the code, so the
    // offset is never negative.
    if (box <= size || code == 0) return 0;
    if (code == 2) return box - size;
    // Every code other than 0 and 2 centres: a text of 40 in a box of 100 gets 30 here, while code
    // 2 gives 60.
    return (box - size) >> 1;
}

// Places and puts the rendering, which it frees.
int PutText(const char* fn, SDL_Surface* surface, SDL_Rect box, SDL_Surface* text, int valign, int halign, Put put)
{
    const int tw = text->w, th = text->h;
    int left = Sint16(box.x + Offset(box.w, tw, halign));
    int top = Sint16(box.y + Offset(box.h, th, valign));
    // Text that would run past the bottom is moved up: on a surface 320 high, a top of 310 with a
    // height of 20 becomes 300. Text taller than the surface gets a negative top, and there is no
    // matching shift for the right edge.
    if (top + th > surface->h) top = surface->h - th;
    // SDL_Rect holds its width in 16 bits, so a wider rendering would be cut to a wrong width in
    // src below. This early return has to free the text itself.
    if (tw > 65535) {
        Report("[GuiApi] %s - Text error. w:%d,h:%d\n", fn, tw, th);
        SDL_FreeSurface(text);
        return 0;
    }
    const SDL_Rect src{0, 0, Uint16(tw), Uint16(th)};
    const SDL_Rect at{Sint16(left), Sint16(top), 0, 0};
    switch (put) {
        case Put::Blend:
            __GuiBlitText(text, src, surface, at, 0, 0);
            break;
        case Put::Copy:
            __GuiBlitText(text, src, surface, at, 1, 0);
            break;
        case Put::TextOnly:
            __GuiBlitTextOnly(text, src, surface, at, 0);
            break;
    }
    // PutText owns the rendering from the moment Draw hands it over, so Draw must not touch it
    // afterwards.
    SDL_FreeSurface(text);
    return tw;
}

template <class Text>
int Draw(const char* fn, SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Text* text, Uint32 colour,
         int valign, int halign, Put put)
{
    // Testing the text first makes an empty or null string a silent 0, even when the surface or
    // font is null too.
    if (Empty(text)) return 0;
    if (!surface) {
        NullSurface(fn);
        return 0;
    }
    if (!font) {
        Report("[GuiApi] %s - Null font\n", fn);
        return 0;
    }
    SDL_Surface* rendered = Render(font, text, ColourOf(colour));
    // A failed rendering also ends as 0 without a report, so the caller cannot tell it from empty
    // text.
    if (!rendered) return 0;
    return PutText(fn, surface, box, rendered, valign, halign, put);
}

template <class Text>
int Width(const char* fn, TTF_Font* font, const Text* text)
{
    if (Empty(text)) return 0;
    if (!font) {
        Report("[GuiApi] %s - Null font\n", fn);
        return 0;
    }
    // The colour has no effect on the width. Each measurement costs a full rendering, so a caller
    // that draws anyway can use the width the drawing call returns.
    SDL_Surface* rendered = Render(font, text, SDL_Color{255, 255, 255, 0});
    if (!rendered) return 0;
    const int w = rendered->w;
    SDL_FreeSurface(rendered);
    return w;
}

// The centre flag of GuiDrawString: both ways, or the top left.
int Centre(int centre)
{
    // Any nonzero flag is folded to 1 because Offset reads 2 as the far edge: a raw flag of 2
    // would push the text to the bottom right.
    return centre ? 1 : 0;
}

}  // namespace

int GuiDrawStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour, int valign,
                       int halign)
{
    return Draw("GuiDrawStringAlign", surface, box, font, text, colour, valign, halign, Put::Blend);
}

int GuiDrawUnicodeStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text, Uint32 colour,
                              int valign, int halign)
{
    return Draw("GuiDrawUnicodeStringAlign", surface, box, font, text, colour, valign, halign, Put::Blend);
}

int GuiDirectDrawStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour,
                             int valign, int halign)
{
    return Draw("GuiDirectDrawStringAlign", surface, box, font, text, colour, valign, halign, Put::Copy);
}

int GuiDirectDrawUnicodeStringAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text,
                                    Uint32 colour, int valign, int halign)
{
    return Draw("GuiDirectDrawUnicodeStringAlign", surface, box, font, text, colour, valign, halign, Put::Copy);
}

int GuiDrawTextOnlyAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour,
                         int valign, int halign)
{
    return Draw("GuiDrawTextOnlyAlign", surface, box, font, text, colour, valign, halign, Put::TextOnly);
}

int GuiDrawUnicodeTextOnlyAlign(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text, Uint32 colour,
                                int valign, int halign)
{
    return Draw("GuiDrawUnicodeTextOnlyAlign", surface, box, font, text, colour, valign, halign, Put::TextOnly);
}

int GuiDrawString(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const char* text, Uint32 colour, int centre)
{
    return Draw("GuiDrawString", surface, box, font, text, colour, Centre(centre), Centre(centre), Put::Blend);
}

int GuiDrawUnicodeString(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, const Uint16* text, Uint32 colour,
                         int centre)
{
    return Draw("GuiDrawUnicodeString", surface, box, font, text, colour, Centre(centre), Centre(centre), Put::Blend);
}

int GuiGetStringWidth(TTF_Font* font, const char* text)
{
    return Width("GuiGetStringWidth", font, text);
}

int GuiGetUnicodeStringWidth(TTF_Font* font, const Uint16* text)
{
    return Width("GuiGetUnicodeStringWidth", font, text);
}

void GuiSetFontOutline(TTF_Font* font, int outline)
{
    // The outline stays with the font and changes later renderings, so set it before measuring a
    // text that is to be drawn with it.
    if (font) TTF_SetFontOutline(font, outline);
}

void GuiSetFontBold(TTF_Font* font, int flag)
{
    // This replaces the whole style rather than adding to it: any other style on the font, such as
    // italic, is lost with either flag value.
    if (font) TTF_SetFontStyle(font, flag > 0 ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
}
