// The parking period on the first card: "/mnt/mmc/CONFIG/parkevent.txt",
// always 128 bytes, the text
//   start of the period   "YYYY/MM/DD hh:mm:ss"
//   G-sensor event count  "%d"
//   motion event count    "%d"
//   time of this save     "YYYY/MM/DD hh:mm:ss"
// one line each ("\n"), then NUL bytes up to 128; a cleared file is 128 NUL
// bytes. It is written whole at offset 0 with synchronous writes, so the
// counts of a parking period survive power-offs, sleeps and reboots, and the
// driver is told them when driving resumes.
//
// State-machine thread only: the counts are g_app's, the times and the
// finished period's counts TARSK_INFO's.
#pragma once

#define APP_PARK_EVENT_FILE "/mnt/mmc/CONFIG/parkevent.txt"
#define APP_PARK_EVENT_SIZE 128

// Creates the file (unit path) at its 128 bytes: 1, or 0 when it cannot be
// opened.
int AppParkEventFileCreate(const char* path);
// In PARK: writes the period's start, the running counts and the time now
// (the start of an existing file's first line is kept). In DRIVE: clears an
// existing file.
void AppParkEventSave(void);
// Starts a parking period from now, or from the file an earlier power-on of
// the same period left: 1 when the file held a count above 0. `keep`
// non-zero goes on counting from the file's counts; 0 clears the file.
int AppParkEventLoad(int keep);
// Ends the parking period: the counts move into TARSK_INFO, the file goes.
void AppParkEventEnd(void);
// Posts the notice of the finished period's counts (257) when the setting
// asks for it and there is a count; clears the period either way. 1 when
// posted.
int AppParkEventNotiWithoutGUI(void);
// Seconds from the period's start to its end, 0 when the end is not later.
int AppGetParkDuration(void);
