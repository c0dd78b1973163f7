// Small stand-ins for recorder modules that come later: file naming and the
// card's file manager, the text overlay, the ISP/codec debug configuration,
// the phone-facing network side and the thumbnail database. Each keeps the
// signature its callers use; each gives way to the full implementation.
#pragma once
#include <cstdint>
#include <ctime>

#include "bb_time.h"

// Card file managers and naming.
int RECORD_PZR_SD_Init(int mode, BB_TM clockTime, int* fileCount);
void RECORD_PZR_FileMan_Refresh(void);
void RECORD_PZR_FileMan_DeInit(void);
void* RECORD_PZR_FileManHandle(int card);   // null when the card has none
int vflist_supported(void* arg);
void RECORD_PZR_GetVideoFileName(void* handle, int channel, int type, const struct tm* time, char* out);
void RECORD_PZR_GetFileName(void* handle, int channel, int type, const struct tm* time, char* out);
int RECORD_PZR_RecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_JpgRecDone(void* handle, int mode, const char* name, int channel, int bad);
void RECORD_PZR_ThumbnailCapture(void* handle, int channel, const char* path);
void RECORD_PZR_ListGetFileName(void* handle, int channel, int type, const struct tm* time, char* out);
void RECORD_PZR_ListGetJpgFileName(void* handle, int channel, int type, const struct tm* time, char* out);
int RECORD_PZR_ListRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_ListJpgRecDone(void* handle, int mode, const char* name, int channel, int bad);

// The per-row callbacks of the parameter table.
void RECORD_PZR_FileMan_InfGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
void RECORD_PZR_FileMan_EvtGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
void RECORD_PZR_FileMan_ParkGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
void RECORD_PZR_FileMan_UserGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
void RECORD_PZR_FileMan_UserJpgGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
int RECORD_PZR_FileMan_InfRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_EvtRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_ParkRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_UserRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_UserJpgRecDone(void* handle, int mode, const char* name, int channel, int bad);

// Text overlay.
void RECORD_PZR_OverlayCallback(char* buffer, int size, int rear);
void RECORD_PZR_SetOverlayTemperature(int flag);
void RECORD_PZR_DebugTextCallback(const char* text, uint8_t* frame, int ignored, int width, int height);
void RECORD_PZR_DebugTextDoubleCallback(uint8_t* frame, const char* text, int x, int y, int width, int height);
void RECORD_PZR_MediaNopCallbackA(void);
void RECORD_PZR_MediaNopCallbackB(void);

// ISP and codec debug configuration.
void RecordLoadIspDebugConfig(void);
void RecordInfoDump(void);
const char* RecordReadIspVersion(int wdr);
void RecordSetIspDebugMode(int mode);
int RecordGetIspDebugMode(void);
const char* RecordGetOpdTestPath(void);
int RecordIsCodecTrick(void);
int RecordIsCodecClockSet(void);
int RecordGetCodecClock(void);

// Network side and streaming status.
int RECORD_NET_HttpStart(int port, const char* root, int sessionMs);
int RECORD_NET_StreamStart(void);
int RECORD_PZR_StreamingGetInfo(uint8_t* streamInfo);

// Thumbnail database.
void thumb_db_close_all(void);

// The test thread's step action.
void RecordTestStepAction(const char* name);
