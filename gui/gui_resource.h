// The GUI's fixed resources, looked up by small integer ids: 45 colours, 290
// user-interface texts in English and Korean, 356 image files and four font
// sizes with their handles. An id outside its table is a programming error:
// the lookup stops the process with a line naming it.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstddef>

constexpr int GUI_COLOR_COUNT = 45;
constexpr int GUI_TEXT_COUNT = 290;
constexpr int GUI_TEXT_CELL = 64;  // bytes of an English cell, UCS-2 units of a Korean one
constexpr int GUI_IMAGE_COUNT = 356;
constexpr int GUI_FONT_COUNT = 4;
constexpr int GUI_COLOR_KEY = 14;        // the display's colour key, (1, 2, 3)
constexpr int GUI_LANGUAGE_ENGLISH = 1;  // the language setting's value for English; every other is Korean
#define GUI_FONT_FILE "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/font.ttf"

// A Korean text cell: at most 63 UCS-2 code units and the terminator.
struct Ucs2Cell {
    Uint16 unit[GUI_TEXT_CELL];

    template <size_t N>
    static constexpr Ucs2Cell Of(const char16_t (&text)[N])
    {
        static_assert(N <= GUI_TEXT_CELL, "a Korean text holds at most 63 code units");
        Ucs2Cell cell{};
        for (size_t i = 0; i < N; ++i) cell.unit[i] = Uint16(text[i]);
        return cell;
    }
};

extern const Uint8 ColorTable[GUI_COLOR_COUNT][3];  // red, green, blue
extern const char UiTextTableEnglish[GUI_TEXT_COUNT][GUI_TEXT_CELL];
extern const Ucs2Cell UiTextTableKorean[GUI_TEXT_COUNT];
extern const char* const ImagePathTable[GUI_IMAGE_COUNT];
extern const int FontSizeTable[GUI_FONT_COUNT];  // points by font index: 14, 16, 20, 24

// The four font handles by font index, in the GUI's context; a size that
// could not be opened is null. Components pick FontTable[GetFontIndex(size)].
struct FontTable {
    TTF_Font* font[GUI_FONT_COUNT];
    TTF_Font* operator[](int index) const { return font[index]; }
};

// Display start: TTF_Init, then the system's font file at the four sizes.
// Returns the number of sizes opened; each that fails is logged at level -1.
int GuiFontTableOpen(FontTable* table);
// Display end: closes the handles (leaving them null), then TTF_Quit.
void GuiFontTableClose(FontTable* table);

// The colour in the surface's format, opaque (GuiGetColor).
Uint32 GetColor(SDL_Surface* surface, int id);
// Writes red, green, blue, 0: the text-colour word of the text operations.
void GetColorRGBA(Uint32* out, int id);
// The text in the language of the settings store, as UCS-2. An English
// text is widened into a buffer of the calling thread, valid until that
// thread's next English GetString; a Korean one is the table's own cell.
const Uint16* GetString(int id);
const Uint16* GetStringOfLanguage(int id, int language);
const char* GetImagePath(int id);
// 14, 16, 20, 24 by index; another index prints "[Resource Error] Invalid
// font index:%d" and gives 16.
int GetFontSize(int index);
// 14 -> 0, 20 -> 2, 24 -> 3, any other size -> 1.
int GetFontIndex(int size);
