// Every message the GUI sends leaves through one of these. The Ipc*
// wrappers send an IPC_MSG (payload zeroed, the values or the record copied
// to its start, int32 values in argument order) to the supervisor (1000),
// the GUI itself (2000), the player (3000) or the recorder (4000); the Gui*
// wrappers post a SYSTEM_MSG to the GUI's own queue: type 200 for the UI
// request thread, 100 for the main loop. A record goes in a block of its own
// (bbMemAlloc), which the receiving thread frees; a block that cannot be
// made is posted as length 0 without data. Each wrapper logs one line at
// level 3; results are ignored. Any thread may call them.
#pragma once
#include <cstdint>

#include "debug_mode.h"
#include "fenwik_info.h"
#include "file_remove_info.h"

constexpr int GUI_CAPTURE_PATH_SIZE = 256;

// The player's capture request: the target path as text.
struct GuiCaptureBlock {
    char path[GUI_CAPTURE_PATH_SIZE];
};
static_assert(sizeof(GuiCaptureBlock) == 256, "the capture block is 256 bytes");

// The timer service's callback: the expiry of `timerId` as
// IPC_MSG_ID_VELMO_TIMER to the GUI's own IPC thread. Returns 1.
int GuiTimerCallback(int timerId);

void IpcVelmoCommand(int id);
void IpcFenwikCommand(int id);
void IpcFenwikParamCommand(int id, int value);
void IpcFenwikPlayCommand(int id, const FENWIK_INFO& request);
void IpcFenwikZoomCommand(int id, const PLAYER_ZOOM_INFO& zoom);
void IpcFenwikDataCommand(int id, const GuiCaptureBlock& block);
void IpcTarskCommand(int id);
void IpcTarskParamCommand(int id, int value);
void IpcTarskParam2Command(int id, int value1, int value2);
void IpcTarskParam3Command(int id, int value1, int value2, int value3);
void IpcTarskDebugModeCommand(int id, const DEBUG_MODE_PARAM& block);
void IpcQuontaFileCommand(int id, const FILE_REMOVE_INFO& record);
// Id 1140 to the supervisor, which takes it and does nothing.
void IpcTarskPing(void);

void GuiCommand(int id);
void GuiParamCommand(int id, int value);
void GuiParam2Command(int id, int value1, int value2);
// Each play request has its own copy: a second request never overwrites the
// first before the UI request thread has taken it.
void GuiPlayCommand(int id, const FENWIK_INFO& request);
void GuiZoomCommand(int id, const PLAYER_ZOOM_INFO& zoom);
void GuiDataCommand(int id, const GuiCaptureBlock& block);
void GuiDebugModeParamCommand(int id, const DEBUG_MODE_PARAM& block);
void GuiFileRemoveCommand(int id, const FILE_REMOVE_INFO& record);
void GuiSystemCommand(int id);
