// Operations of supervisor modules that are not in the tree yet and that the
// card handlers call: the trigger-file scan with its power-on stamp and
// factory start, the debug switch files, and the boot log's readiness. Each is defined weak in
// app_state_card_standins.cpp in the reduced form the unit runs with until
// its module arrives; the module's own definition then takes its place (and
// the declaration moves to the module's header).
#pragma once

// Trigger and debug files on the card: the scan at card-ready time, the
// power-on time stamp, the factory-mode start. The stand-ins do nothing.
int AppConfigFileCheck(void);
int AppPowerOnTime(void);
int AppFactoryModeStart(void);
// Writes the debug options out as switch files on the card.
void AppDebugSet(void);

// Log driver: > 0 when the boot log on the card can take records. The
// stand-in says 0 (no log driver): a waiting record stays waiting.
int AppLogDriverBootReady(void);
