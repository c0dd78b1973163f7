#include "play_list.h"

#include <cstring>

#include "file_list.h"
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

// Until the screen is built: the first card only.
void CPlayList::ScanSD()
{
    Called(false, "ScanSD");
    PlaySDScanInit(0);
}
