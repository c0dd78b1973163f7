// Resource lookups and the font table.
#include "gui_resource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbroot.h"
#include "gui_api.h"
#include "settings_access.h"
#include "trace.h"

// Looks up colours, texts, image paths and font sizes by id in compiled-in tables, and opens one
// font per size in this table. Colour, text and image ids pass CheckId, which aborts on a bad one,
// while a bad font index or size falls back to 16. GuiFontTableOpen and GuiFontTableClose bracket
// the use of the fonts.
const int FontSizeTable[GUI_FONT_COUNT] = {14, 16, 20, 24};

namespace {

// Stops the process: an id outside a compiled-in table is a fault of the caller.
void CheckId(const char* fn, int id, int count)
{
    if (id >= 0 && id < count) return;
    std::fprintf(stderr, "[Resource Error] %s: id %d outside 0..%d\n", fn, id, count - 1);
    std::abort();
}

// The English text widened for this thread: the receive thread and, during
// a calibration, the calibration thread each fetch their own.
thread_local Uint16 t_english[2 * GUI_TEXT_CELL];

}  // namespace

Uint32 GetColor(SDL_Surface* surface, int id)
{
    CheckId("GetColor", id, GUI_COLOR_COUNT);
    const Uint8* c = ColorTable[id];
    // Packs red lowest, the order GuiGetColor unpacks: {64, 128, 255} becomes 0xFF8040.
    return GuiGetColor(surface, Uint32(c[0]) + Uint32(c[1]) * 256 + Uint32(c[2]) * 65536);
}

void GetColorRGBA(Uint32* out, int id)
{
    CheckId("GetColorRGBA", id, GUI_COLOR_COUNT);
    // Copying bytes fixes the memory order as red, green, blue, 0 on any byte order.
    const Uint8 bytes[4] = {ColorTable[id][0], ColorTable[id][1], ColorTable[id][2], 0};
    std::memcpy(out, bytes, sizeof bytes);
}

const Uint16* GetStringOfLanguage(int id, int language)
{
    CheckId("GetString", id, GUI_TEXT_COUNT);
    if (language != GUI_LANGUAGE_ENGLISH) return UiTextTableKorean[id].unit;
    // The next English lookup on this thread overwrites the buffer, so copy a text that must
    // outlive it. Clearing also supplies the terminator: at most GUI_TEXT_CELL of twice as many
    // units get filled.
    std::memset(t_english, 0, sizeof t_english);
    const char* text = UiTextTableEnglish[id];
    // The Uint8 cast prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (int i = 0; i < GUI_TEXT_CELL && text[i]; ++i) t_english[i] = Uint8(text[i]);
    return t_english;
}

const Uint16* GetString(int id)
{
    return GetStringOfLanguage(id, GetLanguageTypeValue());
}

const char* GetImagePath(int id)
{
    CheckId("GetImagePath", id, GUI_IMAGE_COUNT);
    return ImagePathTable[id];
}

int GetFontSize(int index)
{
    if (index < 0 || index >= GUI_FONT_COUNT) {
        BBLog(0, 0, nullptr, "[Resource Error] Invalid font index:%d\n", index);
        return 16;
    }
    return FontSizeTable[index];
}

int GetFontIndex(int size)
{
    // The inverse of FontSizeTable, written out by hand, so both must change together; 16 and
    // unknown sizes give 1.
    switch (size) {
        case 14:
            return 0;
        case 20:
            return 2;
        case 24:
            return 3;
        default:
            return 1;
    }
}

int GuiFontTableOpen(FontTable* table)
{
    // Clears the slots without closing them, so close an open table first. A size that fails to
    // open stays null, and the result counts the others.
    std::memset(table, 0, sizeof *table);
    const int level = BBDebugLevel("GUI");
    if (TTF_Init() < 0) {
        BBLog(level, -1, "[GUI] ", "TTF_Init() Error : %s\n", TTF_GetError());
        return 0;
    }
    const std::string file = BBPath(GUI_FONT_FILE);
    int opened = 0;
    for (int i = 0; i < GUI_FONT_COUNT; ++i) {
        table->font[i] = TTF_OpenFont(file.c_str(), FontSizeTable[i]);
        if (table->font[i])
            ++opened;
        else
            BBLog(level, -1, "[GUI] ", "Font %s size %d open failed: %s\n", GUI_FONT_FILE, FontSizeTable[i],
                  TTF_GetError());
    }
    return opened;
}

void GuiFontTableClose(FontTable* table)
{
    // Fonts must be closed before TTF_Quit; nulling each slot keeps a second call from closing it
    // twice.
    for (TTF_Font*& f : table->font) {
        if (f) TTF_CloseFont(f);
        f = nullptr;
    }
    if (TTF_WasInit()) TTF_Quit();
}
