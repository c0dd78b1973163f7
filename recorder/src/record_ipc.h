// The recorder's IPC thread: every command of type 4000 is stored and mapped
// to a record message for the record thread, or handled here.
#pragma once
#include "ipc_msg.h"

// What a command does with its payload.
enum RecordIpcPayload {
    RECORD_IPC_NONE,           // no payload
    RECORD_IPC_CONFIG,         // into pendingInfo, version rewritten to 0.20
    RECORD_IPC_CONFIG_RAW,     // into pendingInfo unchanged
    RECORD_IPC_PIP,            // the PIP part into pendingInfo
    RECORD_IPC_AUDIO,          // the audio word into pendingInfo
    RECORD_IPC_USERDATA,       // the user-data record, to the pipeline
    RECORD_IPC_OFFREASON,      // offReason into both blocks
    RECORD_IPC_ISP_UPDATED,    // payload ignored, ISP version re-read
    RECORD_IPC_FILE_REMOVE,    // the 136-byte record goes with the message
    RECORD_IPC_STREAM_CHANGE,  // into the stream information block
    RECORD_IPC_STREAM_INFO,    // into the stream information block, logged
    RECORD_IPC_VOD_START,      // into the stream information block, to the streamer
    RECORD_IPC_VOD_TRACK,      // the track to the streamer
    RECORD_IPC_DROP,           // read and dropped
    RECORD_IPC_TIMER,          // a timer tick
    RECORD_IPC_TEST_RECORD,    // the step list of the test thread
    RECORD_IPC_AUDIO_DUMP,     // the dump name
    RECORD_IPC_ACTIVE,         // the ADAS part only (flag and parameters) into quontaInfo itself
    RECORD_IPC_WAKEUP,         // ends the IPC and record threads
};

#define RECORD_IPC_NO_LOG 99

typedef struct RECORD_IPC_ROUTE {
    int ipcId;
    const char* name;  // without the "IPC_MSG_ID_QUONTA_" prefix
    int logLevel;      // RECORD_IPC_NO_LOG: none
    int recordPrefix;  // 1: "Record ipc msg : ", 0: "ipc msg : "
    RecordIpcPayload payload;
    int recordId;  // record message posted, 0 none
} RECORD_IPC_ROUTE;

// The route of an id; null for ids without handling.
const RECORD_IPC_ROUTE* RecordIpcRoute(int ipcId);

// Handles one received command (the IPC thread's body). Returns the record
// message posted (0 none; -1 for the wake-up, which also ends the thread).
int RecordIpcHandle(const IPC_MSG* msg);

bool RecordIpcThreadCreate(void);
bool RecordIpcThreadExists(void);
void RecordIpcThreadJoin(void);
void* IPCRecordInterfaceThread(void* arg);
