/*
 * Packs prompt requests into SoundRecords of up to three ids and a volume, and hands them to the
 * sound driver, which is looked up in g_driverRefs on each call. Queued playback funnels through
 * AppPlayWav, which holds the checks that can drop a prompt; direct play, deletes, waits and stops
 * go straight to the driver. Without a sound driver, playback and deletes give 0, while the waits
 * and stops still log and return 1.
 */
#include "app_prompt.h"

#include "app_drivers.h"
#include "app_log.h"
#include "app_state.h"
#include "audio.h"
#include "driver_table.h"
#include "settings.h"
#include "settings_access.h"
#include "speaker.h"

namespace {

void MuteIf(int mute)
{
    if (!mute) return;
    if (CSpeaker* speaker = g_driverRefs.speaker) speaker->Mute();
}

// The line, the driver's wait or stop (nothing without a driver), then the
// optional mute.
int StopThenMute(const char* name, int (CAudio::*stop)(), int mute)
{
    AppLog(0, "%s - Mute:%d\n", name, mute);
    // The driver call comes before the mute: muting first would silence the very prompts the wait
    // is meant to let finish.
    if (CAudio* audio = g_driverRefs.sound) (audio->*stop)();
    MuteIf(mute);
    return 1;
}

// A record with just one id, used to name queue entries for the deletes. The unused slots hold -1
// because 0 is a real id (kSoundStartSystem).
SoundRecord One(int id)
{
    return SoundRecord{id, -1, -1, 0};
}

}  // namespace

int AppPlayWav(int id1, int id2, int id3, int volume, int priority)
{
    // Tested before anything else, so a quick power-off drops even high-priority prompts and the
    // volume preview.
    if (g_app.quickPowerOff) {
        AppLog(-1, "AppPlayWav Skipped. Set quick power off. id:%d, priority:%d\n", id1, priority);
        return 0;
    }
    // Before the settings are loaded every prompt passes; the store is not
    // read (and so not loaded) for it.
    if (IsSystemSettingLoad() && (GetSpeakerVolumeValue() <= 0 || GetVoiceMentValue() <= 0) &&
        g_app.volumePreview != 1) {
        AppLog(-1, "AppPlayWav(id:%d, volume:%d) load:%d, ment:%d, s-volume:%d\n", id1, volume, IsSystemSettingLoad(),
               GetVoiceMentValue(), GetSpeakerVolumeValue());
        return 0;
    }
    CAudio* audio = g_driverRefs.sound;
    if (!audio) return 0;
    const SoundRecord record{id1, id2, id3, volume};
    if (priority > 0)
        audio->HighPriorityPush(record);
    else
        audio->Push(record);
    return 1;
}

int AppPlayPrompt(int id, int priority)
{
    return AppPlayPrompts(id, -1, -1, priority);
}

int AppPlayPrompts(int id1, int id2, int id3, int priority)
{
    const int volume = AppSpeakerGetVolume();
    return volume != 0 ? AppPlayWav(id1, id2, id3, volume, priority) : 0;
}

int AppPlayPromptVolume(int id, int volume, int priority)
{
    return AppPlayPromptsVolume(id, -1, -1, volume, priority);
}

int AppPlayPromptsVolume(int id1, int id2, int id3, int volume, int priority)
{
    return volume != 0 ? AppPlayWav(id1, id2, id3, volume, priority) : 0;
}

int AppPlayStopWait(int mute)
{
    return StopThenMute("AppPlayStopWait", &CAudio::WaitStop, mute);
}

int AppPowerOffPlayStopWait(int mute)
{
    return StopThenMute("AppPowerOffPlayStopWait", &CAudio::WaitStopPowerOff, mute);
}

int AppPlayStopNoWait(int mute)
{
    return StopThenMute("AppPlayStopNoWait", &CAudio::PlayStop, mute);
}

int AppPlayStopWaitWhileDc(int mute)
{
    // Without a battery driver there is no DC state to watch, so the call falls back to the plain
    // wait.
    if (g_driverRefs.battery) {
        AppLog(0, "AppPlayStopWait - Mute:%d\n", mute);
        if (CAudio* audio = g_driverRefs.sound) audio->WaitStopWhileDc(g_driverRefs.battery);
        MuteIf(mute);
        return 1;
    }
    return AppPlayStopWait(mute);
}

int AppPlayWait(void)
{
    AppLog(0, "AppPlayWait\n");
    if (CAudio* audio = g_driverRefs.sound) audio->WaitPlay();
    return 1;
}

int AppIsPlaying(void)
{
    CAudio* audio = g_driverRefs.sound;
    if (!audio) return 0;
    // Both tests are needed: the queue can already be empty while the last prompt still sounds.
    return audio->IsQueued() || audio->GetPlayStatus() != 0 ? 1 : 0;
}

int AppPlayDelete(int id)
{
    CAudio* audio = g_driverRefs.sound;
    return audio ? audio->Delete(One(id)) : 0;
}

int AppPlayDeleteAll(int id)
{
    CAudio* audio = g_driverRefs.sound;
    return audio ? audio->DeleteAll(One(id)) : 0;
}

int AppPlayDeleteRange(int low, int high)
{
    CAudio* audio = g_driverRefs.sound;
    return audio ? audio->DeleteRange(One(low), One(high)) : 0;
}

int AppDirectPlay(int id)
{
    CAudio* audio = g_driverRefs.sound;
    // This skips AppPlayWav, so neither quick power-off nor the voice settings hold the sound
    // back, and a speaker volume of 0 is passed on as it is.
    return audio ? audio->DirectPlay(SoundRecord{id, -1, -1, AppSpeakerGetVolume()}) : 0;
}

int AppDirectPlay2(int x)
{
    CAudio* audio = g_driverRefs.sound;
    return audio ? audio->DirectPlay2(x) : 0;
}

int AppAudioSetPowerOff(int v)
{
    if (CAudio* audio = g_driverRefs.sound) audio->SetPowerOff(v);
    return v;
}
