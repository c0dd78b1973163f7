// Trigger files on the first card: the scan at card-ready time that switches
// test and service behaviour on by the files found in "/mnt/mmc/CONFIG" and
// at the card's root, the power-on time stamp and the factory-mode start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define APP_CARD_FOLDER "/mnt/mmc"
#define APP_CARD_CONFIG_FOLDER "/mnt/mmc/CONFIG"

// The unit path of a file in the card's "CONFIG" folder.
std::string AppCardConfigFile(const char* name);

// The automatic recording-change test sent to the recorder (4065): a zeroed
// 128-byte block, the step count, the index of the step to run (0), then up
// to ten steps of a name and its seconds.
#define APP_RECORD_TEST_STEP_MAX 10
typedef struct RecordTestStep {
    char name[8];
    uint32_t seconds;
} RecordTestStep;
typedef struct RecordTestSteps {
    int32_t count;
    int32_t index;
    RecordTestStep step[APP_RECORD_TEST_STEP_MAX];
    uint8_t reserved[128 - 8 - 12 * APP_RECORD_TEST_STEP_MAX];
} RecordTestSteps;
static_assert(sizeof(RecordTestSteps) == 128, "RecordTestSteps is 128 bytes");
static_assert(offsetof(RecordTestSteps, step) == 8, "RecordTestSteps.step");
static_assert(sizeof(RecordTestStep) == 12, "RecordTestStep is 12 bytes");

// The scan, once per cycle when the first card has become ready at start-up.
// A "clear.txt" reboots the unit and "initconfig.txt" halts start-up for good
// (until the orderly stop); otherwise it returns 0.
int AppConfigFileCheck(void);
// Takes the local time into the state's power-on time and logs it.
int AppPowerOnTime(void);
// The recording start of factory mode, in place of the normal one.
int AppFactoryModeStart(void);

// Reading a trigger file that carries numbers: up to `maxLines` lines of at
// most 127 characters each (line ends kept). False when it cannot be opened.
bool AppCardFileLines(const std::string& unitPath, size_t maxLines, std::vector<std::string>* lines);
// Removes a file and flushes the card; the line names it as `what`, after
// `lead`: "<lead><path> <what> delete success." or "... delete error:...".
void AppRemoveFileLogged(const std::string& unitPath, const char* what, const char* lead = "");
// A line as a decimal number (0 when it starts with none), bounded to int32.
int AppCardFileNumber(const std::string& line);
// Starts timer `id` with `seconds` x 1000 ms, computed in 64 bits; a period
// outside 1 .. INT32_MAX ms starts nothing and is logged. 1 when started.
int AppStartTimerSeconds(int id, int64_t seconds);
// Seconds of the next random event: the minimum plus a random part of the
// span between the bounds (the generator seeded with the time).
int AppRandomEventSeconds(void);
// Stops the timers of the automatic tests (events, park change, start-stop,
// restart, channel change, reset, touch).
void AppKillAutoTestTimers(void);
