// The screen registry: one object per screen id in the screen table of the
// GUI's context, the active screen, and the operations that switch it.
//
// Every operation here takes the GUI lock itself, so the IPC receive thread
// (which already holds it for the message it handles) and the calibration
// thread may call them alike. A switch to an id without a screen is refused
// with a level -1 line and changes nothing.
#pragma once
#include <SDL.h>

#include "fenwik_info.h"
#include "gui_app_base.h"
#include "gui_resource.h"
#include "tarsk_info.h"

// Creates every screen (notification, live view, calibration, folder menu,
// file list, playback, settings, integrity, simple factory, image viewer,
// GPS check, debug settings, in this order) on the drawing surface and the
// font table of the context, registers each in the table and in its typed
// pointer, and leaves no screen active.
void CreateApps(void);
// Deletes every registered screen and clears the table (the spare entry too).
void DeleteAllApps(void);
// Gives every registered screen the context's drawing surface and fonts again.
void ResetAllApps(void);

// "Active App ID Changed. A -> B": the active screen gets Exit, the new one
// becomes active and is entered.
void SwitchActiveApp(int id);
// Entered by its load type: the notification screen shows that notification
// (parameter 0), the live view and the integrity screen reload with it, any
// other screen reloads.
void SwitchActiveAppLoadType(int id, int loadType);
// The notification screen shows loadType with the parameter; others reload.
void SwitchActiveAppParam(int id, int loadType, int param);
// As SwitchActiveApp; the live view is told first to start with the display off.
void SwitchActiveAppLcdOff(int id);

// Into the calibration, with the screen it returns to afterwards.
void GotoCalibration(void);             // none
void GotoCalibrationFromLive(void);     // the live view
void GotoCalibrationFromSetting(void);  // the settings
void GotoCalibrationFromFactory(void);  // the simple factory
// Back from the calibration (its thread calls them).
void CalibrationReturnNone(void);     // notification id active, calibration done posted
void CalibrationReturnLive(void);     // calibration stays active, record start posted
void CalibrationReturnSetting(void);  // settings active, told of the return
void CalibrationReturnFactory(void);  // the factory screen exits and reloads
// Into and back from the integrity screen.
void GotoKSIntegrityFromSetting(int loadType);
void GotoKSIntegrityFromLive(int loadType);
void KSIntegrityReturnSetting(void);
void KSIntegrityReturnSettingLive(void);
void KSIntegrityReturnLive(void);  // integrity stays active, record start posted
void GotoLiveMainMenu(void);
// Only the "Active App ID Changed. A -> 6" line.
void LogSwitchToSetting(void);
// Prepares the play list of `listType` and scans the cards; the caller
// switches to the file list next.
void PreparePlayList(int listType);

// Hooks of the calibration thread's end.
void ClearSpareAppSlot(void);
void OnCalibrationEnd(void);

// The context's copies of the supervisor's and the player's status.
TARSK_INFO* GetTarskInfo(void);
FENWIK_INFO* GetPlayerInfo(void);
// Getters of the context.
SDL_Surface* GuiGetDrawingSurface(void);
FontTable* GuiGetFontTable(void);
int GuiGetActiveAppId(void);
CApplicationBase* GuiGetApp(int id);  // null for an id without a screen
// The settings screen's Update.
void GuiUpdateListSetting(void);
