/*
 * Link-time fallbacks for the card handlers; apart from one log line they have no effect.
 */
#include "app_state_card_standins.h"

#include "app_log.h"

// Weak, so an ordinary definition elsewhere wins without a duplicate-symbol error.
#define STANDIN __attribute__((weak))

STANDIN int AppConfigFileCheck(void)
{
    return 0;
}

STANDIN int AppPowerOnTime(void)
{
    return 0;
}

STANDIN int AppFactoryModeStart(void)
{
    AppLog(-1, "AppFactoryModeStart. Factory mode is not available.\n");
    return 0;
}

STANDIN void AppDebugSet(void) {}

STANDIN int AppLogDriverBootReady(void)
{
    return 0;
}
