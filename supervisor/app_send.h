// Every message the supervisor sends: IPC records for the other processes
// and system messages for its own state machine. The wrappers build the
// record on the caller's stack (any thread may call them), clear the payload,
// log what they send and never report a failure beyond the result noted.
#pragma once

#include <cstdint>

#include "debug_mode.h"

// IPC, to the other programs.
void AppQuontaCommand(int command);                                  // 4000, QUONTA_INFO
void AppQuontaDataCommand(int command, const void* data, int size);  // 4000, own payload
void AppQuontaStreamInfo(void);                                      // 4000/4058, NETWORK_INFO
int AppIpcSend(int type, int id, int length, const void* data);
void AppWifiFileSend(int command, int fileType, const char* fileName);     // 5000
int AppWifiCommand(int command, int size, const void* data);               // 5000
void AppConnectCommand(int command, int size, const void* data);           // 9000
int AppFenwikCommand(int command);                                         // 3000
int AppVelmoDebugModeCommand(int command, const DEBUG_MODE_PARAM* block);  // 2000

// System messages, to the state machine (type 100, or 1000 for ADAS). Data
// blocks are allocated with bbMemAlloc; the state machine frees them.
void AppSendUiMsg(int id);
void AppSendUiMsgParam(int id, int param);
void AppSendUiMsgParam2(int id, int param1, int param2);
void AppSendTboxInfo(int id, const void* block16);
void AppSendSdStatus(int id, const void* status16);
void AppSendGpsRmc(int id, const void* rmc65);
void AppSendRecDone(int id, const char* name);
void AppSendDebugMode(int id, const DEBUG_MODE_PARAM* block);
// A copy of `size` bytes of `block` as the data of event `id` (param2 the size).
void AppSendUiBlock(int id, const void* block, int size);
void AppSendAdasMsg(int id);
void AppSendAdasMsgParam(int id, int param);
void AppSendAdasMsgParam2(int id, int param1, int param2);

// Timer service callback: posts APP_MSG_ID_UI_TIMER with the timer id.
void AppTimerCallback(int timerId);
// User-data sampler callback: forwards a sample to the recorder (4045)
// unless the recorder's status in QUONTA_INFO is -1. Returns 0.
int AppUserDataCallback(const void* data, int size);
