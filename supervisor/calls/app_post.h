// The messages to the supervisor's state machine: system messages of type
// 100 (APP_MSG_TYPE_UI; 1000 for ADAS) on its own queue, ids in app_ids.h.
// Any thread may post, the drivers as well as the supervisor's own modules:
// each wrapper builds the message on the caller's stack and logs it.
#pragma once

#include "debug_mode.h"

// Data blocks are allocated with bbMemAlloc; the state machine frees them.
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
