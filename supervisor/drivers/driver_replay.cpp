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

DriverReplayFile::DriverReplayFile(CDriverBase* driver, const char* path) : driver_(driver), path_(path) {}

DriverReplayFile::~DriverReplayFile()
{
    if (file_) std::fclose(file_);
}

bool DriverReplayFile::Open()
{
    return OpenAs("Open");
}

bool DriverReplayFile::OpenAs(const char* how)
{
    file_ = std::fopen(BBPath(path_).c_str(), "rb");
    if (!file_) {
        const int err = errno;
        driver_->DrvDebug(-1, "Simulation File(%s) %s Error:%d(%s)\n", path_, how, err, std::strerror(err));
        return false;
    }
    driver_->DrvDebug(0, "Simulation File(%s) %s. Simulation Start.\n", path_, how);
    return true;
}

bool DriverReplayFile::Next(char* line, int size, DriverClock* clock, const std::atomic<int32_t>& running)
{
    for (;;) {
        if (file_ && std::fgets(line, size, file_)) {
            if (std::strlen(line) <= 2) continue;
            usedThisPass_ = true;
            return true;
        }
        if (file_) std::fclose(file_);
        file_ = nullptr;
        if (!usedThisPass_) {
            clock->Pause(1000, running);
            if (!running.load()) return false;
        }
        usedThisPass_ = false;
        if (!OpenAs("Re-Open")) return false;
    }
}
