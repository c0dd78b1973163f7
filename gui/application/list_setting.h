// The settings menu (id 6, "ListSetting App"): eight categories from the
// constant tables, each a page of its items with their current values; a
// value-list item opens a page of its values, and a value chosen is stored
// at once. Leaving saves the store when anything changed and asks the
// supervisor to reload it. Runs on the GUI's IPC thread.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <ctime>

#include "gui_resource.h"
#include "screen_base.h"
#include "setting_callbacks.h"
#include "tarsk_info.h"

class CWindowBase;

class CListSetting : public CWindowScreen {
public:
    CListSetting(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CListSetting() override;

    // Safe to repeat: GotoLive runs it and the registry runs it again when
    // the live view takes over.
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // Back from the calibration or the integrity screen: the menu shows again.
    void ReturnFromCalibration();
    void ReturnFromKSIntegrity();
    // Leaves the settings for the live view.
    void GotoLive();

    // enter > 0: from the page above (a category of kind 6 opens the system
    // information); else from a page below. changed marks the visit changed.
    void GotoList(int enter, int changed, int category, int index);
    void GotoItem(int position);
    void ShowMainPage(int changed);
    void SaveSettingIfChanged();

    const SettingListInfo& ListInfo() const { return m_info; }
    const CWindowBase* CurrentWindow() const { return m_window; }

private:
    void OnWindowEvent(int eventId);
    // The value page's (items) or the category page's rows a page back
    // (back) or on, while there is one; redraws what turned.
    void TurnPage(bool items, bool back);
    void ChooseValue(int position);
    // Applies a changed time and saves pending settings, with the lines
    // that say so; clears both marks.
    void SaveUnsaved(bool settingsPending);
    void ReturnToList(int category, int index);

    // The actions beyond plain values (setting_popups.cpp). OnActionEvent:
    // false for an event none of their pages has.
    bool OnActionEvent(int eventId);
    void ShowPopup(CWindowBase* window);
    // The menu's time-out and the system page's update stop.
    void KillTimers();
    // A change that needs confirming: the value waits in m_pendingValue.
    void AskConfirm(int position, CWindowBase* popup);
    void FormatSelector();
    void ShowSystemInfoPage();
    void ShowSystemInitPopup();
    void ShowInitFormatPopup();
    void StartSystemInit();
    void ShowBitrateChangePopup(int position);
    void ShowMemoryAssignChangePopup(int position);
    void ShowMemoryManageChangePopup(int position);
    void ShowMemoryAssignResetPopup(int position);
    void StartFormatWith(CWindowBase* notice);
    void StartBitrateFormat();
    void StartMemoryAssignFormat();
    void StartFormat();
    void StartMemoryAssignReset();
    void ShowFormatPopup();
    void ShowSDSelectPopup();
    void ShowFolderEmptyPopup(int folder);
    void StartFolderEmpty();
    void GotoCalibration();
    void InitTimeSet();
    void ShowTimeSetPage();
    void AdjustTime(int event);
    // Sets the clock to the edited time (UTC) and tells the supervisor; a
    // clock that refuses it is logged and not told.
    void ApplyTime();
    void ShowAdasRegionPage();

    int32_t m_pendingValue = 0;
    int32_t m_formatSD = 0;
    int32_t m_liveOffRequest = 0;
    int32_t m_adasRegion[3] = {0, 0, 0};
    struct tm m_timeSet {};
    uint8_t m_timeChanged = 0;
    uint8_t m_settingChanged = 0;
    int32_t m_folderIndex = 0;
    TARSK_INFO* m_tarskInfo = nullptr;
    SettingListInfo m_info{};
};

// The category page ("ListSetting List Value") and the value page
// ("ListSetting Item Value"); both hand `info` to the rows' draw functions.
CWindowBase* BuildSettingListWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                    SettingListInfo* info);
CWindowBase* BuildSettingItemWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                    SettingListInfo* info);

// "Timeset Value": the time page, its ten arrows and five fields.
CWindowBase* BuildTimesetWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
// One step of the time page (events 1126-1135) on `t`: the field's
// component id to redraw (1117-1121), 0 for another event. A year or month
// step keeps the day within the month.
int AdjustTimeSet(struct tm* t, int event);
