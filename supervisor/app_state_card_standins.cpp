#include "app_state_card_standins.h"

#include "app_log.h"

#define STANDIN __attribute__((weak))

STANDIN int FWUpgradeFileCheck(void)
{
    AppLog(0, "FWUpgradeFileCheck. Firmware upgrade is not available. skip.\n");
    return 0;
}

STANDIN int FWUpgradeStart(void)
{
    AppLog(-1, "FWUpgradeStart. Firmware upgrade is not available.\n");
    return 0;
}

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
