// The sound codec's mixer elements, as the mixer functions reach them: ALSA's
// simple mixer on card "default" on the unit; in host mode the simulated
// codec sim/codec (sim_codec.h), never the host's own sound card.
#pragma once

struct BBMixer;      // an open mixer
struct BBMixerElem;  // one of its elements, valid while the mixer is open

enum BBMixerSide {
    BB_MIXER_PLAYBACK,
    BB_MIXER_CAPTURE,
};

// Opens the mixer into *out: 0, or the step that failed: 2 the open, 3 the
// attach to the card (no card), 4 registering the simple-element class,
// 5 loading the elements. On a failure nothing stays open.
int BBMixerOpen(BBMixer** out);
void BBMixerClose(BBMixer* mixer);
// The element of that name (index 0), null when there is none.
BBMixerElem* BBMixerFind(BBMixer* mixer, const char* name);
// 0 with the side's volume range, negative when the element has no volume
// on that side.
int BBMixerVolumeRange(BBMixerElem* elem, BBMixerSide side, long* min, long* max);
// Sets every channel's volume (or switch) of that side: 0, or negative.
int BBMixerSetVolume(BBMixerElem* elem, BBMixerSide side, long value);
bool BBMixerHasSwitch(BBMixerElem* elem, BBMixerSide side);
int BBMixerSetSwitch(BBMixerElem* elem, BBMixerSide side, int on);
