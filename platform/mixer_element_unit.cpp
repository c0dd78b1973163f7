/*
 * Drives the sound card through ALSA's simple mixer interface. BBMixer and BBMixerElem are only
 * opaque names here: their pointers are the ALSA handles themselves, cast on the way out and cast
 * back by Handle and Elem. A caller opens the mixer, finds elements, adjusts them and closes it.
 * Closing frees the elements as well, so no element pointer may be used afterwards.
 */
#include <alsa/asoundlib.h>

#include "mixer_element.h"

namespace {

snd_mixer_t* Handle(BBMixer* mixer)
{
    return reinterpret_cast<snd_mixer_t*>(mixer);
}

snd_mixer_elem_t* Elem(BBMixerElem* elem)
{
    return reinterpret_cast<snd_mixer_elem_t*>(elem);
}

}  // namespace

int BBMixerOpen(BBMixer** out)
{
    *out = nullptr;
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0 || !mixer) return 2;
    int code = 0;
    if (snd_mixer_attach(mixer, "default") < 0) {
        code = 3;
    } else if (snd_mixer_selem_register(mixer, nullptr, nullptr) < 0) {
        code = 4;
    } else if (snd_mixer_load(mixer) < 0) {
        code = 5;
    }
    // A mixer that opened but failed a later step is closed here; *out is still null, so the
    // caller has nothing to release.
    if (code != 0) {
        snd_mixer_close(mixer);
        return code;
    }
    *out = reinterpret_cast<BBMixer*>(mixer);
    return 0;
}

void BBMixerClose(BBMixer* mixer)
{
    if (mixer) snd_mixer_close(Handle(mixer));
}

BBMixerElem* BBMixerFind(BBMixer* mixer, const char* name)
{
    if (!mixer || !name) return nullptr;
    // The identifier lives for this one look-up.
    snd_mixer_selem_id_t* sid = nullptr;
    if (snd_mixer_selem_id_malloc(&sid) < 0) return nullptr;
    snd_mixer_selem_id_set_index(sid, 0);
    snd_mixer_selem_id_set_name(sid, name);
    snd_mixer_elem_t* elem = snd_mixer_find_selem(Handle(mixer), sid);
    // The element belongs to the mixer, not to the identifier, so it outlives this free.
    snd_mixer_selem_id_free(sid);
    return reinterpret_cast<BBMixerElem*>(elem);
}

int BBMixerVolumeRange(BBMixerElem* elem, BBMixerSide side, long* min, long* max)
{
    return side == BB_MIXER_CAPTURE ? snd_mixer_selem_get_capture_volume_range(Elem(elem), min, max)
                                    : snd_mixer_selem_get_playback_volume_range(Elem(elem), min, max);
}

int BBMixerSetVolume(BBMixerElem* elem, BBMixerSide side, long value)
{
    return side == BB_MIXER_CAPTURE ? snd_mixer_selem_set_capture_volume_all(Elem(elem), value)
                                    : snd_mixer_selem_set_playback_volume_all(Elem(elem), value);
}

bool BBMixerHasSwitch(BBMixerElem* elem, BBMixerSide side)
{
    return side == BB_MIXER_CAPTURE ? snd_mixer_selem_has_capture_switch(Elem(elem)) != 0
                                    : snd_mixer_selem_has_playback_switch(Elem(elem)) != 0;
}

int BBMixerSetSwitch(BBMixerElem* elem, BBMixerSide side, int on)
{
    // Any nonzero on is passed as 1, so callers may hand in a plain truth value.
    return side == BB_MIXER_CAPTURE ? snd_mixer_selem_set_capture_switch_all(Elem(elem), on ? 1 : 0)
                                    : snd_mixer_selem_set_playback_switch_all(Elem(elem), on ? 1 : 0);
}
