// The thumbnail database: one small JPEG (320x180) per recording and channel,
// kept on the recording's card in the hidden folder ".thumb" as
// "<name without extension>_<channel>.jpg". The pipeline inserts the pictures
// it captures; a recording without one gets it on first request, made from
// its first picture (libavcodec) and stored for the next time. Safe to use
// from several threads at once: every entry is one file, replaced whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define THUMB_DB_FOLDER ".thumb"
#define THUMB_WIDTH 320
#define THUMB_HEIGHT 180
#define THUMB_QUALITY 50

typedef struct THUMB_DB THUMB_DB;

typedef struct THUMB_DB_ENTRY {
    const uint8_t* data;  // JPEG
    int size;
    const char* path;  // the recording (unit path, or its bare name)
    int channel;
    int a, b;  // picture size as the pipeline reports it (not kept)
} THUMB_DB_ENTRY;

// The database of the card holding `path` (a unit path under "/mnt/mmc1"
// selects the second card); null: the first card's. Never fails; the handle
// stays valid for the whole process.
THUMB_DB* thumb_db_open(const char* path);
// Stores the entry's JPEG. Returns 0, or -1 (bad entry, card not writable).
int thumb_db_insert(THUMB_DB* db, const THUMB_DB_ENTRY* entry);
// Deletes every channel's thumbnail of a recording (its name, with or
// without folder and extension). Returns the number removed.
int thumb_db_delete(THUMB_DB* db, const char* name);
// Releases what the databases hold open (nothing stays open between calls).
void thumb_db_close_all(void);

// The thumbnail of recording `name` (a bare recorded-file name) for `channel`:
// from the database, else made from the recording found in `folder` (a unit
// path) or, with no folder, in the first card's recording folders. Returns a
// malloc'd JPEG the caller frees, its length in *size; null when the recording
// has none and none can be made.
uint8_t* thumb_fetch_whatever(const char* folder, const char* name, int channel, int* size);

// The first picture of a recording (unit path; AVI or JPEG) as a thumbnail
// JPEG. False when the file cannot be decoded.
bool ThumbFromRecording(const std::string& unitPath, std::vector<uint8_t>* jpeg);

// Base64 text of a buffer (for JSON answers).
std::string ThumbBase64(const uint8_t* data, size_t size);
