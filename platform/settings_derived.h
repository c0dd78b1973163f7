// Values the settings store derives from the current settings rather than
// keeps: the fixed recording file sizes and durations, which follow the
// recording bitrate (setting 0, "Rec. definition"), and the storage split of
// the cards, which follows the memory assignment (setting 114, "SD
// allocation"). The supervisor copies both into QUONTA_INFO for the recorder;
// sdquota reports what they mean for a card. Both read the settings as they
// are now in this process, so a SaveSettingValue of 0 or 114 changes what the
// next call returns.
#pragma once
#include <cstdint>

#include "quonta_info.h"

// The one fixed-size mode of this unit (QUONTA_INFO.fixedSizeMode).
#define BB_FIXED_SIZE_MODE 0
// Camera channels a recording file can hold: the front camera and up to three rear ones.
#define BB_MAX_RECORD_CHANNELS 4

// Fills `sizes` and `durations` for the current recording bitrate.
//   sizeMode   BB_FIXED_SIZE_MODE (QUONTA_INFO.fixedSizeMode).
//   channels   cameras recorded into one file, 1..BB_MAX_RECORD_CHANNELS
//              (the supervisor passes rearTotal + 1).
//   sizes      bytes per file of each kind: fixedXxx[0] is the size of one
//              whole file with all its channels; entries 1..3 are 0 (files
//              are sized as a whole, not per channel).
//   durations  milliseconds, QUONTA_FIXED_DURATIONS entries:
//              [0] drive file          [1] drive time-lapse file (real time covered)
//              [2] event pre-time      [3] event file
//              [4] park time-lapse     [5] park pre-time      [6] park file
//              [7] manual pre-time     [8] manual file
//              [9] park-event pre-time [10] park-event file
// Returns 0, or -1 with both outputs zeroed when sizeMode or channels is out of range.
int GetRecordFixedSize(int sizeMode, int channels, QUONTA_FIXED_SIZE* sizes, int32_t durations[QUONTA_FIXED_DURATIONS]);

// Fills the storage split of both card slots for the current memory assignment.
//   cardState  which cards the split is for; this unit splits the first card
//              only, whatever the value, and gives the second none (ratios[1]
//              all zero), so the recorder keeps every type on the first card.
//   ratios     QUONTA_SD_CARDS entries. ratioDrive, ratioPark, ratioEvent,
//              ratioManual: percent of the card's space left after the
//              reserve and the counted types; numManual, numEventJpeg,
//              numUserJpeg: numbers of files kept (a manual count above 0
//              makes manual recordings counted instead of a share);
//              reserved28 (the park-event share) is 0: park events go into
//              the park share. Each enable byte is 1 when its type has a
//              share or a count.
// Returns 0, or -1 when ratios is null.
int GetMemorySpaceAssignRatio(int cardState, QUONTA_SD_RATIO ratios[QUONTA_SD_CARDS]);
