// Pipeline layer: the recorded files. Their names and the callbacks through
// which the pipeline asks for them and hands finished files back, and the
// card's file manager that keeps each card's folders within their shares.
#pragma once
#include <cstdint>
#include <ctime>

#include "bb_time.h"
#include "fileman.h"
#include "zevbb.h"

static_assert(ZEVBB_NAME_MAX == QOR_FILEMAN_PATH_MAX, "the pipeline's and the file manager's name buffers agree");

// The recovery tool for recordings whose writing was cut off (one path argument;
// exit status 0: the file plays).
#define RECORD_RECOVERY_TOOL "/mnt/blackbox/bin/avirepair"

// ---------------------------------------------------------------------------
// Names.

// "<directory>/YYYYmmdd_HHMMSS_<prefix>_<'0'+channel>.<extension>" for `time`
// (now when null), one second later while the name is taken under its final
// extension ("jpg" for a snapshot, "avi" otherwise), as asked, or as a ".tmp"
// still being written. out holds ZEVBB_NAME_MAX bytes. Returns 0 ("" and -1 when the
// parts cannot form a name).
int RECORD_PZR_MakeFileName(char* out, const char* directory, const struct tm* time, const char* prefix, int channel,
                            const char* extension);

// Pipeline callbacks (the first argument is the card's file-manager handle).
void RECORD_PZR_GetVideoFileName(void* handle, int channel, int type, const struct tm* time, char* out);
void RECORD_PZR_GetFileName(void* handle, int channel, int type, const struct tm* time, char* out);
int RECORD_PZR_RecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_JpgRecDone(void* handle, int mode, const char* name, int channel, int bad);
void RECORD_PZR_ThumbnailCapture(void* handle, int channel, const char* path);
int RECORD_PZR_ThumbnailDone(const char* path, int a, int b, const uint8_t* data);
// The file-list backend's callbacks (do nothing: that backend is not used here).
void RECORD_PZR_ListGetFileName(void* handle, int channel, int type, const struct tm* time, char* out);
void RECORD_PZR_ListGetJpgFileName(void* handle, int channel, int type, const struct tm* time, char* out);
int RECORD_PZR_ListRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_ListJpgRecDone(void* handle, int mode, const char* name, int channel, int bad);

// Per-type reports of finished files to the record state machine.
int RECORD_PZR_FileMan_InfRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_EvtRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_ParkRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_UserRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_UserJpgRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_ParkEvtRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_ParkEventJpgRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_EventJpgRecDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_EvtEncDone(void* handle, int mode, const char* name, int channel, int bad);
int RECORD_PZR_FileMan_UserEncDone(void* handle, int mode, const char* name, int channel, int bad);

// The fixed-name family of the parameter table's rows.
void RECORD_PZR_FileMan_InfGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
void RECORD_PZR_FileMan_EvtGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
void RECORD_PZR_FileMan_ParkGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out,
                                        int temp);
void RECORD_PZR_FileMan_UserGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out,
                                        int temp);
void RECORD_PZR_FileMan_ParkEvtGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out,
                                           int temp);
void RECORD_PZR_FileMan_UserJpgGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out,
                                           int temp);
void RECORD_PZR_FileMan_ParkEventJpgGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out,
                                                int temp);
void RECORD_PZR_FileMan_EventJpgGetFileName(void* ignored, int channel, int row, const struct tm* time, char* out,
                                            int temp);

// Registered with the file manager: a removed recording's thumbnail goes too.
void RECORD_PZR_FileRemovedCallback(const char* path, const char* owner);
// The GUI's file-remove record (136 bytes: int32 type, int32 channel, char path[128]).
int RECORD_PZR_RecRemove(const void* record);
// Recovery of a recording left as ".tmp": runs the recovery tool on path (a
// buffer of ZEVBB_NAME_MAX bytes); on success the file is renamed to ".avi"
// and the new path written back. 0, 1 (tool not runnable), or the tool's wait
// status.
int RECORD_PZR_FileMan_Recovery(char* path);
// The start time in a recorded file's name (the base name's first 15
// characters). 0, or -1 (tm zeroed) when the name holds none.
int RECORD_PZR_GetFileTime(const char* path, struct tm* tm);
int GetTimeFromFilename(const char* name, struct tm* tm);
int RECORD_PZR_file_compare_func(const char* a, const char* b);
// Recorded files on the cards (a: the recording types, 0 all).
int RECORD_PZR_GetTotalFileNum(int a);

// ---------------------------------------------------------------------------
// The cards' file managers.

// The file-list backend: not present in this system (0).
int vflist_supported(void* arg);
// 0 ready, > 0 the card (1 first, 2 second) needs formatting, < 0 no usable card.
int RECORD_PZR_SD_Init(int mode, BB_TM clockTime, int* fileCount);

// The newest-file time and file count that the set-up hands back.
typedef struct RECORD_FILEMAN_RESULT {
    struct tm* newest;
    int* fileCount;
} RECORD_FILEMAN_RESULT;
// The storage split the set-up builds from the recorder information block.
typedef struct FileManParam {
    int32_t fixedEnable;
    int32_t memoryManage;
    int32_t fixedDrv[4], fixedEvt[4], fixedPark[4], fixedUser[4], fixedJpeg[4], fixedParkEvt[4];
    int32_t sd1_ratioDrive, sd1_ratioPark, sd1_ratioEvent, sd1_ratioManual, sd1_numManual, sd1_numEventJpeg,
        sd1_numUserJpeg, sd1_infEnable, sd1_evtEnable, sd1_parkEnable, sd1_userEnable, sd1_ejpegEnable, sd1_ujpegEnable;
    int32_t sd2_ratioDrive, sd2_ratioPark, sd2_ratioEvent, sd2_ratioManual, sd2_numManual, sd2_numEventJpeg,
        sd2_numUserJpeg, sd2_infEnable, sd2_evtEnable, sd2_parkEnable, sd2_userEnable, sd2_ejpegEnable, sd2_ujpegEnable;
} FileManParam;
static_assert(sizeof(FileManParam) == (2 + 24 + 26) * 4, "FileManParam: int32 fields only");

int RECORD_PZR_FileMan_Init(void* ignored, int mode, QOR_FILEMAN_HANDLE** handle1, QOR_FILEMAN_HANDLE** handle2,
                            RECORD_FILEMAN_RESULT out, FileManParam param);
// The entries the set-up hands the file manager of a card (card 0 or 1); the
// count, 0 when the card has no folder.
int RECORD_PZR_FileMan_Entries(int card, const FileManParam& p, QOR_FILEMAN_INFO entries[QOR_FILEMAN_MAX_ENTRIES]);
void RECORD_PZR_FileMan_Refresh(void);
void RECORD_PZR_FileMan_DeInit(void);
// 1 when time a is not later than time b.
int RECORD_PZR_CompareTime(const struct tm* a, const struct tm* b);
// The file-manager handle of card 0 or 1, null when it has none.
void* RECORD_PZR_FileManHandle(int card);
