// Reports of the recorder to the supervisor that the pipeline's callbacks
// produce: finished files, motion, stop notices, errors, running reports;
// and the automatic record-change test thread.
#pragma once
#include <cstdint>

int ErrorReport(int type);
int RecordFileClose(int fileType, int channel, const char* name);
int RecordMotionDetected(int channel, int stat);
int RecordStopCallBack(int code, const char* text);
void RecordStopOverwrite(void);
void RecordVpmStart(void);
void RecordVpmStop(void);
void RecordRunningReport(void);
void RecordNetReadyStatus(int status);

// Step list of the test thread {int32 stepCount; int32 index; {char name[8]; int32 seconds}...}.
void RecordTestRecordSteps(const uint8_t* payload, int length);
void RecordTestThreadJoin(void);
