#include "sound_card.h"

// The simulated board has no sound card: the host's own is never opened.
const char* BBMixerCardName(void)
{
    return nullptr;
}
