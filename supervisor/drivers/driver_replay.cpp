/*
 * Feeds recorded lines from a file to a driver's replay thread, starting over at the end of the
 * file. Open runs first and clears the thread's running flag when the file can't be opened; Next
 * then hands out lines and reopens the file after each pass.
 */
#include "driver_replay.h"

#include <cerrno>
#include <cstring>

#include "bbroot.h"

bool DriverStopReplay(CDriverBase* driver, DriverSideThread& replay, int level)
{
    if (!replay.Stop()) return false;
    driver->DrvDebug(level, "simulation thread - destroy\n");
    return true;
}

std::string DriverReplayPath(const char* dir, const char* folder, const char* file)
{
    return std::string(dir) + "/" + folder + "/" + file;
}

DriverReplayFile::DriverReplayFile(CDriverBase* driver, const char* dir, const char* folder, const char* file)
    : driver_(driver), path_(DriverReplayPath(dir, folder, file))
{
}

DriverReplayFile::~DriverReplayFile()
{
    if (file_) std::fclose(file_);
}

bool DriverReplayFile::Open(DriverSideThread& replay)
{
    if (OpenAs("Open")) return true;
    replay.running = 0;
    return false;
}

bool DriverReplayFile::OpenAs(const char* how)
{
    file_ = std::fopen(BBPath(path_).c_str(), "rb");
    if (!file_) {
        const int err = errno;
        driver_->DrvDebug(-1, "Simulation File(%s) %s Error:%d(%s)\n", path_.c_str(), how, err, std::strerror(err));
        return false;
    }
    driver_->DrvDebug(0, "Simulation File(%s) %s. Simulation Start.\n", path_.c_str(), how);
    return true;
}

bool DriverReplayFile::Next(char* line, int size, DriverClock* clock, const std::atomic<int32_t>& running)
{
    for (;;) {
        if (file_ && std::fgets(line, size, file_)) {
            // fgets keeps the line end, so a length of 2 or less covers blank lines ending in LF
            // or CR LF.
            if (std::strlen(line) <= 2) continue;
            usedThisPass_ = true;
            return true;
        }
        if (file_) std::fclose(file_);
        file_ = nullptr;
        // A pass that gave no line waits up to 1 s, so an empty file does not spin the thread.
        if (!usedThisPass_) {
            clock->Pause(1000, running);
            if (!running.load()) return false;
        }
        usedThisPass_ = false;
        if (!OpenAs("Re-Open")) return false;
    }
}
