// The settings menu's actions beyond plain values: change confirmations,
// card format, folder initialization, system information, the time page and
// the ADAS region page.
#include "list_setting.h"

#include "gui_window.h"
#include "window_layouts.h"

void CListSetting::ShowSystemInfoPage()
{
    Log(0, "ShowSystemInfoPage\n");
    ShowWindow(BuildSystemInfoWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

void CListSetting::ShowBitrateChangePopup(int position)
{
    m_pendingValue = position;
    Log(0, "ShowBitrateChangePopup(%d)\n", position);
}

void CListSetting::ShowMemoryAssignChangePopup(int position)
{
    m_pendingValue = position;
    Log(0, "ShowMemoryAssignChangePopup(%d)\n", position);
}

void CListSetting::ShowMemoryManageChangePopup(int position)
{
    m_pendingValue = position;
    Log(0, "ShowMemoryManageChangePopup(%d)\n", position);
}

void CListSetting::ShowFormatPopup()
{
    Log(0, "ShowFormatPopup\n");
}

void CListSetting::ShowSDSelectPopup()
{
    Log(0, "ShowSDSelectPopup\n");
}

void CListSetting::ShowFolderEmptyPopup(int position)
{
    m_folderIndex = position;
    Log(0, "ShowFolderEmptyPopup(%d)\n", position);
}

void CListSetting::InitTimeSet()
{
    Log(0, "InitTimeSet\n");
}

void CListSetting::ShowTimeSetPage()
{
    Log(0, "ShowTimeSetPage\n");
}

void CListSetting::ShowAdasRegionPage()
{
    Log(0, "ShowAdasRegionPage\n");
}

void CListSetting::ApplyTime()
{
    Log(0, "ApplyTime\n");
}
