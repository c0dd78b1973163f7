/*
 * Chooses the card name at run time by asking BBHostMode.
 */
#include "sound_card.h"

#include "bbroot.h"

const char* BBMixerCardName(void)
{
    return BBHostMode() ? nullptr : "default";
}
