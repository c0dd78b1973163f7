// Speaker volume and microphone capture chain through ALSA's simple-mixer
// interface. One process-wide mixer handle: it stays open after a successful
// operation and is closed after a failed one, so the next call opens it
// again. Every operation runs under one process-wide lock.
#pragma once

enum AlsaDevice {
    ALSA_DEVICE_MIC = 0,      // capture side
    ALSA_DEVICE_SPEAKER = 2,  // playback side
};

// 0, or 2 open failed, 3 attach failed (no card), 4 element class
// registration failed, 5 loading the mixer failed.
int AlsaMixerOpen(void);
void AlsaMixerClose(void);
// 0 done, 1 unknown device, an AlsaMixerOpen code, 6 element not found,
// 7 or 8 a set failed.
int AlsaSetVolume(int device, int percent);
// 0 done, an AlsaMixerOpen code, 6 element not found, 7 no such switch,
// 8 the set failed.
int AlsaSetSwitch(int device, const char* element, int on);
// 1 for a null handle, else the playback switch of "Line".
int AlsaSetLineSwitch(void* deviceHandle, int on);
// Runs "amixer WORD VALUE" for the key's word (0 and 1 "IN", 2 "OUT");
// a key without a word runs nothing. Always 0.
int AmixerSet(int key, long value);

// The speaker's raw level for a percentage of the range maximum (the
// minimum is not used).
long AlsaSpeakerLevel(long max, int percent);

// One element setting of the microphone walk.
struct AlsaMicStep {
    const char* element;
    bool playbackSwitch;  // else the capture volume
    long value;           // switch 1/0, or the capture level
    int waitMs;           // pause after a successful set
    int failCode;         // AlsaSetVolume's code when the set fails
};
constexpr int kAlsaMicSteps = 4;
// The four settings for `percent`: every non-zero percent gives the same.
void AlsaMicPlan(int percent, AlsaMicStep plan[kAlsaMicSteps]);
