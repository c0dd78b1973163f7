/*
 * Creates and deletes the GUI's screens and decides which one is active, all through the shared
 * context. CreateApps stores each screen twice, in the table indexed by app id and in a typed
 * pointer. A normal switch checks the id, calls Exit on the active screen, writes the new id and
 * then enters the new screen with Reload or Show. The Goto functions for calibration and KS
 * integrity first record where to return; the matching Return functions bring that screen back
 * directly or send a command. Changes to the table and the active id are made under GuiLockGuard,
 * which nested calls take again on the same thread.
 */
#include "gui_registry.h"

#include "calibration.h"
#include "debug_setting.h"
#include "gps_sense.h"
#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "image_viewer.h"
#include "ks_integrity.h"
#include "list_setting.h"
#include "notification.h"
#include "play_folder_menu.h"
#include "play_list.h"
#include "play_video.h"
#include "recording.h"
#include "simple_factory.h"

namespace {

// The calibration screen's geometry: panel width and height, screen width and height.
constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 480;
// The same pixel counts as the panel with the axes swapped: portrait 320 by 480 becomes landscape
// 480 by 320.
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 320;

// The range is tested before the table is indexed, so any int may be passed. The spare slot lies
// outside the range and does not count as a screen, even when it is filled.
bool Registered(int id)
{
    return id >= 0 && id < GUI_APP_ID_SPARE && Gui().apps[id] != nullptr;
}

// The new id has a screen; otherwise the switch is refused.
bool Accept(int id)
{
    if (Registered(id)) return true;
    GuiLog(-1, "[ERROR] Switch to app id %d refused: no such screen\n", id);
    return false;
}

// The common first half of every switch: the active screen exits and the
// new id becomes active. The caller enters the new screen.
CApplicationBase* Leave(int id)
{
    // The caller holds the lock and has already had the id accepted, because the returned table
    // entry is not checked for null. Switching to the screen that is already active makes it exit
    // and enter again.
    GuiContext& g = Gui();
    const int active = g.activeAppId;
    // Exit runs while the old id is still the active one. The check covers an active id that has
    // no screen, for which there is nothing to exit.
    if (Registered(active)) g.apps[active]->Exit();
    g.activeAppId = id;
    return g.apps[id];
}

void LogChange(int from, int to)
{
    GuiLog(0, "Active App ID Changed. %d -> %d\n", from, to);
}

// "Set active": the id is written without Exit or Reload.
void SetActive(int from, int to)
{
    LogChange(from, to);
    Gui().activeAppId = to;
}

// Stores one object under both its base and its typed pointer. The two are aliases, so the object
// is deleted through the table alone.
template <class T>
T* Make(T*& typed, int id, T* object)
{
    Gui().apps[id] = object;
    typed = object;
    return object;
}

}  // namespace

// The drawing surface and font table must be ready, as the screens receive them in their
// constructors. Existing entries are overwritten without being deleted, so DeleteAllApps has to
// come before a second call.
void CreateApps(void)
{
    GuiLockGuard lock;
    GuiContext& g = Gui();
    // Every id below the spare slot starts as null, so an id that gets no screen is refused by
    // Accept.
    for (int i = 0; i < GUI_APP_ID_SPARE; ++i) g.apps[i] = nullptr;
    SDL_Surface* s = g.drawingSurface;
    FontTable* f = &g.fontTable;
    Make(g.notification, GUI_APP_ID_NOTIFICATION, new CNotification(GUI_APP_ID_NOTIFICATION, "Notification App", s, f));
    Make(g.recording, GUI_APP_ID_RECORDING, new CRecording(GUI_APP_ID_RECORDING, "Recording App", s, f));
    Make(g.calibration, GUI_APP_ID_CALIBRATION,
         new CCalibration(GUI_APP_ID_CALIBRATION, "Calibration App", s, f, kPanelWidth, kPanelHeight, kScreenWidth,
                          kScreenHeight));
    Make(g.playFolderMenu, GUI_APP_ID_PLAY_FOLDER_MENU,
         new CPlayFolderMenu(GUI_APP_ID_PLAY_FOLDER_MENU, "PlayFolderMenuApp", s, f));
    Make(g.playList, GUI_APP_ID_PLAY_LIST, new CPlayList(GUI_APP_ID_PLAY_LIST, "PlaylistApp", s, f));
    Make(g.playVideo, GUI_APP_ID_PLAY_VIDEO, new CPlayVideo(GUI_APP_ID_PLAY_VIDEO, "PlayVideo App", s, f));
    Make(g.listSetting, GUI_APP_ID_LIST_SETTING, new CListSetting(GUI_APP_ID_LIST_SETTING, "ListSetting App", s, f));
    Make(g.ksIntegrity, GUI_APP_ID_KS_INTEGRITY, new CKSIntegrity(GUI_APP_ID_KS_INTEGRITY, "KS Integrity App", s, f));
    Make(g.simpleFactory, GUI_APP_ID_SIMPLE_FACTORY,
         new CSimpleFactory(GUI_APP_ID_SIMPLE_FACTORY, "SimpleFactory App", s, f));
    Make(g.imageViewer, GUI_APP_ID_IMAGE_VIEWER, new CImageViewer(GUI_APP_ID_IMAGE_VIEWER, "ImageViewer App", s, f));
    Make(g.gpsSense, GUI_APP_ID_GPS_SENSE, new CGPSSense(GUI_APP_ID_GPS_SENSE, "GPSSense App", s, f));
    // Unlike the others, this screen is given one font table entry instead of the address of the
    // table.
    Make(g.debugSetting, GUI_APP_ID_DEBUG_SETTING,
         new CDebugSetting(GUI_APP_ID_DEBUG_SETTING, "DebuSetting App", s, g.fontTable[1]));
    // The screens now exist but none is active; the first switch enters one.
    g.activeAppId = GUI_APP_ID_NONE;
}

void DeleteAllApps(void)
{
    GuiLockGuard lock;
    GuiContext& g = Gui();
    // Runs over the full table size, where CreateApps stops at the spare slot, so an object left
    // in the spare slot is deleted too. Deleting a null entry does nothing.
    for (int i = 0; i < GUI_APP_TABLE_SIZE; ++i) {
        delete g.apps[i];
        g.apps[i] = nullptr;
    }
    // The typed pointers refer to the objects just deleted. Clearing them lets functions such as
    // PreparePlayList and GuiUpdateListSetting detect that the screen is gone.
    g.notification = nullptr;
    g.recording = nullptr;
    g.calibration = nullptr;
    g.playFolderMenu = nullptr;
    g.playList = nullptr;
    g.playVideo = nullptr;
    g.listSetting = nullptr;
    g.ksIntegrity = nullptr;
    g.simpleFactory = nullptr;
    g.imageViewer = nullptr;
    g.gpsSense = nullptr;
    g.debugSetting = nullptr;
    g.activeAppId = GUI_APP_ID_NONE;
}

// Hands every existing screen the context's current surface and font table; the active id stays as
// it is.
void ResetAllApps(void)
{
    GuiLockGuard lock;
    GuiContext& g = Gui();
    for (int i = 0; i < GUI_APP_ID_SPARE; ++i)
        if (g.apps[i]) g.apps[i]->Reset(g.drawingSurface, &g.fontTable);
}

void SwitchActiveApp(int id)
{
    GuiLockGuard lock;
    if (!Accept(id)) return;
    // Logged before Leave, which overwrites the old id that this line prints.
    GuiLog(0, "Active App ID Changed. %d -> %d\n", int(Gui().activeAppId), id);
    Leave(id)->Reload();
}

void SwitchActiveAppLoadType(int id, int loadType)
{
    GuiLockGuard lock;
    if (!Accept(id)) return;
    GuiLog(0, "Active App ID Changed. %d -> %d. loadType:%d\n", int(Gui().activeAppId), id, loadType);
    CApplicationBase* app = Leave(id);
    GuiContext& g = Gui();
    // Leave returns a base pointer, so the screens whose entry takes a load type are called
    // through their typed pointers. Any other screen gets a plain Reload and the load type is only
    // logged.
    if (id == GUI_APP_ID_NOTIFICATION)
        g.notification->Show(loadType, 0);
    else if (id == GUI_APP_ID_RECORDING)
        g.recording->Reload(loadType);
    else if (id == GUI_APP_ID_KS_INTEGRITY)
        g.ksIntegrity->Reload(loadType);
    else
        app->Reload();
}

void SwitchActiveAppParam(int id, int loadType, int param)
{
    GuiLockGuard lock;
    if (!Accept(id)) return;
    GuiLog(0, "Active App ID Changed. %d -> %d. loadType:%d, param:%d\n", int(Gui().activeAppId), id, loadType, param);
    CApplicationBase* app = Leave(id);
    // Only the notification screen receives the two values. The recording screen gets a plain
    // Reload here, even though SwitchActiveAppLoadType would pass it the load type.
    if (id == GUI_APP_ID_NOTIFICATION)
        Gui().notification->Show(loadType, param);
    else
        app->Reload();
}

void SwitchActiveAppLcdOff(int id)
{
    GuiLockGuard lock;
    if (!Accept(id)) return;
    GuiLog(0, "Active App ID Changed. %d -> %d\n", int(Gui().activeAppId), id);
    CApplicationBase* app = Leave(id);
    // Set after the old screen's Exit and before Reload, so the flag is in place when the
    // recording screen is entered. For other ids this is the same as SwitchActiveApp.
    if (id == GUI_APP_ID_RECORDING) Gui().recording->SetStartLcdOff(1);
    app->Reload();
}

namespace {

void GotoCalibrationReturning(int returnApp)
{
    GuiLockGuard lock;
    // Checked before the typed pointer is used. In the failing case Accept is called just for its
    // log message.
    if (!Registered(GUI_APP_ID_CALIBRATION)) {
        Accept(GUI_APP_ID_CALIBRATION);
        return;
    }
    // The return app is stored before the switch so that it is known when the screen is entered.
    // The lock spans both steps, so no other thread holding it can switch in between.
    Gui().calibration->SetReturnApp(returnApp);
    SwitchActiveApp(GUI_APP_ID_CALIBRATION);
}

void GotoKSIntegrityReturning(int returnApp, int loadType)
{
    GuiLockGuard lock;
    if (!Registered(GUI_APP_ID_KS_INTEGRITY)) {
        Accept(GUI_APP_ID_KS_INTEGRITY);
        return;
    }
    Gui().ksIntegrity->SetReturnApp(returnApp);
    SwitchActiveAppLoadType(GUI_APP_ID_KS_INTEGRITY, loadType);
}

// The settings screen becomes active without Exit or Reload.
CListSetting* BackToSetting()
{
    // The caller holds the lock. A null result means the settings screen does not exist and the
    // active id was left alone.
    if (!Registered(GUI_APP_ID_LIST_SETTING)) {
        Accept(GUI_APP_ID_LIST_SETTING);
        return nullptr;
    }
    SetActive(Gui().activeAppId, GUI_APP_ID_LIST_SETTING);
    return Gui().listSetting;
}

}  // namespace

void GotoCalibration(void)
{
    GotoCalibrationReturning(GUI_APP_ID_NONE);
}

void GotoCalibrationFromLive(void)
{
    GotoCalibrationReturning(GUI_APP_ID_RECORDING);
}

void GotoCalibrationFromSetting(void)
{
    GotoCalibrationReturning(GUI_APP_ID_LIST_SETTING);
}

void GotoCalibrationFromFactory(void)
{
    GotoCalibrationReturning(GUI_APP_ID_SIMPLE_FACTORY);
}

void CalibrationReturnNone(void)
{
    {
        // The id is written without a log line, Exit or Show. The inner block releases the lock
        // before the command is sent.
        GuiLockGuard lock;
        Gui().activeAppId = GUI_APP_ID_NOTIFICATION;
    }
    GuiCommand(GUI_MSG_ID_UI_CALIBRATION_DONE);
}

void CalibrationReturnLive(void)
{
    {
        GuiLockGuard lock;
        // The live view becomes active with the supervisor's answer to the
        // record start; until then the calibration screen keeps the events.
        LogChange(GUI_APP_ID_CALIBRATION, GUI_APP_ID_RECORDING);
        Gui().activeAppId = GUI_APP_ID_CALIBRATION;
        GuiLog(0, "Calibration ------> Record Start Request.\n");
    }
    // Sent after the block has released the lock, so this function does not hold it during the
    // send.
    GuiCommand(GUI_MSG_ID_UI_RECORD_START_REQUEST);
}

void CalibrationReturnSetting(void)
{
    GuiLockGuard lock;
    if (CListSetting* s = BackToSetting()) s->ReturnFromCalibration();
}

void CalibrationReturnFactory(void)
{
    GuiLockGuard lock;
    if (!Accept(GUI_APP_ID_SIMPLE_FACTORY)) return;
    // The id is already the factory screen's when the switch below runs, so that switch calls Exit
    // and then Reload on the factory screen and logs a second change.
    SetActive(Gui().activeAppId, GUI_APP_ID_SIMPLE_FACTORY);
    SwitchActiveApp(GUI_APP_ID_SIMPLE_FACTORY);
}

void GotoKSIntegrityFromSetting(int loadType)
{
    GotoKSIntegrityReturning(GUI_APP_ID_LIST_SETTING, loadType);
}

void GotoKSIntegrityFromLive(int loadType)
{
    GotoKSIntegrityReturning(GUI_APP_ID_RECORDING, loadType);
}

void KSIntegrityReturnSetting(void)
{
    GuiLockGuard lock;
    if (CListSetting* s = BackToSetting()) s->ReturnFromKSIntegrity();
}

void KSIntegrityReturnSettingLive(void)
{
    GuiLockGuard lock;
    if (CListSetting* s = BackToSetting()) s->GotoLive();
}

void KSIntegrityReturnLive(void)
{
    {
        GuiLockGuard lock;
        // The log names the recording screen, but the id stored next is still KS integrity, which
        // stays active while the record start is requested.
        LogChange(GUI_APP_ID_KS_INTEGRITY, GUI_APP_ID_RECORDING);
        Gui().activeAppId = GUI_APP_ID_KS_INTEGRITY;
        GuiLog(0, "KSIntegrity ------> Record Start Request.\n");
    }
    GuiCommand(GUI_MSG_ID_UI_RECORD_START_REQUEST);
}

void GotoLiveMainMenu(void)
{
    GuiLockGuard lock;
    if (!Accept(GUI_APP_ID_RECORDING)) return;
    // The live view is made active without Exit or Reload; only its main menu is turned on.
    SetActive(Gui().activeAppId, GUI_APP_ID_RECORDING);
    Gui().recording->MainMenuOn();
}

// Writes the log line only; the active id does not change.
void LogSwitchToSetting(void)
{
    LogChange(Gui().activeAppId, GUI_APP_ID_LIST_SETTING);
}

void PreparePlayList(int listType)
{
    GuiLockGuard lock;
    PlayListInfo* p = GetPlayListInfo();
    // The type and zeroed counters are written before ScanSD, so the scan starts from them. They
    // are reset even when there is no play list screen.
    p->fileListType = listType;
    p->totalNum = 0;
    p->currNum = 0;
    if (Gui().playList) Gui().playList->ScanSD();
}

void ClearSpareAppSlot(void)
{
    GuiLockGuard lock;
    // The pointer is dropped without a delete, which keeps DeleteAllApps from deleting whatever
    // the slot held.
    Gui().apps[GUI_APP_ID_SPARE] = nullptr;
}

void OnCalibrationEnd(void) {}

TARSK_INFO* GetTarskInfo(void)
{
    // Points into the context itself, not to a copy, so writes through it are seen by every other
    // user.
    return &Gui().tarskInfo;
}

FENWIK_INFO* GetPlayerInfo(void)
{
    return &Gui().playerInfo;
}

SDL_Surface* GuiGetDrawingSurface(void)
{
    return Gui().drawingSurface;
}

FontTable* GuiGetFontTable(void)
{
    return &Gui().fontTable;
}

int GuiGetActiveAppId(void)
{
    return Gui().activeAppId;
}

// The lock covers the lookup only. The returned pointer stays valid until DeleteAllApps runs; an
// unknown id or the spare slot gives null.
CApplicationBase* GuiGetApp(int id)
{
    GuiLockGuard lock;
    return Registered(id) ? Gui().apps[id] : nullptr;
}

void GuiUpdateListSetting(void)
{
    GuiLockGuard lock;
    // Updates the settings screen whether or not it is active, and does nothing while it does not
    // exist.
    if (Gui().listSetting) Gui().listSetting->Update();
}
