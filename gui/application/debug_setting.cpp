/*
 * Edits the supervisor's debug block through one process-wide map of cells, keyed by event id.
 * Reload unpacks the block into the map and LoadDebugSetting builds a window with a cell per
 * entry; the cells read name and value from the map each time they draw. A touch changes the map
 * entry and redraws its cell, and DebugSettingBlock packs the map into a block again when SAVE is
 * touched. The labels must be in the map before a window is built, because its keys decide which
 * cells exist.
 */
#include "debug_setting.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "screen_events.h"
#include "settings.h"
#include "window_draw.h"

namespace {

// The ids run without gaps, and SwitchBytes, the loops over the switches and the window layout all
// calculate with them.
enum {
    DEBUG_ID_BACK = 3093,
    DEBUG_ID_SAVE = 3094,
    DEBUG_ID_ENABLE = 3095,
    DEBUG_ID_TEMP_ON = 3099,
    DEBUG_ID_GPS_CLEAR = 3107,
    DEBUG_ID_AUTO_EVENT = 3108,
    DEBUG_ID_AUTO_DURATION = 3109,
};

const struct {
    int32_t id;
    const char* name;
} kLabels[] = {
    {3093, "BACK"},       {3094, "SAVE"},         {3095, "ONOFF"},         {3096, "BOOOT LOG"}, {3097, "BOOT COUNT"},
    {3098, "BOOT CLEAR"}, {3099, "TEMP ON"},      {3100, "ISP DEBUG"},     {3101, "LCD ON"},    {3102, "TEMP LOG"},
    {3103, "TEMP CLEAR"}, {3104, "VOLTAGE LOG"},  {3105, "VOLTAGE CLEAR"}, {3106, "GPS LOG"},   {3107, "GPS CLEAR"},
    {3108, "AUTO EVENT"}, {3109, "AUTOEVENTDUR"},
};
constexpr int kCellCount = 17;

// Bytes 0-3 and 12-20 of the block, in the order of the cells 3095-3098
// and 3099-3107.
uint8_t* SwitchBytes(DEBUG_MODE_PARAM& b, int id)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&b);
    if (id >= DEBUG_ID_ENABLE && id < DEBUG_ID_TEMP_ON) return bytes + (id - DEBUG_ID_ENABLE);
    if (id >= DEBUG_ID_TEMP_ON && id <= DEBUG_ID_GPS_CLEAR) return bytes + 12 + (id - DEBUG_ID_TEMP_ON);
    if (id == DEBUG_ID_AUTO_EVENT) return bytes + 4;
    return nullptr;
}

void DrawStringAsUnicode(SDL_Surface* surface, SDL_Rect box, TTF_Font* font, Uint32 colour, const char* text)
{
    std::vector<Uint16> wide;
    // Each byte becomes one character. The cast to unsigned char keeps bytes above 127 from being
    // sign-extended where char is signed: 0xE9 would turn into 0xFFE9.
    for (const char* p = text; *p; ++p) wide.push_back(Uint16(static_cast<unsigned char>(*p)));
    wide.push_back(0);
    GuiDrawUnicodeStringAlign(surface, box, font, wide.data(), colour, 0, 1);
}

}  // namespace

std::map<int32_t, DebugSettingEntry>& DebugLabelMap(void)
{
    static std::map<int32_t, DebugSettingEntry> map;
    return map;
}

const int32_t AutoEventDurationList[4] = {30, 60, 90, 120};

int RotationValue(int v)
{
    // The remainder wraps the end round, so 120 is followed by 30. A duration of 0, as stored
    // while the automatic event is off, is not in the list and also leads to 30.
    for (int i = 0; i < 4; ++i)
        if (AutoEventDurationList[i] == v) return AutoEventDurationList[(i + 1) % 4];
    std::printf("[%s][%s][%d] - can't find velue in list.\n", __FILE__, "RotationValue", __LINE__);
    std::fflush(stdout);
    return AutoEventDurationList[0];
}

void PrintDebugSettings(void)
{
    for (const auto& e : DebugLabelMap())
        std::printf("[%s][%s][%d] - %s = %d\n", __FILE__, "PrintDebugSettings", __LINE__, e.second.name.c_str(),
                    e.second.value);
    std::fflush(stdout);
}

DEBUG_MODE_PARAM DebugSettingBlock(void)
{
    DEBUG_MODE_PARAM block;
    std::memset(&block, 0, sizeof block);  // the padding goes out as zero
    auto& map = DebugLabelMap();
    for (int id = DEBUG_ID_ENABLE; id <= DEBUG_ID_AUTO_EVENT; ++id)
        if (uint8_t* byte = SwitchBytes(block, id)) *byte = uint8_t(map[id].value);
    // Without the automatic event the duration is cleared in the map as well as in the block, so
    // calling this function can change what the cell shows when it is next drawn.
    if (block.autoevent == 0) {
        map[DEBUG_ID_AUTO_DURATION].value = 0;
        block.autoduration = 0;
    } else {
        block.autoduration = map[DEBUG_ID_AUTO_DURATION].value;
    }
    return block;
}

int DrawDebugSettingCell(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    auto* m = static_cast<ImageInfo*>(record);
    const SDL_Rect cell = gui_draw::ComponentBox(m);
    const int fill = gui_draw::FocusedLook(look) ? m->focusBgColor : m->bgColor;
    // A colour of -1 means no fill, and a value of -1 below means no value line, as for BACK and
    // SAVE.
    if (fill != -1) GuiDrawFillRect(surface, cell, GetColor(surface, fill));
    const Uint32 colour = gui_draw::TextColour(1);
    TTF_Font* font = fonts ? (*fonts)[0] : nullptr;
    const DebugSettingEntry& entry = DebugLabelMap()[m->id];
    DrawStringAsUnicode(surface, GuiMakeRect(m->x, m->y + 35, m->w, 24), font, colour, entry.name.c_str());
    if (entry.value != -1) {
        char text[32];
        std::snprintf(text, sizeof text, "VALUE : %d", entry.value);
        DrawStringAsUnicode(surface, GuiMakeRect(m->x, m->y + 59, m->w, 24), font, colour, text);
    }
    return update ? GuiUpdateRect(surface, cell) : 0;
}

// The screen keeps no font table of the registry's: its cells draw from m_fontTable.
CDebugSetting::CDebugSetting(int id, const char* name, SDL_Surface* surface, TTF_Font* font)
    : CWindowScreen(id, name, "BB_DEBUG_DEBUGSETTING", surface, nullptr), m_font(font)
{
    for (TTF_Font*& f : m_fontTable.font) f = font;
    m_screen = GuiMakeRect(0, 0, 480, 320);
    InitDebugLabels();
}

CDebugSetting::~CDebugSetting()
{
    // Empties the map for the whole process; the constructor of a later screen puts the names
    // back.
    DebugLabelMap().clear();
    Close();
}

void CDebugSetting::Init()
{
    CScreen::Init();
    InitDebugLabels();
}

void CDebugSetting::Reset(SDL_Surface* surface, FontTable*)
{
    Log(0, "Reset\n");
    m_surface = surface;
}

void CDebugSetting::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
}

void CDebugSetting::Reload()
{
    const TARSK_INFO* info = GetTarskInfo();
    DEBUG_MODE_PARAM block;
    std::memset(&block, 0, sizeof block);
    // Without supervisor data the block stays zeroed, so every switch shows 0.
    if (info) block = info->debugMode;
    LoadDebugSetting(block);
    m_exited = 0;
}

void CDebugSetting::InitDebugLabels()
{
    auto& map = DebugLabelMap();
    // Sets names only, so calling it again from Init keeps the values already loaded.
    for (const auto& l : kLabels) map[l.id].name = l.name;
}

void CDebugSetting::LoadDebugSetting(const DEBUG_MODE_PARAM& block)
{
    DeleteWindow();
    GuiDrawFillRect(m_surface, m_screen, GetColor(m_surface, 13));
    // Building needs just the ids in the map. The values can follow afterwards, but have to be in
    // place before RedrawWindow draws them.
    m_window = BuildDebugWindow();
    auto& map = DebugLabelMap();
    map[DEBUG_ID_BACK].value = -1;
    map[DEBUG_ID_SAVE].value = -1;
    // SwitchBytes takes a block it could write to, so a copy is used for reading.
    DEBUG_MODE_PARAM copy = block;
    for (int id = DEBUG_ID_ENABLE; id <= DEBUG_ID_AUTO_EVENT; ++id)
        if (uint8_t* byte = SwitchBytes(copy, id)) map[id].value = *byte;
    map[DEBUG_ID_AUTO_DURATION].value = block.autoduration;
    std::printf("[%s][%s][%d]\n", __FILE__, "LoadDebugSetting", __LINE__);
    PrintDebugSettings();
    RedrawWindow();
}

// Lays the cells out in id order on a 4 x 4 grid of 120 x 80 cells. BACK, SAVE and ONOFF are 80
// wide and share the first two columns of the top row. The caller takes over the new window.
CWindowBase* CDebugSetting::BuildDebugWindow()
{
    const int w = m_screen.w, h = m_screen.h;
    auto* window = new CWindowBase(0, m_name, m_screen.x, m_screen.y, w, h, m_surface, &m_fontTable);
    const int cw = w / 4, ch = h / 4, narrow = (2 * cw) / 3;
    // Counting starts at grid position 2, right of the three narrow cells. 3096 lands at x 240 in
    // the top row, and 3109 at position 15, the bottom right corner.
    int g = 2, n = 0;
    for (const auto& e : DebugLabelMap()) {
        // Looking up an unknown id with [] adds an entry to the map, and this keeps such extras
        // from growing the window past 17 cells.
        if (n++ >= kCellCount) break;
        ImageInfo m{};
        m.id = m.event = e.first;
        m.selectBgColor = -1;
        m.focusBgColor = 0;
        m.image = m.selectImage = m.focusImage = -1;
        m.draw = DrawDebugSettingCell;
        if (e.first >= DEBUG_ID_BACK && e.first <= DEBUG_ID_ENABLE) {
            const int k = e.first - DEBUG_ID_BACK;
            m.x = k * narrow, m.y = 0, m.w = narrow, m.h = ch;
            m.bgColor = k == 0 ? 3 : k == 1 ? 0 : 5;
        } else {
            m.x = (g % 4) * cw, m.y = (g / 4) * ch, m.w = cw, m.h = ch;
            const bool evenRow = (g / 4) % 2 == 0, evenCell = g % 2 == 0;
            // Makes a chequerboard: position 2 in row 0 gets 18, position 6 just below it gets 11.
            m.bgColor = evenRow == evenCell ? 18 : 11;
            ++g;
        }
        window->AddComponent(GUI_COMPONENT_IMAGE, &m);
    }
    return window;
}

void CDebugSetting::SaveDebugSetting()
{
    // Packed before printing, because packing may clear the duration in the map; the printed
    // values then match the block that is sent.
    const DEBUG_MODE_PARAM block = DebugSettingBlock();
    std::printf("[%s][%s][%d]\n", __FILE__, "SaveDebugSetting", __LINE__);
    PrintDebugSettings();
    GuiDebugModeParamCommand(GUI_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE, block);
}

void CDebugSetting::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    Log(-1, "USER event : Not used USER event - %ld\n", long(event.event));
}

void CDebugSetting::onMouseEvent(GuiMouseEvent event)
{
    const int e = TouchWindow(event);
    if (e <= 0) return;
    DebugSettingEntry& entry = DebugLabelMap()[e];
    const int v = entry.value;
    Log(1, "Event : %s(%d)\n", entry.name.c_str(), v);
    // Any value other than 0 switches to 0. BACK and SAVE keep their -1.
    if (v != -1) entry.value = e == DEBUG_ID_AUTO_DURATION ? RotationValue(v) : (v == 0 ? 1 : 0);
    m_window->Update(GUI_COMPONENT_IMAGE, e, 1);
    // Leaves without sending the block. Changes not saved stay in the map until the next Reload
    // overwrites them.
    if (e == DEBUG_ID_BACK) {
        Exit();
        SettingSave(1);
        GuiCommand(GUI_MSG_ID_UI_LOADSETTING_REQEUST);
        GuiParamCommand(GUI_MSG_ID_UI_EXIT_SETTING_REQUEST, 0);
    } else if (e == DEBUG_ID_SAVE) {
        SaveDebugSetting();
    }
}
