// Small stand-ins for recorder modules that come later: the pipeline's mode
// switching and the event rules and the phone-facing network side. Each keeps the
// signature its callers use; each gives way to the full implementation.
#pragma once
#include <cstdint>
#include <ctime>

#include "bb_time.h"
#include "record_pzr_file.h"
#include "system_msg.h"

// Mode switching: the pipeline's drive, park and ready transitions (done:
// record_pzr_mode.cpp).
int Drive_Start(void);
int Drive_Stop(void);
int DriveToMotion(int mode);
int DriveToTimelapse(int mode);
int MotionToDrive(int mode);
int TimelapseToDrive(int mode);
int RECORD_PZR_SetSeamless(void);
int RECORD_PZR_SetClock(int up);
int RECORD_PZR_LiveChannelChange(int channel);

// Events, snapshots, ADAS and the automatic tests: the record messages the
// record thread hands on (228-236, 245-254, 256, 257, 262) (done: record_event.cpp).
void RecordEventMessage(const SYSTEM_MSG* msg);

// Network side and streaming status.
int RECORD_NET_StreamStart(void);
// Asks the streaming server which protocols it offers and keeps their bits
// (the first 8 bytes of its answer) in the recorder's stream status; the
// pipeline's result (done: record_pzr_mode.cpp).
int RECORD_PZR_StreamingGetInfo(void);
// The protocol bits of the stream status: 1 RTP/RTSP, 2 HLS, 4 WEBRTC.
uint64_t RECORD_PZR_StreamProtocols(void);

// The test thread's step action (done: record_event.cpp).
void RecordTestStepAction(const char* name);
