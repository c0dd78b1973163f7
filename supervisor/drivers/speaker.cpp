/*
 * Keeps the wanted volume, a temporary volume and a mute flag, and writes the resulting level to
 * the codec through the mixer. Mute and Unmute change the flag and leave volume_ alone, so
 * unmuting can restore the old level. The Temp calls write the codec but leave the flag as it was.
 * Mixer results are just logged; the state changes even when a write fails.
 */
#include "speaker.h"

#include "alsa_mixer.h"

CSpeaker::CSpeaker(int id, const char* name)
{
    InitDriver(id, name, "BB_DEBUG_SPEAKER");
    volume_ = 0;
    tempVolume_ = 0;
    // Unmute skips a speaker that is not muted, so the flag must be 1 for SetVolume(50) to clear
    // it.
    mute_ = 1;
    SetVolume(50);
}

CSpeaker::~CSpeaker()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
}

int CSpeaker::Create()
{
    mute_ = 1;
    SetVolume(50);
    return 0;
}

int CSpeaker::Destroy()
{
    return 0;
}

void CSpeaker::SetVolume(int v)
{
    // Stored first because Unmute reads volume_ and would skip on an old value of 0.
    volume_ = v;
    tempVolume_ = v;
    if (v <= 0) {
        Mute();
    } else {
        Unmute();
    }
    const int rc = AlsaSetVolume(ALSA_DEVICE_SPEAKER, v);
    DrvDebug(0, "SetVolume(%d). Volume - %d \n", rc, volume_.load());
}

void CSpeaker::SetVolumeWithoutMute(int v)
{
    volume_ = v;
    tempVolume_ = v;
    const int rc = AlsaSetVolume(ALSA_DEVICE_SPEAKER, v);
    DrvDebug(0, "SetVolumeWithoutMute(%d). Volume - %d \n", rc, volume_.load());
}

int CSpeaker::Mute()
{
    if (mute_.load()) {
        DrvDebug(0, "Mute. skip. already mute(%d).\n", mute_.load());
        return 0;
    }
    const int rc = AlsaSetVolume(ALSA_DEVICE_SPEAKER, 0);
    mute_ = 1;
    DrvDebug(0, "Mute(%d). mute:%d\n", rc, 1);
    return 1;
}

int CSpeaker::Unmute()
{
    const int volume = volume_.load();
    const int mute = mute_.load();
    if (volume <= 0 || mute <= 0) {
        DrvDebug(0, "Unmute. skip. volume(%d) is zero or already unmute(%d)\n", volume, mute);
        return 0;
    }
    const int rc = AlsaSetVolume(ALSA_DEVICE_SPEAKER, volume);
    mute_ = 0;
    DrvDebug(0, "Unmute(%d)\n", rc);
    return 1;
}

void CSpeaker::TempMute()
{
    const int rc = AlsaSetVolume(ALSA_DEVICE_SPEAKER, 0);
    DrvDebug(0, "TempMute(%d). mute:%d\n", rc, 1);
}

void CSpeaker::TempUnmute()
{
    const int rc = AlsaSetVolume(ALSA_DEVICE_SPEAKER, tempVolume_.load());
    DrvDebug(0, "TempUnmute(%d)\n", rc);
}

int CSpeaker::SetTempVolume(int v)
{
    // While the flag is set this shortcut does not apply: the codec may be at 0 although
    // tempVolume_ already equals v.
    if (mute_.load() <= 0 && v == tempVolume_.load()) return mute_.load();
    tempVolume_ = v;
    if (v <= 0) {
        TempMute();
    } else {
        TempUnmute();
    }
    const int rc = AlsaSetVolume(ALSA_DEVICE_SPEAKER, v);
    DrvDebug(0, "SetTempVolume(%d). Volume - %d \n", rc, v);
    return mute_.load();
}
