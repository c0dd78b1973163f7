// Host-only controls of the media pipeline: the size it really encodes at,
// its clock, and fault injection for tests. None of this exists on the unit.
//
// A pipeline takes its options at ZEVBB_Init from, in this order: the values
// set in-process with ZEVBB_HostSetOptions, else the file
// BB_ROOT/sim/media/config (lines "key=value": width, height, fps, realtime,
// ring, speed, protocols), else the defaults (320 x 180, 10 fps, real time,
// 10 s ring, speed 1, the streaming protocols this host serves).
//
// A pipeline whose media clock is not the wall clock (realtime 0, or a speed
// above 1) names its files by the media clock: the wall time at its start
// plus the media time of the file's first frame, so that consecutive files
// carry consecutive times however fast they are made.
//
// Faults through files under BB_ROOT/sim/media/ (tests and people):
//   init_fail            present: ZEVBB_Init fails (returns 0)
//   start_fail           present: ZEVBB_Start fails with the number it holds (default -1)
//   cap_error            "CHANNEL ERROR": one capture error on that channel (file consumed)
//   stop_notice          "ERROR [TEXT]": one stop notice (file consumed)
//   motion               "CHANNEL LEVEL": one motion measurement (file consumed)
//   stream_fail          present: the next ZEVBB_StreamingControl fails with -1 (consumed)
// The running pipeline looks for the consumed ones about four times a second.
// It writes BB_ROOT/sim/media/overlay.N: the overlay line last stamped into
// channel N's frames (N from 1), replaced at most once a second when it changed.
#pragma once
#include <cstdint>
#include <ctime>

#include "zevbb.h"

typedef struct ZEVBB_HOST_OPTIONS {
    int32_t width;  // encoded picture size
    int32_t height;
    int32_t fps;
    int32_t realtime;     // 1: frames at the wall-clock rate; 0: as fast as possible (media clock only)
    int32_t ringSeconds;  // encoded history kept per channel for pre-event recording
    int32_t speed;        // real time only: media time runs this many times the wall clock (1..100)
    // Protocol bits ZEVBB_StreamingGetInfo reports (1 RTP/RTSP, 2 HLS, 4
    // WEBRTC); -1: those the host's streaming server offers (RTP/RTSP).
    int32_t protocols;
} ZEVBB_HOST_OPTIONS;

void ZEVBB_HostDefaultOptions(ZEVBB_HOST_OPTIONS* out);
// Overrides the options of every later ZEVBB_Init in this process; null clears.
void ZEVBB_HostSetOptions(const ZEVBB_HOST_OPTIONS* options);
// Options a pipeline runs with.
int ZEVBB_HostGetOptions(ZEVBB_HANDLE handle, ZEVBB_HOST_OPTIONS* out);

// In-process fault injection (the running pipeline acts on it at its next frame).
int ZEVBB_HostInjectCapError(ZEVBB_HANDLE handle, int channel, int error);
int ZEVBB_HostInjectStopNotice(ZEVBB_HANDLE handle, int error, const char* text);
int ZEVBB_HostInjectMotion(ZEVBB_HANDLE handle, int channel, int level);
// Paints the channel's (0-based) next frame white and waits until it is
// captured: captureTime is then its monotonic (CLOCK_MONOTONIC) capture time,
// for latency measurements. Fails when capture does not run.
int ZEVBB_HostInjectMarker(ZEVBB_HANDLE handle, int channel, struct timespec* captureTime);
void ZEVBB_HostFailNextInit(void);
void ZEVBB_HostFailNextStart(int error);

typedef struct ZEVBB_HOST_STATS {
    int64_t frames;   // frames generated and encoded (all channels)
    int64_t mediaMs;  // media time of the last run
    int64_t packetsWritten;
    int64_t bytesWritten;
    int64_t filesFinished;
    int64_t threadCpuNs;  // CPU time of the capture thread of the last run
    int32_t status;       // current status bits
    int32_t running;
} ZEVBB_HOST_STATS;

int ZEVBB_HostGetStats(ZEVBB_HANDLE handle, ZEVBB_HOST_STATS* out);
// Waits until the pipeline's media clock has reached ms (or it stopped);
// returns 0 when reached. For tests that run without real time.
int ZEVBB_HostWaitMedia(ZEVBB_HANDLE handle, int64_t ms, int timeoutMs);
