// The sound card whose mixer the drivers set. On the unit it is ALSA's
// "default". The simulated board has no sound card, so in host mode there is
// none and mixer set-up fails as on a unit whose codec is missing; the host's
// own card is never opened.
#pragma once

// The ALSA control name to attach the mixer to, or null when there is no card.
const char* BBMixerCardName(void);
