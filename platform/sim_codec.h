// The simulated sound codec of the host's board, sim/codec: one mixer element
// a line,
//   NAME: CONTROL=VALUE[ MIN..MAX]
// CONTROL is playback-volume or capture-volume (with their range), or
// playback-switch or capture-switch (0 or 1). A set stores the value clamped
// to the range and rewrites the file under a lock on it (sim/codec.lock);
// a reader that takes the lock (SimCodecRead) never sees half a file. The
// fake aplay reads the level without it, before it plays and so never
// while the sound driver sets the codec. Host-only: the mixer's host side
// and bbsim use it.
#pragma once

#include <string>
#include <vector>

#define SIM_CODEC_PATH "/sim/codec"

struct SimCodecElement {
    std::string name;
    std::string control;  // "playback-volume", "capture-volume", "playback-switch", "capture-switch"
    long value = 0;
    bool ranged = false;
    long min = 0;
    long max = 0;
};

// Parses the file's text; lines that do not parse are skipped.
std::vector<SimCodecElement> SimCodecParse(const std::string& text);
std::string SimCodecFormat(const std::vector<SimCodecElement>& elements);
// Reads sim/codec (under a shared lock); false when the board has no codec.
bool SimCodecRead(std::vector<SimCodecElement>* out);
// The element of that name in `elements`, null when there is none.
const SimCodecElement* SimCodecFind(const std::vector<SimCodecElement>& elements, const std::string& name);
// Sets the element's control to `value` (clamped to its range; a switch
// stores 0 or 1). False when there is no codec, no such element, or the
// element's control is another one.
bool SimCodecSet(const std::string& name, const std::string& control, long value);
