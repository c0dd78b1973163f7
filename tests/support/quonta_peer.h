// The supervisor's side of a test that runs the recorder quonta in a sandbox:
// the drive start's information block, requests sent to the recorder, and
// the wait for what it reports back on the supervisor's type.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_peer.h"
#include "ipc_service.h"
#include "quonta_info.h"
#include "sandbox.h"

namespace bbtest {

// The supervisor's drive start for the first card: the front camera at
// 1920x1080 and 30 fps, continuous files of fileMs (103219200 bytes at the
// most), the card shared 60/20/20 between the drive, event and park folders,
// those and the user folder on, no rear camera.
inline QUONTA_INFO DriveInfo(int fileMs = 2000)
{
    QUONTA_INFO q{};
    q.recordMode = 0;
    for (int i = 0; i < 3; ++i) q.rearResolution[i] = -1;
    q.resolution.captureWidth[0] = q.resolution.driveEncWidth[0] = q.resolution.parkEncWidth[0] = 1920;
    q.resolution.captureHeight[0] = q.resolution.driveEncHeight[0] = q.resolution.parkEncHeight[0] = 1080;
    q.fps.driveCapFPS[0] = q.fps.parkCapFPS[0] = 30;
    q.fps.driveEncFPS[0] = q.fps.parkEncFPS[0] = 30;
    q.bitrate.driveFrontBitrate = q.bitrate.parkFrontBitrate = 7000000;
    q.fixedSize.fixedDrv[0] = 103219200;
    q.fixedDuration[0] = fileMs;
    q.fixedEnable = 1;
    QUONTA_SD_RATIO& r = q.sdRatio[0];
    r.ratioDrive = 60;
    r.ratioEvent = 20;
    r.ratioPark = 20;
    r.infEnable = r.evtEnable = r.parkEnable = r.userEnable = 1;
    q.pip.front.width = 480;
    q.pip.front.height = 320;
    q.micVolume = 100;
    return q;
}

// Sends a request to the recorder as the supervisor does.
inline void SendToQuonta(int id, const void* payload = nullptr, int length = 0)
{
    SendIpc(IPC_MSG_TYPE_QUONTA, id, payload, length);
}

// Starts the recorder in `box` and sends it the supervisor's start request
// `id` with `info`. Returns the pid; nothing is sent when it did not start.
inline pid_t StartRecorder(Sandbox& box, const QUONTA_INFO& info, const std::vector<std::string>& env = {},
                           int id = IPC_MSG_ID_QUONTA_ENCODING_START)
{
    const pid_t pid = box.start("quonta", {}, env);
    if (pid > 0) SendToQuonta(id, &info, sizeof(info));
    return pid;
}

// Receives on the supervisor's type until `id` arrives; every message on the
// way is kept. False when it does not come within the time.
inline bool AwaitTarsk(int id, std::vector<IPC_MSG>* seen, int timeoutMs = 15000)
{
    return ReceiveUntil(
        IPC_MSG_TYPE_TARSK,
        [&](const IPC_MSG& msg) {
            seen->push_back(msg);
            return msg.id == id;
        },
        std::chrono::milliseconds(timeoutMs), 200);
}

// A recording's media duration by ffprobe, in seconds (-1 when it does not play).
inline double MediaDuration(Sandbox& box, const std::string& hostPath)
{
    std::string out;
    if (box.run("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", hostPath},
                &out) != 0)
        return -1;
    return std::atof(out.c_str());
}

// Whether a program's log in the sandbox holds `what`.
inline bool LogHas(Sandbox& box, const std::string& what, const std::string& program = "quonta")
{
    return box.log(program).find(what) != std::string::npos;
}

// Tests whose process plays the supervisor: it is on IPC as "tarsk" for
// each test.
class AsSupervisor : public ::testing::Test {
protected:
    void SetUp() override { IPCMessageInit(1, "tarsk"); }
    void TearDown() override { IPCMessageDeinit(); }
};

}  // namespace bbtest
