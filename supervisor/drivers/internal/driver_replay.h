// The card replay of the GPS and OBD drivers: a file of recorded lines read
// one by one and opened again at its end, so that it plays round and round.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver_clock.h"
#include "driver_table.h"
#include "side_thread.h"

// Stops a driver's replay thread; when it ran, the "simulation thread -
// destroy" line at `level` and true.
bool DriverStopReplay(CDriverBase* driver, DriverSideThread& replay, int level);

// The unit path of a replay file: "DIR/FOLDER/FILE".
std::string DriverReplayPath(const char* dir, const char* folder, const char* file);

class DriverReplayFile {
public:
    // The file DriverReplayPath(dir, folder, file); the driver logs the
    // file's lines.
    DriverReplayFile(CDriverBase* driver, const char* dir, const char* folder, const char* file);
    ~DriverReplayFile();
    DriverReplayFile(const DriverReplayFile&) = delete;
    DriverReplayFile& operator=(const DriverReplayFile&) = delete;

    // Opens the file "rb" at the start of the replay thread `replay`: false
    // (logged), with the thread's flag cleared, when it cannot be.
    bool Open(DriverSideThread& replay);
    // The next line of more than two characters (at most `size` - 1 of them,
    // terminated): true. At the end of the file it is opened again, after
    // a pause of 1 s on `clock` when the pass held no such line (a file of
    // nothing usable would be read round and round without a wait). False
    // when it cannot be opened again (logged) or `running` turned false in
    // that pause.
    bool Next(char* line, int size, DriverClock* clock, const std::atomic<int32_t>& running);

private:
    // Opens the file, logged as `how` ("Open", "Re-Open").
    bool OpenAs(const char* how);

    CDriverBase* driver_;
    const std::string path_;
    FILE* file_ = nullptr;
    bool usedThisPass_ = false;
};
