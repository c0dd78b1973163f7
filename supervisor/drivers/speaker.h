// The speaker: the user's volume and mute state, pushed to the codec's
// playback level, and the temporary level the sound driver uses while it
// plays a sound (so a prompt is heard at its own volume even while the user
// has muted the speaker). No thread; called from the state machine and from
// the sound driver's thread, so every field is atomic. The codec accesses
// are serialised by the mixer.
#pragma once

#include <atomic>

#include "driver_table.h"
#include "plain_driver.h"

class CSpeaker : public CPlainDriver {
public:
    // Starts at 50 % and unmuted.
    CSpeaker(int id, const char* name);
    ~CSpeaker() override;

    int Create() override;  // mute, then SetVolume(50)
    int Destroy() override;

    // volume and tempVolume := v; v <= 0 mutes, else unmutes; the codec to v.
    void SetVolume(int v);
    // The same without touching the mute flag.
    void SetVolumeWithoutMute(int v);
    // 1 when it muted, 0 when already muted.
    int Mute();
    // 1 when it unmuted, 0 when the volume is 0 or the speaker not muted.
    int Unmute();
    int GetVolume() const { return volume_.load(); }
    int IsMute() const { return mute_.load(); }
    // The codec to 0 / to tempVolume; the mute flag stays.
    void TempMute();
    void TempUnmute();
    // The level for one sound; returns the mute flag. Unmuted and asked for
    // the same level again, it writes nothing.
    int SetTempVolume(int v);
    int GetTempVolume() const { return tempVolume_.load(); }

private:
    std::atomic<int> volume_{0};
    std::atomic<int> mute_{1};
    std::atomic<int> tempVolume_{0};
};
