// The debug settings (id 14, "DebuSetting App"): a grid of 17 cells, one
// per debug switch of the supervisor's block, each with its name and value.
// A touch turns a switch over (or steps the automatic-event duration);
// SAVE sends the whole block, BACK leaves for the live view. Draws every
// text with the one font it is given. Runs on the GUI's IPC thread.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdint>
#include <map>
#include <string>

#include "debug_mode.h"
#include "gui_resource.h"
#include "screen_base.h"

class CWindowBase;

struct DebugSettingEntry {
    std::string name;
    int32_t value = 0;
};
// Cells by event id (3093 BACK to 3109 AUTOEVENTDUR), for the whole process.
std::map<int32_t, DebugSettingEntry>& DebugLabelMap(void);
// The durations the AUTOEVENTDUR cell steps through.
extern const int32_t AutoEventDurationList[4];

// The next duration after v; 30 (logged) for a value not in the list.
int RotationValue(int v);
void PrintDebugSettings(void);
// The block the cells hold; its padding is zero.
DEBUG_MODE_PARAM DebugSettingBlock(void);
int DrawDebugSettingCell(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

class CDebugSetting : public CWindowScreen {
public:
    CDebugSetting(int id, const char* name, SDL_Surface* surface, TTF_Font* font);
    ~CDebugSetting() override;

    void Init() override;
    // Takes the new surface only: the cells keep their font, the window stays.
    void Reset(SDL_Surface* surface, FontTable* fonts) override;
    void Exit() override;
    void Reload() override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    TTF_Font* Font() const { return m_font; }
    void LoadDebugSetting(const DEBUG_MODE_PARAM& block);
    CWindowBase* BuildDebugWindow();
    const CWindowBase* CurrentWindow() const { return m_window; }

private:
    void InitDebugLabels();
    void SaveDebugSetting();

    TTF_Font* m_font;
    SDL_Rect m_screen;
    // The window's cells draw with this font whatever size they ask.
    FontTable m_fontTable{};
};
