// The OBD driver's threads: the reader, which walks the module through its
// set-up steps and then takes its broadcast, and the replay of a file of
// replies from the card.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "driver_replay.h"
#include "obd.h"
#include "serial_port.h"

namespace {

constexpr int kEventRule = 25;

}  // namespace

// Wakes the reader before stopping it, so that a wait on the port need not run out its interval.
// The replay is ended last, whichever branch was taken.
int CObd::Destroy()
{
    if (running_.load()) {
        wake_.Signal();
        StopRunning(threaded_);
    } else {
        // A reader that ended by itself (no port) is joined all the same.
        JoinEndedThread();
    }
    DriverStopReplay(this, replay_, 2);
    return 1;
}

void CObd::ThreadBody()
{
    const int fd = SerialOpen(OBD_PORT_PATH, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        DrvDebug(-1, "device open failed. (%s)\n", OBD_PORT_PATH);
        // Clearing running_ here sends a later Destroy down its join-only branch.
        running_ = 0;
        return;
    }
    // 115200 8N1, canonical lines with no special characters, CR kept.
    SerialSetLine(fd, B115200, CS8, ICANON, _POSIX_VDISABLE, _POSIX_VDISABLE, TCIFLUSH);

    DrvDebug(0, "start Thread\n");
    SendStep(fd, 0);
    int64_t lastReply = int64_t(clock_->NowSec());
    connection_ = 0;
    ready_ = 0;
    step_ = 0;
    int retries = 0;
    // Set by the first line of whatever kind; from then on the no-response branch below stays
    // closed.
    bool parsedAny = false;
    char buffer[kObdLineSize];

    while (running_.load()) {
        if (!enabled_.load()) {
            SleepPoll(pollInterval_);
            continue;
        }
        short revents = 0;
        const int r = SerialPoll(fd, POLLIN, pollInterval_, &revents, wake_.Fd());
        // Tested again because the wait may have ended through wake_ and not through the port.
        if (!running_.load()) break;
        if (r < 0) {
            DrvDebug(-1, "poller error.\n");
            SleepPoll(pollInterval_);
        } else if (r > 0) {
            ssize_t n = -1;
            if (revents & POLLIN) {
                // At most 1023 bytes, so that the line always ends.
                n = SerialRead(fd, buffer, sizeof buffer - 1);
                if (n < 0) DrvDebug(-1, "gps data read failed.\n");
            }
            if (n > 0) {
                buffer[n] = '\0';
                lastReply = int64_t(clock_->NowSec());
                const int result = ParseMessage(buffer);
                parsedAny = true;
                const int step = step_.load();
                // A reply moves the sequence on only when its code equals the current step. At
                // step 2 a version reply gives 2, step_ becomes 4 and the battery command goes
                // out; a failed battery reply gives 5, does not match 4, and the same command is
                // sent again. Step 10 leads to 12, where the first broadcast sets ready_.
                if (result == step) {
                    if (result == OBD_RESULT_STOP) {
                        ClearInfo();
                        connection_ = 1;
                        ready_ = 0;
                        DrvRedLines(1, kEventRule, true, " OBD Connect ");
                        step_ = 2;
                    } else if (result < kObdFinalStep) {
                        step_ = step + 2;
                    } else if (ready_.load() == 0) {
                        connection_ = 1;
                        ready_ = 1;
                        DrvRedLines(0, kEventRule, true, " OBD Ready ");
                    }
                }
                SendStep(fd, step_.load());
            } else {
                // A port in an error state (no module behind it) is not
                // polled in a busy loop.
                SleepPoll(pollInterval_);
            }
        }

        const int64_t now = int64_t(clock_->NowSec());
        // Times are whole seconds. With no line since second 100 and a pass in each second, step 0
        // is repeated at 101 and 102, and at 103 the module is declared absent. connection_ is
        // then -1, which closes this branch, but a late stop reply still matches step 0 and
        // connects.
        if (connection_.load() == 0 && !parsedAny && now > lastReply) {
            if (retries < kNoResponseTries) {
                ++retries;
                DrvDebug(-1, "----->>>>> OBD Not response. retry(%d)\n", retries);
                SendStep(fd, 0);
            } else {
                ClearInfo();
                connection_ = -1;
                ready_ = -1;
                DrvRedLines(0, kEventRule, true, " NO OBD ");
            }
            // Covers a module that went silent during set-up: last reply at second 100, repeat
            // from 102. At step 12 silence triggers no command.
            lastReply = now;
        } else if (connection_.load() == 1 && step_.load() < kObdFinalStep && now - lastReply >= kCommandRetrySec) {
            DrvDebug(-1, "----->>>>> OBD Not command response. retry\n");
            SendStep(fd, step_.load());
        }
    }
    // Sends the stop command while the port is still open.
    SendStep(fd, 0);
    SerialClose(fd);
    DrvDebug(2, "end Thread\n");
}

// Returns 1 in each case, also for a missing file, a replay already running or a thread that
// failed to start, so the result does not tell whether a replay began.
int CObd::StartSimulation()
{
    if (!BBFileExists(DriverReplayPath(OBD_REPLAY_DIR, OBD_REPLAY_FOLDER, OBD_REPLAY_FILE)) || replay_.running.load())
        return 1;
    // A replay that reached the end of its file cleared its running flag itself; its thread is
    // joined before replay_ is started again.
    replay_.Join();
    DrvDebug(0, "-------------------\n");
    DrvDebug(0, "Run Simulation Mode\n");
    DrvDebug(0, "-------------------\n");
    const int rc = replay_.Start<CObd, &CObd::SimulationThread>(this);
    if (rc == 0) {
        DrvDebug(0, "simulation thread - create ok : pid - %d, tid - %ld\n", rc, long(replay_.Id()));
    } else {
        DrvDebug(-1, "simulation thread - create error:%d(%s)\n", rc, std::strerror(rc));
    }
    return 1;
}

int CObd::StopSimulation()
{
    return DriverStopReplay(this, replay_, 0) ? 1 : 0;
}

void CObd::SimulationThread()
{
    DriverReplayFile file(this, OBD_REPLAY_DIR, OBD_REPLAY_FOLDER, OBD_REPLAY_FILE);
    if (!file.Open(replay_)) return;
    // The reader only waits while the file plays: one feeder of the parser.
    enabled_ = 0;
    // GetInfo hands out an all-zero record while ready_ is 0 or below, so both states are set
    // before the first line is parsed.
    connection_ = 1;
    ready_ = 1;

    char line[kObdLineSize];
    while (replay_.running.load()) {
        if (!file.Next(line, sizeof line, clock_, replay_.running)) {
            replay_.running = 0;
            break;
        }
        const int result = ParseMessage(line);
        DrvDebug(3, "OBD Simulation step:%d\n", result);
        clock_->Pause(1000, replay_.running);
    }
    DrvDebug(2, "end ongps debug Thread\n");
}
