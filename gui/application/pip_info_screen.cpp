/*
 * Steps through the picture-in-picture layouts, tests touches against the button and hands the
 * screen to the live preview. TakeLayout has to run before ChangePip, which steps on from the
 * stored type and camera count. When the cycle reaches type 2, m_infoScreen is set.
 */
#include "pip_info_screen.h"

#include "bbroot.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "recording.h"
#include "screen_events.h"
#include "settings.h"
#include "settings_access.h"

namespace {

const char kFont[] = "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/font.ttf";

}  // namespace

CPipInfoScreen::CPipInfoScreen(int id, const char* name, SDL_Surface* surface, FontTable* fonts,
                               const char* debugVariable)
    : CScreen(id, name, debugVariable, surface, fonts)
{
    // Without SDL_ttf initialised the font stays null, and the destructor then has nothing to
    // close.
    m_font = TTF_WasInit() ? TTF_OpenFont(BBPath(kFont).c_str(), 18) : nullptr;
}

CPipInfoScreen::~CPipInfoScreen()
{
    if (m_font) TTF_CloseFont(m_font);
}

void CPipInfoScreen::onKeyEvent(int event, int key)
{
    if (SkipWhenExited("onKeyEvent")) return;
    if (LogKeyEventOnly(*this, event, key)) OnKeyRelease();
}

void CPipInfoScreen::TakeLayout()
{
    m_rearNum = GetTarskInfo()->rearNum;
    m_pipType = GetPIPTypeValue(m_rearNum);
}

bool CPipInfoScreen::InButton(int x, int y) const
{
    // The right and bottom edges are excluded: the button covers x 360 to 479 and y 0 to 59.
    return x >= m_buttonRect.x && x < m_buttonRect.x + m_buttonRect.w && y >= m_buttonRect.y &&
           y < m_buttonRect.y + m_buttonRect.h;
}

int CPipInfoScreen::ChangePip()
{
    // With no rear camera type 2 stays 2; with one it becomes 3. Type 4 goes to 2.
    const int R = m_rearNum;
    // From the rear view on, the live view's own order of the rear layouts;
    // any other layout starts again at the rear view.
    if (m_pipType == 2)
        m_pipType = R > 0 ? 3 : 2;
    else if (m_pipType == 3 || m_pipType == 7 || m_pipType == 10 || m_pipType == 11)
        m_pipType = NextPipType(m_pipType, R);
    else
        m_pipType = 2;
    SetPIPTypeValue(m_pipType);
    SetSettingUpdate();
    if (m_pipType == 2) m_infoScreen = 1;
    Log(0, "%s ------> PIP Type Change Request(rearNum:%d) : %d/%d\n", m_name, R, m_pipType, GetPIPTypeValue(R));
    GuiParamCommand(GUI_MSG_ID_UI_PIP_TYPE_CHANGE, GetPIPTypeValue(R));
    return m_pipType;
}

void CPipInfoScreen::ShowLive()
{
    GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_ON);
    ClearScreenArea(m_surface, 1, GuiGetBpp(m_surface), 0, 0, 480, 320, 1);
}
