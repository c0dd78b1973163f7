/*
 * Gives the card name as a constant, without a host-mode check.
 */
#include "sound_card.h"

const char* BBMixerCardName(void)
{
    return "default";
}
