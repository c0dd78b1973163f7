// Recorder controller: the debug dump of the recorder information block, and
// the image-signal-processor and codec debug settings read from the first
// card, which the pipeline layer consults when it configures the pipeline.
// The settings are loaded once at start, before the recorder's threads run.
#pragma once
#include <cstdint>
#include <string>

// One level-3 log line per field of the active information block.
void RecordInfoDump(void);
// The same when the log level is above 2 (no caller).
void RecordInfoDumpDebug(void);

// Reads isp_debug.txt, the *_opd_*.ini test file, codec-clk.txt and codec-trick.txt.
void RecordLoadIspDebugConfig(void);
// The ISP tuning version of the first usable folder (wdr: the wide-dynamic-
// range tuning folder of the install tree), or null.
const char* RecordReadIspVersion(int wdr);

int RecordGetIspDebugMode(void);
void RecordSetIspDebugMode(int mode);
// The file isp_debug.txt names ("" when none).
const char* RecordGetIspDataPath(void);
// The host path the ISP data file resolves to when it lies inside one of the
// ISP configuration folders (links and ".." resolved), else "".
std::string RecordIspDataHostPath(const char* unitPath);
const char* RecordGetOpdTestPath(void);  // null when none
int RecordIsCodecClockSet(void);
int RecordGetCodecClock(void);
int RecordIsCodecTrick(void);
const char* RecordGetIspVersion(void);  // null until a version was read (no caller)

// Tuning queries the pipeline layer does not use; each answers 0.
int RecordGetIspOption1(void);
int RecordGetIspOption2(void);
int RecordGetIspOption3(void);
int RecordGetIspOption4(void);
// The three values of entry index of the (all-zero) tuning table; 0, or -1 for an index outside it.
int RecordGetIspTableEntry(int index, int32_t out[3]);
