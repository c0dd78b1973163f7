/*
 * Sets speaker and microphone levels and switches through one mixer handle that is opened on first
 * use. Calls that use the handle hold g_mixerLock, and the functions ending in Locked rely on
 * that. After a failed step the handle is closed, so the next call starts with a fresh one, and
 * the nonzero result tells which step failed. AmixerSet stands apart: it runs the command line
 * tool and touches neither handle nor lock.
 */
#include "alsa_mixer.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

#include "cmd_runner.h"
#include "mixer_element.h"

namespace {

std::mutex g_mixerLock;
BBMixer* g_mixer = nullptr;

const char kSpeakerElement[] = "lineout volume";

// The amixer words by key, as the command line tool knows them.
const std::map<int, const char*> kAmixerWords = {{0, "IN"}, {1, "IN"}, {2, "OUT"}};

// The null left here is what makes EnsureOpenLocked open the mixer again.
void CloseLocked()
{
    std::printf("\33[1;37;44m[ALSA] snd_mixer close !!!!\33[1;37;40m\n");
    std::fflush(stdout);
    BBMixerClose(g_mixer);
    g_mixer = nullptr;
}

int OpenLocked()
{
    int rc = BBMixerOpen(&g_mixer);
    // A half-opened mixer is closed by the open itself; the close line still
    // tells that the attempt ended.
    if (rc >= 3) CloseLocked();
    return rc;
}

int EnsureOpenLocked()
{
    return g_mixer ? 0 : OpenLocked();
}

int SpeakerLocked(int percent)
{
    BBMixerElem* elem = BBMixerFind(g_mixer, kSpeakerElement);
    if (!elem) {
        std::printf("[ALSA SPK] selem id find failed.........\n");
        CloseLocked();
        return 6;
    }
    long min = 0, max = 0;
    if (BBMixerVolumeRange(elem, BB_MIXER_PLAYBACK, &min, &max) < 0) {
        std::printf("[ALSA SPK] %s set error........\n", kSpeakerElement);
        CloseLocked();
        return 7;
    }
    if (BBMixerSetVolume(elem, BB_MIXER_PLAYBACK, AlsaSpeakerLevel(max, percent)) < 0) {
        std::printf("[ALSA SPK] %s set error........\n", kSpeakerElement);
        CloseLocked();
        return 8;
    }
    return 0;
}

// Works through the plan in order and stops at the first failure; steps already done stay in
// force.
int MicLocked(int percent)
{
    AlsaMicStep plan[kAlsaMicSteps];
    AlsaMicPlan(percent, plan);
    for (const AlsaMicStep& step : plan) {
        BBMixerElem* elem = BBMixerFind(g_mixer, step.element);
        if (!elem) {
            std::printf("[ALSA MIC] selem id find failed.........\n");
            CloseLocked();
            return 6;
        }
        int rc = step.playbackSwitch ? BBMixerSetSwitch(elem, BB_MIXER_PLAYBACK, int(step.value))
                                     : BBMixerSetVolume(elem, BB_MIXER_CAPTURE, step.value);
        if (rc < 0) {
            std::printf("[ALSA MIC] %s set error........\n", step.element);
            CloseLocked();
            return step.failCode;
        }
        // The lock is held during the pause, so other mixer calls wait too, about 20 ms over a
        // whole switch-on.
        if (step.waitMs > 0) usleep(useconds_t(step.waitMs) * 1000);
    }
    return 0;
}

}  // namespace

long AlsaSpeakerLevel(long max, int percent)
{
    // Multiplied before dividing, since percent / 100 would be 0 below 100: max 31 at 50 percent
    // gives 1550 / 100 = 15. Nothing is clamped, so percent has to be 0 to 100.
    return max * percent / 100;
}

// percent only means on or off here: 1 and 100 give the same plan. Off writes zeros without
// pauses. The gain step alone changes its fail code, 8 for on and 7 for off.
void AlsaMicPlan(int percent, AlsaMicStep plan[kAlsaMicSteps])
{
    const bool on = percent != 0;
    plan[0] = {"LADC input Mixer LINEINL", true, on ? 1 : 0, 0, 7};
    plan[1] = {"ADC volume", false, on ? 160 : 0, on ? 10 : 0, 7};
    plan[2] = {"ADC input gain control", false, on ? 10 : 0, 0, on ? 8 : 7};
    plan[3] = {"AIF1 ADC timeslot 0 volume", false, on ? 160 : 0, on ? 10 : 0, 7};
}

int AlsaMixerOpen(void)
{
    std::lock_guard<std::mutex> lock(g_mixerLock);
    if (g_mixer) return 0;
    return OpenLocked();
}

void AlsaMixerClose(void)
{
    std::lock_guard<std::mutex> lock(g_mixerLock);
    CloseLocked();
}

int AlsaSetVolume(int device, int percent)
{
    if (device != ALSA_DEVICE_MIC && device != ALSA_DEVICE_SPEAKER) return 1;
    std::lock_guard<std::mutex> lock(g_mixerLock);
    int rc = EnsureOpenLocked();
    if (rc != 0) return rc;
    int result = device == ALSA_DEVICE_SPEAKER ? SpeakerLocked(percent) : MicLocked(percent);
    std::fflush(stdout);
    return result;
}

int AlsaSetSwitch(int device, const char* element, int on)
{
    std::lock_guard<std::mutex> lock(g_mixerLock);
    int rc = EnsureOpenLocked();
    if (rc != 0) return rc;
    // A null element takes the same way out as an unknown one: the mixer is closed and 6 returned.
    BBMixerElem* elem = element ? BBMixerFind(g_mixer, element) : nullptr;
    if (!elem) {
        CloseLocked();
        return 6;
    }
    // Any device other than the microphone counts as playback.
    const BBMixerSide side = device == ALSA_DEVICE_MIC ? BB_MIXER_CAPTURE : BB_MIXER_PLAYBACK;
    if (!BBMixerHasSwitch(elem, side)) {
        CloseLocked();
        return 7;
    }
    if (BBMixerSetSwitch(elem, side, on ? 1 : 0) < 0) {
        CloseLocked();
        return 8;
    }
    return 0;
}

int AlsaSetLineSwitch(void* deviceHandle, int on)
{
    // The handle is only tested for null; the shared mixer does the work.
    if (!deviceHandle) return 1;
    return AlsaSetSwitch(ALSA_DEVICE_SPEAKER, "Line", on);
}

// Returns 0 whether or not a command was run.
int AmixerSet(int key, long value)
{
    auto it = kAmixerWords.find(key);
    if (it == kAmixerWords.end()) {
        std::printf("[ALSA] amixer: no word for key %d, nothing run\n", key);
        std::fflush(stdout);
        return 0;
    }
    // The longest command, with OUT and a 20-character number, is 31 characters.
    char command[64];
    std::snprintf(command, sizeof command, "amixer %s %ld", it->second, value);
    std::printf("\33[31m%s\33[0m\n", command);
    std::fflush(stdout);
    BBSystem(command);
    return 0;
}
