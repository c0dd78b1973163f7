// Events, snapshots and the ADAS switches: the pipeline's side (one short
// sequence of pipeline calls each) and the recorder's rules over them that
// the record thread runs on its record messages.
#pragma once
#include <cstdint>

#include "quonta_info.h"
#include "system_msg.h"

// ---------------------------------------------------------------------------
// Pipeline side.
int Park_Start(void);
int Park_Stop(void);
int Motion_Start(void);
int Motion_Stop(void);
int Timelapse_Start(void);
int Timelapse_Stop(void);
int DriveToTimelapseNoSeamless(int mode);
int RECORD_PZR_SetSeamlessFlag(int flag);
// type 1 G-sensor, 2 motion (or the next time-lapse file), 3 manual, 8 park G-sensor.
int EventStart(int type);
int EventStop(void);
int RECORD_PZR_Jpeg_Capture(int type);
int RECORD_PZR_SetAdasStartStop(int type);
int RECORD_PZR_ExtAdasMoveRegion(void);
int RECORD_PZR_VideoIconShow(int channel, int show);
int RECORD_PZR_ParkEventAi(void);
int RECORD_PZR_AdasFrontRegion(const QUONTA_INFO* info);
int RECORD_PZR_GetStatus(void);
int RECORD_PZR_Pause(void);
int RECORD_PZR_NextTimelapseFile(void);
int RECORD_PZR_ErrorReport(int type);
int RECORD_PZR_Resume(int a, int b);
void RECORD_PZR_NetReadyStatus(int value);
void RECORD_PZR_MediaCtrlInit(void);

// ---------------------------------------------------------------------------
// Recorder rules.
// The record messages the record thread hands on: events, snapshots, ADAS
// and the automatic tests (228-236, 245-254, 256, 257, 262).
void RecordEventMessage(const SYSTEM_MSG* msg);
// The test thread's step action.
void RecordTestStepAction(const char* name);
// type 1 G-sensor, 2 motion, 3 manual; force: start even while another event runs.
int RecordEventStart(int type, int force);
int RecordSnapshot(void);
int RecordFileOpen(const char* name);
int RecordTimelapseNextFileRequest(void);
int RecordTimelapseNextFile(void);
int RecordSetAdasScale(int id);
int RecordSetAdasStartStop(int id);
