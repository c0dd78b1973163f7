// The history database: the drive and GPS history that the supervisor records
// once per information update and the phone downloads through the recorder.
// Two text files on the first card, one record per line, oldest first:
//
//   /mnt/mmc/CONFIG/.history-drive.db
//     "YYYY-MM-DD hh:mm:ss DRIVE EVENT PARKEVENT DRIVE2 OFFREASON"
//   /mnt/mmc/CONFIG/.history-gps.db
//     "YYYY-MM-DD hh:mm:ss DRIVE FIX SPEED NORTH LATITUDE LONGITUDE EAST"
//
// (local wall time, integers, the NMEA ddmm.mmmm numbers with four decimals).
// A record is appended when a value changed since the last one or a minute
// has passed; each file is kept below HISTORY_DB_MAX_BYTES by dropping its
// older half. Every append is one write of a whole line, so a reader in
// another process always sees whole records; the sync calls therefore have
// nothing pending and only report whether the file is there.
#pragma once
#include <cstdint>

#define HISTORY_DRIVE_DB "/mnt/mmc/CONFIG/.history-drive.db"
#define HISTORY_GPS_DB "/mnt/mmc/CONFIG/.history-gps.db"
#define HISTORY_BACKUP_DIR "/mnt/userdata/history"
#define HISTORY_DB_MAX_BYTES (1024 * 1024)

// Start-up of the supervisor: the two records are fixed ({1, 4, 180, 0, 0}
// and {0, 14, 0}); recording of history starts with them.
int history_init(const int32_t config[5]);
int history_data_init(const int32_t config[3]);
// Last values; written by the next history_data_setinfo.
void history_set_drive(int drive, int event, int parkEvent, int drive2);
void history_set_gps(int drive, int fix, int speed, int north, float latitude, float longitude, int east);
void history_set_off(int reason);
// Appends the last values (see above). Returns 1 when a record was written.
int history_data_setinfo(void);
// Leave each database complete on the card. Returns 0, or -1 when it is missing.
int history_sync_drive(void);
int history_sync_gps(void);
// Pause and resume recording (recorder stopped / started), stop until the
// next init (card going away), and keep the files across a card format.
void history_suspend(void);
void history_restart(void);
void history_terminate(void);
int history_backup(void);
int history_restore(void);

// Tests only: forget the state, as in a fresh process.
void HistoryResetForTest(void);
