// The recorded-file manager of one card: the recording folders the recorder
// describes (one entry per recording type), the share of the card each may
// use, the reserve files that hold that share, the names of new recordings,
// their completion, and the rotation that removes the oldest recordings of a
// folder when its share is full.
//
// Each entry names a folder under the card's mount point and how many files
// it keeps: a share of the card in percent (m_sizeAllocType 1) or a fixed
// number of files (2). The shares follow the storage arithmetic of
// storage_quota.h, which the allocation report prints as well.
//
// A folder holds recordings ("20230523_110256_INF_1.avi"; ".tmp" while one is
// written; ".jpg" snapshots) and, when it preallocates (m_useRename), reserve
// files named from the entry's prefix, four digits and its extension
// (".KRQ_REC_RESERVED0000.SYS") that stand for the files its share still
// holds. A new recording takes a reserve file's place; a recording removed to
// make room gives its place back as a reserve file.
//
// The manager keeps every recording of its folders in memory, in time order,
// so that starting on a full card, naming a file and finding the oldest do
// not read the folders again. Only the manager creates, completes or removes
// recordings in its folders while it runs; files it did not name are left
// alone. Safe to use from several threads: every call takes the handle's lock.
//
// Paths are unit paths ("/mnt/mmc/INF/..."), mapped into the sandbox in host
// mode.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#define QOR_FILEMAN_MAX_ENTRIES 10
#define QOR_FILEMAN_PATH_MAX 256

// m_sizeAllocType
#define QOR_FILEMAN_ALLOC_RATIO 1  // m_ratio percent of the space the shares divide
#define QOR_FILEMAN_ALLOC_COUNT 2  // m_fileNum files

// Results of the naming and record-done services.
#define QOR_FILEMAN_OK 0
#define QOR_FILEMAN_ERROR (-1)         // the card refused (see the log)
#define QOR_FILEMAN_NO_FOLDER (-2)     // no entry records this type
#define QOR_FILEMAN_NO_OVERWRITE (-3)  // the folder is full and nothing in it can be removed

// Recovery of a recording left as ".tmp" (the recorder was stopped without
// finishing it): path is a buffer of QOR_FILEMAN_PATH_MAX bytes holding the
// file's unit path; 0 means the file is playable now, under the path left in
// the buffer (renamed from ".tmp" to its final extension). Anything else: the
// file is not a recording, and the manager removes it.
typedef int (*QOR_FileManRecoveryFn)(char* path);
// The name maker the naming service calls: writes into out (QOR_FILEMAN_PATH_MAX
// bytes) "<directory>/<name of the grammar>" for `time` (or now when null),
// moved on by a second while that name is taken; returns 0.
typedef int (*QOR_FileManNameMaker)(char* out, const char* directory, const struct tm* time, const char* prefix,
                                    int channel, const char* extension);
// Told of every recording the manager removes: its path and the card's mount point.
typedef void (*QOR_FileManRemovedCB)(const char* path, const char* owner);

// One folder entry (the recorder zeroes it before filling it).
typedef struct QOR_FILEMAN_INFO {
    const char* m_mainPath;   // folder name under the mount point ("INF")
    int32_t m_useNewfolder;   // 0: no sub-folders (the only kind kept here)
    int32_t m_ratio;          // percent, QOR_FILEMAN_ALLOC_RATIO
    int32_t m_sizeAllocType;  // QOR_FILEMAN_ALLOC_RATIO or QOR_FILEMAN_ALLOC_COUNT
    int32_t m_reserved0;
    int32_t m_reserved1;
    int64_t m_fileSize;     // bytes per file
    int64_t m_fileNum;      // files, QOR_FILEMAN_ALLOC_COUNT
    int64_t m_minFreeSize;  // margin of a counted entry; the size of a file when m_fileSize is 0
    int32_t m_fileNumPerFolder;
    int32_t m_useRename;               // preallocate reserve files and recycle removed recordings into them
    int32_t m_recMode;                 // recording type: 1, 2, 4, 8, 16, 32
    const char* m_folderPattern;       // sub-folder names (not used: m_useNewfolder is 0)
    const char* m_filePattern;         // recordings (POSIX extended, case-insensitive); null: the grammar alone
    const char* m_reservePattern;      // reserve files (POSIX extended); null: prefix, digits and extension
    const char* m_reserveExt;          // "SYS"
    int32_t m_reservePrefixLen;        // 17
    int32_t m_reserveDigits;           // 4
    const char* m_reservePrefix;       // ".KRQ_REC_RESERVED"
    int64_t m_fixedSize;               // the file size again
    int32_t m_enableFileLoggin;        // 0
    QOR_FileManRecoveryFn m_recovery;  // null: a leftover ".tmp" is removed
    uint8_t m_useTempExt;
    uint8_t m_NoNameFeatureCheck;
    uint8_t m_reserved2;
} QOR_FILEMAN_INFO;

// The record shared by the entries of a card: 136 bytes, of which the last
// eight hold the space kept free on the card (bytes).
typedef struct QOR_FILEMAN_SHARED {
    uint8_t m_reserved[128];
    int64_t m_minFreeSize;
} QOR_FILEMAN_SHARED;
static_assert(sizeof(QOR_FILEMAN_SHARED) == 136, "QOR_FILEMAN_SHARED is 136 bytes");
static_assert(offsetof(QOR_FILEMAN_SHARED, m_minFreeSize) == 128, "QOR_FILEMAN_SHARED.m_minFreeSize");

struct QorFileMan;

typedef struct QOR_FILEMAN_HANDLE QOR_FILEMAN_HANDLE;
struct QOR_FILEMAN_HANDLE {
    // Finished recordings in the card's folders.
    std::atomic<int32_t> m_fileCount;
    // Naming service: the name of a new recording of `type` started at `time`
    // (null: now) with the prefix, channel and extension ("tmp" while it is
    // written, "jpg" for a snapshot), through `maker`. Makes room first when
    // the folder is full, then creates the file exclusively (a name taken
    // meanwhile moves the time on by a second). Writes the unit path into out
    // (QOR_FILEMAN_PATH_MAX bytes; "" on failure). Returns QOR_FILEMAN_*.
    int (*GetFileName)(QOR_FILEMAN_HANDLE* handle, int type, const struct tm* time, const char* prefix, int channel,
                       const char* extension, char* out, QOR_FileManNameMaker maker);
    // Record-done service: the recording `name` (a unit path) of `type` is
    // finished. bad > 0: it is rejected and removed; otherwise it is completed
    // under `extension` ("avi", "jpg"). finalName (QOR_FILEMAN_PATH_MAX bytes,
    // may be null) receives the path it ends under, "" when removed or on
    // failure. A finished recording passed with bad > 0 is removed (never one
    // still being written). Returns QOR_FILEMAN_OK or QOR_FILEMAN_ERROR.
    int (*RecDone)(QOR_FILEMAN_HANDLE* handle, int type, const char* name, const char* extension, int channel, int bad,
                   char* finalName);
    QorFileMan* m_impl;
};

// Starts the manager of the card mounted at `mount` ("/mnt/mmc") with `count`
// entries. Creates missing folders, indexes the recordings, recovers or
// removes leftover ".tmp" files, and preallocates the reserve files. Returns
// null with errno ENODEV when no card file system is mounted there, EROFS
// when it is read-only, EINVAL for bad entries; a card whose folders cannot
// be used returns a handle that needs formatting.
QOR_FILEMAN_HANDLE* QOR_FileMan_Init(const char* mount, const QOR_FILEMAN_INFO* entries, int count, int flags,
                                     const QOR_FILEMAN_SHARED* shared);
// > 0 when the card must be formatted before it records (its file system is
// not FAT or exFAT, or a recording folder is taken by something else).
int QOR_FileMan_IsNeedFormat(QOR_FILEMAN_HANDLE* handle);
// The newest finished recording on the card, by the time in its name: its
// unit path into out; false when there is none.
bool QOR_FileMan_GetLatestFilePath(QOR_FILEMAN_HANDLE* handle, char* out, size_t size);
// Whom to tell of removed recordings (one for all handles; null: nobody).
void QOR_FileMan_SetRecFileRemovedCB(QOR_FileManRemovedCB callback);
// Reads the folders again (while no recording is being written), recovers or
// removes leftovers and tops up the reserve files. Returns 0, or -1 when the
// card is gone.
int QOR_FileMan_Refresh(QOR_FILEMAN_HANDLE* handle);
// Releases the handle; nothing may use it afterwards.
void QOR_FileMan_DeInit(QOR_FILEMAN_HANDLE* handle);
// Finished recordings of the types in `typeMask` (0: all types).
int QOR_FileMan_GetTotalFileNum(QOR_FILEMAN_HANDLE* handle, int typeMask);
// The folder that records `type` (a unit path, "/mnt/mmc/INF") into out;
// false when no entry records it.
bool QOR_FileMan_GetPath(QOR_FILEMAN_HANDLE* handle, int type, char* out, size_t size);
// The finished recordings of `type` as the index holds them: file names,
// oldest first. False when no entry records it.
bool QOR_FileMan_GetRecFileNameAll(QOR_FILEMAN_HANDLE* handle, int type, std::vector<std::string>* names);
// Removes the finished recording `name` of the folder `folder` (a unit path,
// "/mnt/mmc/INF") at someone's request (the phone): it leaves the index and
// the counts, and its place goes back to a reserve file where the folder
// keeps them, as a removal to make room does; whom the manager tells of
// removed recordings is told. A file of a recording's name in the folder
// that the index does not hold is removed as it is. `flags` is 0. Returns 0,
// or -1 with errno: ENOENT (no such file, or not a folder or recording name
// of this card), EBUSY (the recording is still being written), or the
// card's error.
int QOR_FileMan_DeleteFile(QOR_FILEMAN_HANDLE* handle, const char* folder, const char* name, int flags);

// What the manager keeps for one entry (for reports and tests).
typedef struct QOR_FILEMAN_ENTRY_STATE {
    int64_t quota;     // recordings the folder keeps, the one being written included
    int32_t finished;  // finished recordings
    int32_t open;      // recordings being written
    int32_t reserves;  // reserve files in its folder (shared by the entries of one folder)
} QOR_FILEMAN_ENTRY_STATE;
// false when no entry records `type`.
bool QOR_FileMan_GetEntryState(QOR_FILEMAN_HANDLE* handle, int type, QOR_FILEMAN_ENTRY_STATE* out);
