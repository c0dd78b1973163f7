// The debug options and the sensor-log switches, kept as switch files in the
// card's "CONFIG" folder (a file that exists means on): the GUI's debug
// options written out, the sensor logs and the system log opened at the
// first record start of a power-on and closed again.
#pragma once

// The log-option flags of the state (g_app.logOption), 1 once opened.
enum AppLogOption {
    APP_LOG_OPTION_GPS = 0,
    APP_LOG_OPTION_CO2 = 1,
    APP_LOG_OPTION_VOLTAGE = 2,
    APP_LOG_OPTION_TEMPERATURE = 3,
    APP_LOG_OPTION_BOOT = 4,
    APP_LOG_OPTION_SYSTEM = 5,
    APP_LOG_OPTION_GSENSOR = 6,
};

// 1 when the file existed, 0 when it was created (empty), -1 when it could
// not be.
int AppTouchFile(const char* unitPath);
// The debug options of the status block (debugMode) written out as switch
// files; with `enable` 0 every managed file is removed.
void AppDebugSet(void);
// At every record start: the first time in a power-on the switch files are
// read and the logs they ask for opened (0); later only the logs opened then
// are opened again (1).
int AppLogOptionCheck(void);
// Closes the sensor logs; `stopTimers` > 0 also stops the automatic event
// and touch tests; `keepConsole` 0 sends a standard output moved into the
// system log back to the console.
void AppLogClose(int stopTimers, int keepConsole);
// The debug block refreshed when debug mode is on, else `value`.
int AppDebugModeCheck(int value);
// Every log-option flag and the checked flag cleared: the next record start
// reads the switch files again.
void AppLogOptionReset(void);
