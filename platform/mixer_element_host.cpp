// The mixer of the simulated board: the elements of sim/codec. The open
// checks that the board has a codec; every element operation reads or
// sets the file, so bbsim and the fake player see each change at once.
#include <deque>
#include <string>

#include "mixer_element.h"
#include "sim_codec.h"

struct BBMixerElem {
    std::string name;
};

struct BBMixer {
    std::deque<BBMixerElem> found;  // handles stay put while more are added
};

namespace {

std::string Control(BBMixerSide side, const char* kind)
{
    return std::string(side == BB_MIXER_CAPTURE ? "capture-" : "playback-") + kind;
}

bool Current(BBMixerElem* elem, SimCodecElement* out)
{
    std::vector<SimCodecElement> elements;
    if (!elem || !SimCodecRead(&elements)) return false;
    const SimCodecElement* e = SimCodecFind(elements, elem->name);
    if (!e) return false;
    *out = *e;
    return true;
}

}  // namespace

int BBMixerOpen(BBMixer** out)
{
    *out = nullptr;
    // No codec file: the board has no sound card to attach to.
    if (!SimCodecRead(nullptr)) return 3;
    *out = new BBMixer;
    return 0;
}

void BBMixerClose(BBMixer* mixer)
{
    delete mixer;
}

BBMixerElem* BBMixerFind(BBMixer* mixer, const char* name)
{
    std::vector<SimCodecElement> elements;
    if (!mixer || !name || !SimCodecRead(&elements) || !SimCodecFind(elements, name)) return nullptr;
    mixer->found.push_back(BBMixerElem{name});
    return &mixer->found.back();
}

int BBMixerVolumeRange(BBMixerElem* elem, BBMixerSide side, long* min, long* max)
{
    SimCodecElement e;
    if (!Current(elem, &e) || e.control != Control(side, "volume") || !e.ranged) return -1;
    *min = e.min;
    *max = e.max;
    return 0;
}

int BBMixerSetVolume(BBMixerElem* elem, BBMixerSide side, long value)
{
    return elem && SimCodecSet(elem->name, Control(side, "volume"), value) ? 0 : -1;
}

bool BBMixerHasSwitch(BBMixerElem* elem, BBMixerSide side)
{
    SimCodecElement e;
    return Current(elem, &e) && e.control == Control(side, "switch");
}

int BBMixerSetSwitch(BBMixerElem* elem, BBMixerSide side, int on)
{
    return elem && SimCodecSet(elem->name, Control(side, "switch"), on ? 1 : 0) ? 0 : -1;
}
