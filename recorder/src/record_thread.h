// The record thread: the recorder's state machine over record messages
// (type 200), and the start, stop and de-initialisation it drives.
#pragma once
#include <cstdint>

#include "ipc_msg.h"
#include "quonta_info.h"
#include "record_pzr.h"

// RecordPipelineInit results besides the storage results (> 0 a card needs
// formatting, -1 no card, 0 ready): the pipeline itself could not be set up.
#define RECORD_PIPELINE_ERROR (-2)

bool RecordThreadCreate(void);
bool RecordThreadExists(void);
void RecordThreadJoin(void);
void* RecordThread(void* arg);
// Acts on one record message (the thread's body).
void RecordHandleMessage(const SYSTEM_MSG* msg);

int RecordPipelineInit(int recordMode, REAR_STATUS rearStatus, int* fileCount);
// 1 when recording started; 0 when it did not (the failure is reported already).
int RecordStart(int type, QUONTA_TIMELAPSE timelapse, uint16_t audio);
int RecordStop(int finish, int type, QUONTA_TIMELAPSE timelapse);
int RecordPowerOffStop(int type, QUONTA_TIMELAPSE timelapse);
int LiveOff(void);
int LiveDisplayStop(int flag);
int RecordSetDisplay(void);
int RecordSetAudioEncoder(uint16_t audio);
// The drive/park transitions: the pipeline's seamless switch, the bitrates of
// the new mode and the status block.
int RecordDriveToMotion(void);
int RecordDriveToTimelapse(void);
int RecordMotionToDrive(void);
int RecordTimelapseToDrive(void);
int RecordDeInit(void);
void RecordLogRearStatus(int level);
