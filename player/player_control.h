// The player fenwik: its status record, the play state machine with its
// three timers, the IPC thread that serves the GUI on type 3000, the reports
// on type 2000 and the process around them. Control log "[PLAYER] ", level
// from BB_DEBUG_PLAYER.
//
// One lock (PlayerLock) covers the status record and the state machine: the
// IPC thread takes it for each message, the command-line play and the
// teardown on the main thread take it too. The timer service and the
// engine's callback only send messages to type 3000.
#pragma once
#include <cstdint>
#include <mutex>

#include "fenwik_info.h"

#define PLAYER_SYSTEM_MSG_KEY 54325432
#define PLAYER_MSG_TYPE_SYSTEM 100
#define PLAYER_MSG_ID_SYSTEM_EXIT 101

#define PLAYER_TIMER_COUNT 3
#define PLAYER_TIMER_ID_POSITION 0
#define PLAYER_TIMER_ID_FF 1
#define PLAYER_TIMER_ID_REW 2

#define PLAYER_VERSION_MAJOR 0
#define PLAYER_VERSION_MINOR 2
#define PLAYER_VERSION_PATCH 0
#define PLAYER_CAPTURE_PATH_SIZE 256
#define PLAYER_CAPTURE_QUALITY 70

// The process's lock over the status record and the state machine.
std::mutex& PlayerLock();

void PlayerLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void PlayerLogInit();
void PlayerLogDeinit();

// The status record every report sends whole.
FENWIK_INFO* PlayerGetInfo();
int PlayerIsResident();
// Clears the record, writes the version, sets the resident flag and creates
// the engine.
void PlayerInfoInit();
// Clears the end-of-file reported flag (a new play request).
void PlayerClearEndReported();

// State machine; the caller holds PlayerLock.
int PlayerStartPlay(const FENWIK_INFO* request);
void PlayerPause();
void PlayerResume();
void PlayerStop();
void PlayerFF(int arg);
void PlayerRew(int arg);
void PlayerSeek(int32_t positionMs);
void PlayerSetSpeed(int32_t speed);
void PlayerApplyZoom();
void PlayerSetPip(int32_t chNum, int32_t layout);
void PlayerCapture(const char* path);
void PlayerTimerTick(int timerId);
// The end of the file (the engine's, or a fast-forward step past it).
void PlayerEndOfFile();
// A read or decode failure of the engine while playing.
void PlayerEngineFailed();
int PlayerIdle();

// IPC thread and timers.
int PlayerIpcThreadCreate();
int PlayerIpcThreadExists();
void PlayerIpcThreadStop();  // clears its run flag, wakes and joins it
void PlayerTimerCallback(int timerId);
// Handles one message of type 3000; false when it ends the IPC thread.
bool PlayerIpcHandle(const struct IPC_MSG& msg);

// Teardown.
void PlayerDeinit();
void PlayerDestroy();
void PlayerIpcDrain();
void PlayerIgnoreSignals();

// Senders.
int SendVelmoPlayerInfo(int id);
int SendFenwikMessage(int id);
int SendFenwikMessageParam(int id, int32_t value);
int SendTarskMessage(int id);
int SendPlayerSystemMessage(int id);
int SendPlayerSystemMessageParam(int id, int param);

// The process: options, banner, services, the command-line play, the wait
// for the exit message, teardown. Returns the exit status.
int PlayerMain(int argc, char** argv);
// Clears the main loop's run flag (the signal thread).
void PlayerMainRunClear();

// Signals: SIGINT and SIGTERM reach a thread that posts the exit message;
// fatal signals print and end the process.
void PlayerSignalInstall();
void PlayerSignalHandler(int sig);
int PlayerStopRequested();
