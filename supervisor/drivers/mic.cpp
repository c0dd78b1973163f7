/*
 * Keeps the requested level and the mute flag apart, so that Mute can send 0 to the mixer without
 * losing the level that Unmute sends again.
 */
#include "mic.h"

#include "alsa_mixer.h"

CMic::CMic(int id, const char* name)
{
    InitDriver(id, name, "BB_DEBUG_MIC");
    volume_ = 0;
    mute_ = 0;
    SetVolume(100);
}

CMic::~CMic()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
}

int CMic::Create()
{
    SetVolume(100);
    return 0;
}

int CMic::Destroy()
{
    return 0;
}

void CMic::SetVolume(int v)
{
    volume_ = v;
    // The result is only printed; the new level stays stored whatever the mixer call returns.
    const int rc = AlsaSetVolume(ALSA_DEVICE_MIC, v);
    DrvDebug(0, "SetVolume(%d). Volume - %d \n", rc, volume_.load());
}

void CMic::Mute()
{
    mute_ = 1;
    const int rc = AlsaSetVolume(ALSA_DEVICE_MIC, 0);
    DrvDebug(0, "Mute(%d)\n", rc);
}

void CMic::Unmute()
{
    mute_ = 0;
    const int rc = AlsaSetVolume(ALSA_DEVICE_MIC, volume_.load());
    DrvDebug(0, "Unmute(%d)\n", rc);
}
