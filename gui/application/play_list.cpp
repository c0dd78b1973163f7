#include "play_list.h"

#include <cstring>

#include "gui_context.h"

namespace {

PlayListInfo g_playList;

}  // namespace

void PlayListInfoInit(void)
{
    GuiLockGuard lock;
    std::memset(&g_playList, 0, sizeof g_playList);
}

PlayListInfo* GetPlayListInfo(void)
{
    return &g_playList;
}

void CPlayList::ScanSD()
{
    Called(false, "ScanSD");
}
