// The rear camera: its power switch, and for up to three rear channels
// whether a camera is connected, its decoder status and its picture width.
// The detection thread bodies (HD cameras behind the video decoder's sysfs
// status, analogue D1 cameras on the TV decoder) post
// APP_MSG_ID_UI_REAR_IN / _OUT / _DIFFERENT with the channel; in this
// system nothing starts them, so the per-channel values keep their initial
// ones and only the power switch and the getters run. No lock: every field
// is a single atomic word, and a detection thread writes only its own
// channel's entries (and the shared interval and enabled flag).
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "driver_table.h"
#include "tarsk_info.h"
#include "threaded_driver.h"

#define REARCAM_POWER_PATH "/sys/devices/platform/n5/sensor_power_en"
#define REARCAM_STATUS_PATH "/sys/devices/platform/n5/status"  // + channel 0-3
#define REARCAM_D1_STATUS_PATH "/sys/devices/platform/a20_tvd/status"

class CRearCam : public CThreadedDriver<CRearCam> {
public:
    static constexpr int kChannels = 3;
    // The decoder has a fourth status file; the tables hold three channels.
    static constexpr int kStatusFiles = 4;
    static constexpr int kBootWaitMs = 5000;
    static constexpr int kPowerOnWaitMs = 8000;
    static constexpr int kReadyIntervalMs = 300;
    static constexpr int kNoCode = 0xFF;

    CRearCam(int id, const char* name);
    ~CRearCam() override;  // stops detection threads a test started

    int Create() override;   // nothing: no detection thread in this system
    int Destroy() override;  // nothing
    // Only while a detection thread runs; otherwise the "already destroy"
    // line and the flag unchanged.

    // On: '1' to the power file (without the file only the flags change;
    // no GPIO is driven), every power-on wait 8000 ms; a second power-on
    // only logs. Off, always carried out: '0', the waits 0 and every first
    // check marked done.
    void SetPower(int on);
    int IsPowerOn() const { return power_.load(); }
    void RequestRecheck();

    int GetConnected(int channel) const { return Get(connected_, channel, 0); }
    void SetConnected(int channel, int value) { Set(connected_, channel, value); }
    int IsReady() const { return ready_[0].load(); }
    int GetReady(int channel) const { return Get(ready_, channel, 0); }
    void SetReady(int channel, int value) { Set(ready_, channel, value); }
    int GetRearStatus(int channel) const { return Get(status_, channel, 0); }
    void SetRearStatus(int channel, int value) { Set(status_, channel, value); }
    // The width last taken over as the channel's resolution.
    int GetRearResolution(int channel) const { return Get(currentResolution_, channel, -1); }
    // The width decoded from the decoder's latest status.
    int GetResolution(int channel) const { return Get(resolution_, channel, -1); }
    int GetInterval() const { return interval_.load(); }
    void SetInterval(int ms) { interval_ = ms; }

    // Decode a status code into the channel's resolution entry and return
    // it: no camera -1, else the width; an undefined code logs an error and
    // keeps the entry. A channel outside the tables gets the decoded width
    // (-1 for an undefined code) and stores nothing.
    int SetRearResolution(int channel, int code);
    int SetFrontResolution(int channel, int code);

    // The decoder's status of a channel (0-3): 1 when a camera with a known
    // width answers, else 0; *code the status byte (0xFF: none, unreadable or
    // undecodable).
    int ReadRearStatus(int channel, int* code);
    // The TV decoder's line (0 or 1) for a channel: 1 and width 720 for
    // "NTSC", else 0 and width -1; *code 1, 0 ("NONE", "PAL") or 0xFF.
    int ReadD1Status(int line, int channel, int* code);

    // A detection thread's own state, and its body split at the wait so
    // that a test can run it pass by pass.
    struct Detection {
        bool d1 = false;
        int line = 0;  // D1 only: the decoder line
        int channel = 0;
        int previous = 0;  // the previous decision
        int counter = 0;
        int done = 0;
        // The monitoring goes on from `decision`.
        void Restart(int decision)
        {
            previous = decision;
            counter = 0;
            done = 0;
        }
    };
    // The start of a body: false when the channel has no table entry (the
    // thread then ends).
    bool DetectionStart(Detection* d);
    void DetectionPass(Detection* d);
    // The running flag the detection threads run under (and Enable needs):
    // set by the thread starters, or by a test that runs a body by hand.
    void MarkRunning() { running_ = 1; }

    // Detection threads (never started in this system): sets the running
    // flag and starts the entry; 0 when started. Stop clears the flag and
    // joins every thread started.
    int StartHDThread(int channel);
    int StartD1Thread(int line, int channel);
    void StopThreads();

    static void* HDThreadMain(void* arg);
    static void* D1_0_0ThreadMain(void* self);
    static void* D1_0_1ThreadMain(void* self);
    static void* D1_1_0ThreadMain(void* self);
    static void* D1_1_1ThreadMain(void* self);

private:
    using Table = std::atomic<int32_t>[kChannels];
    static int Get(const Table& t, int channel, int none)
    {
        return channel >= 0 && channel < kChannels ? t[channel].load() : none;
    }
    static void Set(Table& t, int channel, int value)
    {
        if (channel >= 0 && channel < kChannels) t[channel] = value;
    }
    int ReadStatus(const Detection& d, int* code);
    void RunDetection(Detection d);
    // A camera came (1) or went (0) while watched: the reference point
    // moves there, the supervisor is told and the driver disables itself.
    void CameraChanged(Detection* d, int camera);
    static void* RunD1(void* self, const char* entry, int line, int channel);
    void Post(int id, int channel);
    int StartThreadOn(void* (*entry)(void*), void* arg);

    std::atomic<int32_t> interval_{kReadyIntervalMs};
    std::atomic<uint8_t> power_{0};
    TARSK_INFO* info_ = nullptr;

    Table connected_;
    Table status_;
    Table ready_;
    Table bootWait_;
    Table powerOnWait_;
    Table resolution_;
    Table currentResolution_;
    Table firstCheckDone_;
    Table initStatus_;
    Table initResolution_;
    Table recheck_;

    // Detection threads started (tests only).
    static constexpr int kMaxThreads = 8;
    struct HDArg {
        CRearCam* cam;
        int channel;
    };
    HDArg hdArgs_[kStatusFiles] = {};
    pthread_t threads_[kMaxThreads] = {};
    int threadCount_ = 0;
};
