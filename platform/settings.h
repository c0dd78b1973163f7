// Settings store: one table of small integer settings addressed by numeric id,
// each with a name, a default and an allowed range; kept in a file under the
// sandbox ("/mnt/userdata/setting.cfg" mapped through BBPath). A process sees
// another's change after it reloads (SettingLoad).
#pragma once

// Lifecycle.
void SettingSetDebeg(int flag, const char* model, const char* tag);
int SettingBackupLoad(void);    // loads the file, or the defaults when missing/corrupt
int IsSystemSettingLoad(void);  // non-zero once loaded
int SettingLoad(int arg);       // (re)reads the file
int SettingSave(int arg);       // writes every value (atomically); 1 on success
int MakeDefaultSetting(void);   // every value back to its default
// Closing the store: the changes pending (the updated flag set) are saved
// with SettingSave(arg). 1 when saved or nothing was pending.
int CloseSetting(int arg);
// The Wi-Fi pass phrase belongs to the link manager's own file: the store
// keeps no secret, and this call only stands where the store is told that
// the network configuration changed.
void SettingSetWifiPassword(void);

// By id. Unknown ids read as -1 and cannot be saved.
int GetSettingValue(int id);
int SaveSettingValue(int id, int value);  // 1 when stored, <= 0 when refused (unknown id or out of range)
int GetSettingDefaultValue(int id);
// 1 when the id is known and the value lies in its range (what
// SaveSettingValue would store), else 0.
int SettingValueAllowed(int id, int value);

// Updated flag.
void SetSettingUpdate(void);
int IsSettingUpdate(void);
void ClearSettingUpdate(void);

// The file the store reads and writes (host path).
const char* SettingFilePath(void);

// Results of SettingLoad: the values are the defaults in every case but OK.
// A file written for another model counts as no configuration of ours.
enum SettingLoadResult {
    SETTING_LOAD_OK = 0,
    SETTING_LOAD_OTHER_MODEL = 1,
    SETTING_LOAD_NO_FILE = 2,
    SETTING_LOAD_CORRUPT = 3,  // unreadable, unparsable or of an unknown version
};
// Results of SettingBackupLoad: above 0 when saved values were loaded.
enum SettingBackupLoadResult {
    SETTING_BACKUP_DEFAULTS = 0,
    SETTING_BACKUP_MAIN = 1,  // from the settings file
    SETTING_BACKUP_COPY = 2,  // the file was missing or corrupt; from its backup copy
};

// Tests only: forget everything (values, loaded and updated flags, debug tag,
// cached file path), as in a fresh process.
void SettingResetForTest(void);
