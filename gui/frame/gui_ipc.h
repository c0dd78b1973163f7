// The steps of the GUI's two message threads (gui_ipc_thread.cpp and
// gui_ui_thread.cpp), for the threads and for tests that drive them
// in-process on the registered screens.
#pragma once
#include "ipc_msg.h"

// IPC receive thread: opens the first screen of the start mode.
void GuiIpcStartScreen(int startMode);
// IPC receive thread: one message of type 2000, under the GUI lock.
void GuiIpcDispatch(const IPC_MSG& msg);

// UI request thread: one request of type 200; frees its data block.
void GuiUiDispatch(SYSTEM_MSG* request);
// UI request thread: reaps a player it started that has ended.
void GuiUiReapPlayer(void);
