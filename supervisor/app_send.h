// Every message the supervisor sends: IPC records for the other processes
// here, and (app_post.h) system messages for its own state machine. The
// wrappers build the record on the caller's stack (any thread may call them),
// clear the payload, log what they send and never report a failure beyond
// the result noted.
#pragma once

#include <cstdint>

#include "app_post.h"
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

// User-data sampler callback: forwards a sample to the recorder (4045)
// unless the recorder's status in QUONTA_INFO is -1. Returns 0.
int AppUserDataCallback(const void* data, int size);
