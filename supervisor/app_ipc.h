// The IPC receive thread: the supervisor's only reader of IPC type 1000.
#pragma once

#include <atomic>

#include "ipc_msg.h"

// How long one receive waits before the thread looks at its run flag again,
// so that the teardown never waits for a message that does not come.
#define APP_IPC_RECEIVE_WAIT_MS 200

// Thread entry (pthread form): runs while AppIpcThreadRunning() is set.
void* AppIpcInterfaceThread(void* arg);
void AppIpcThreadSetRun(int run);
int AppIpcThreadRunning(void);

// Handles one message of type 1000: an event for the state machine, a copy
// into the shared blocks or an answer to the recorder's HTTP thread.
void AppIpcDispatch(const IPC_MSG* msg);
