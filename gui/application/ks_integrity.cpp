/*
 * Checks recorded files in two ways and lets the user page through the outcome. Reload(int) runs
 * on the calling thread from the progress popup to the result popup; each check takes a slot with
 * NewEntry, fills in the name and passes it to Judge, which sets the status and moves the counts.
 * onMouseEvent then opens the list, turns its pages or leaves. Both checks write to the same
 * m_list and counts, so a result must be read before the next check begins.
 */
#include "ks_integrity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <regex.h>
#include <string>
#include <sys/stat.h>

#include "bbroot.h"
#include "board_io.h"
#include "card_path.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "recording_check.h"
#include "screen_events.h"
#include "system_msg.h"
#include "window_layouts.h"

namespace {

const char kCard[] = "/mnt/mmc";
const char kDeleteLog[] = "/mnt/userdata/logfile.txt";
const char kDeleteList[] = "delete_list.txt";
const char* const kChangeFolders[] = {"EVENT", "USER"};
// A recorded file's name: date, time, kind, channel and extension.
const char kRecordedName[] = "^[0-9]{8}_[0-9]{6}_[A-Z]{3}_[1-9]\\.[A-Z]{2}[A-Z0-9]$";
constexpr int kRecordSize = 128;  // a deletion-log line is read in pieces of 127 characters
const char kDashes[] = "-------------------------------------------------------";

// The controls by the names their event lines give them.
const GuiNamedId kEvents[] = {
    GUI_NAMED(KS_INTEGRITY_CHANGE_BACK),  GUI_NAMED(KS_INTEGRITY_CHANGE_ENTER), GUI_NAMED(KS_INTEGRITY_DELETE_BACK),
    GUI_NAMED(KS_INTEGRITY_DELETE_ENTER), GUI_NAMED(KS_INTEGRITY_LIST_ID_LIVE), GUI_NAMED(KS_INTEGRITY_LIST_ID_BACK),
    GUI_NAMED(KS_INTEGRITY_LIST_ID_UP),   GUI_NAMED(KS_INTEGRITY_LIST_ID_DOWN),
};

// A name longer than INTEGRITY_ROW_NAME - 1 characters is cut to that length and stays terminated.
void CopyName(char* to, const char* from)
{
    std::snprintf(to, INTEGRITY_ROW_NAME, "%.*s", INTEGRITY_ROW_NAME - 1, from);
}

}  // namespace

CKSIntegrity::CKSIntegrity(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CWindowScreen(id, name, "BB_DEBUG_KSINTEGRITY", surface, fonts)
{
}

CKSIntegrity::~CKSIntegrity()
{
    Close();
}

void CKSIntegrity::Reload()
{
    m_exited = 0;
}

void CKSIntegrity::SetReturnApp(int id)
{
    Log(0, "SetReturnApp(%d)\n", id);
    m_returnApp = id;
}

// Entries stay allocated: this resets the numbers alone, and NewEntry then takes the same slots
// again from 0.
void CKSIntegrity::ClearCounts()
{
    m_listTotal = 0;
    m_okCount = 0;
    m_failCount = 0;
}

// Walks the whole table and not just m_listTotal entries, since ClearCounts may have set the total
// to 0 while slots still hold memory. The table itself is kept for the next check.
void CKSIntegrity::FreeEntries()
{
    if (m_list)
        for (int i = 0; i < INTEGRITY_LIST_MAX; ++i) {
            bbMemFree(m_list[i]);
            m_list[i] = nullptr;
        }
    ClearCounts();
    m_listStart = 0;
}

void CKSIntegrity::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
    DeleteWindow();
    FreeEntries();
    bbMemFree(m_list);
    m_list = nullptr;
}

const IntegrityEntry* CKSIntegrity::Entry(int index) const
{
    return m_list && index >= 0 && index < m_listTotal ? m_list[index] : nullptr;
}

// Hands out the slot at m_listTotal without counting it; Judge does that. Called twice with no
// Judge in between, it gives the same slot again, emptied.
IntegrityEntry* CKSIntegrity::NewEntry(const char* check)
{
    if (!m_list) m_list = static_cast<IntegrityEntry**>(bbMemAlloc(int(INTEGRITY_LIST_MAX * sizeof(IntegrityEntry*))));
    IntegrityEntry* entry = nullptr;
    if (m_list && m_listTotal < INTEGRITY_LIST_MAX) {
        IntegrityEntry*& slot = m_list[m_listTotal];
        // A check run again over entries still held reuses them.
        if (slot)
            std::memset(slot, 0, sizeof *slot);
        else
            slot = static_cast<IntegrityEntry*>(bbMemAlloc(int(sizeof(IntegrityEntry))));
        entry = slot;
    }
    if (!entry) Log(-1, "%s. memory allocate error.\n", check);
    return entry;
}

// Counts the entry and tells the caller whether there is room for another. With a limit of 30000,
// the 29999th entry still returns true and the 30000th returns false, so the caller stops before
// asking for a slot past the end.
bool CKSIntegrity::Judge(IntegrityEntry* entry, bool intact, int failStatus, const char* check)
{
    entry->status = intact ? INTEGRITY_OK : failStatus;
    ++(intact ? m_okCount : m_failCount);
    Log(3, "%s. %s File is %s.\n", check, entry->name,
        intact                            ? "OK"
        : failStatus == INTEGRITY_DELETED ? "DELETED"
                                          : "CHANGED");
    if (++m_listTotal < INTEGRITY_LIST_MAX) return true;
    Log(-1, "%s. list is full(%d), the rest is not checked.\n", check, m_listTotal);
    return false;
}

void CKSIntegrity::Report(const char* check)
{
    Log(0, "%s\n", kDashes);
    Log(0, "%s Report. List:%d, OK:%d, Fail:%d\n", check, m_listTotal, m_okCount, m_failCount);
    Log(0, "%s\n", kDashes);
}

void CKSIntegrity::Reload(int loadType)
{
    Log(0, "Reload. type:%d\n", loadType);
    // Entered again without leaving: the earlier list goes first.
    FreeEntries();
    if (!m_list) m_list = static_cast<IntegrityEntry**>(bbMemAlloc(int(INTEGRITY_LIST_MAX * sizeof(IntegrityEntry*))));
    // Shown first because the checks below run on this thread and the result appears only when
    // they are done.
    ShowWindow(BuildDetectionProgressPopup(m_surface, m_fonts, 0, 0, 480, 320, loadType));
    int deleted = 0, changed = 0;
    if (loadType == 1 || loadType == 3) {
        DeleteIntegirity();
        // Taken now, because for type 3 the tamper check starts m_failCount again from 0.
        deleted = m_failCount;
    }
    if (loadType == 2 || loadType == 3) {
        // After both checks the list holds the tamper check's entries alone; of the delete check
        // only the count is kept.
        if (loadType == 3) FreeEntries();
        ChangeIntegirity();
        changed = m_failCount;
    }
    ShowWindow(BuildPopupBaseTextWindow(m_surface, m_fonts, 0, 0, 480, 320, loadType, changed, deleted));
    m_exited = 0;
}

// Compiles the pattern anew for each name and frees it before returning. A pattern that does not
// compile counts as no match, so the caller skips the file. "12345678_123456_ABC_1.MP4" passes
// kRecordedName; with channel 0 it does not.
int CKSIntegrity::PatternMatch(const char* pattern, const char* name)
{
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        Log(-1, "PatternMatch regular expresstion fail  - %s\n", pattern);
        return 0;
    }
    const bool match = regexec(&re, name, 0, nullptr, 0) == 0;
    regfree(&re);
    if (match) {
        Log(4, "PatternMatch success  - %s\n", name);
        return 1;
    }
    Log(4, "PatternMatch not match  - %s\n", name);
    return 0;
}

void CKSIntegrity::DeleteIntegirity()
{
    ClearCounts();
    const std::string listPath = BBPath(std::string(kCard) + "/" + kDeleteList);
    // Opening with "wb" empties a list left by an earlier run, even when there is no deletion log
    // to read.
    FILE* out = std::fopen(listPath.c_str(), "wb");
    FILE* in = nullptr;
    if (!BBFileExists(kDeleteLog)) {
        Log(-1, "DeleteIntegirity. delete log(%s) is not found.\n", kDeleteLog);
    } else if (!(in = std::fopen(BBPath(kDeleteLog).c_str(), "rb"))) {
        Log(-1, "DeleteIntegirity. delete log(%s) open fail.\n", kDeleteLog);
    } else {
        char record[kRecordSize];
        while (std::fgets(record, sizeof record, in)) {
            IntegrityEntry* e = NewEntry("DeleteIntegirity");
            if (!e) break;
            char path[kRecordSize];
            std::memcpy(path, record, sizeof path);
            // Only the copy loses its line end: record goes to the list file as read, while path
            // must be bare to be looked up.
            path[std::strcspn(path, "\r\n")] = '\0';
            const bool present = BBFileExists(path);
            if (!present && out) std::fputs(record, out);
            const char* slash = std::strrchr(path, '/');
            CopyName(e->name, slash ? slash + 1 : path);
            if (!Judge(e, present, INTEGRITY_DELETED, "DeleteIntegirity")) break;
        }
    }
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    Report("DeleteIntegirity");
}

void CKSIntegrity::ChangeIntegirity()
{
    ClearCounts();
    // Set when the table is full, so that the break out of the readdir loop also stops the walk
    // over the folders, after closedir has run.
    bool full = false;
    for (const char* folder : kChangeFolders) {
        if (full) break;
        const std::string dir = std::string(kCard) + "/" + folder;
        if (!BBFileExists(dir)) {
            Log(-1, "folder  - %s is not exist.\n", dir.c_str());
            continue;
        }
        Log(1, "folder  - %s\n", dir.c_str());
        DIR* d = BBCardOpenDir(dir);
        if (!d) {
            Log(-1, "folder open error - %s\n", dir.c_str());
            continue;
        }
        while (dirent* entry = readdir(d)) {
            const std::string path = dir + "/" + entry->d_name;
            struct stat st;
            const bool folderEntry = entry->d_type == DT_DIR ||
                                     (entry->d_type == DT_UNKNOWN && BBCardStat(path, &st) == 0 && S_ISDIR(st.st_mode));
            if (folderEntry || entry->d_name[0] == '.') {
                Log(3, "%s/%s subfolder skip\n", dir.c_str(), entry->d_name);
                continue;
            }
            if (!PatternMatch(kRecordedName, entry->d_name)) continue;
            Log(3, "Check - %s\n", entry->d_name);
            IntegrityEntry* e = NewEntry("ChangeIntegirity");
            if (!e) break;
            CopyName(e->name, entry->d_name);
            if (!Judge(e, BBRecordingReadable(path.c_str()), INTEGRITY_CHANGED, "ChangeIntegirity")) {
                full = true;
                break;
            }
        }
        closedir(d);
    }
    Report("ChangeIntegirity");
}

// Rows past the end are zeroed, so a short last page keeps nothing of the page before: with 7
// entries and m_listStart 5, rows 0 and 1 are filled and 2 to 4 cleared.
void CKSIntegrity::FillRows()
{
    IntegrityRowEntry* rows = GetIntegrityRowBuffer();
    for (int i = 0; i < INTEGRITY_ROW_COUNT; ++i) {
        const IntegrityEntry* e = Entry(m_listStart + i);
        if (e)
            rows[i] = *e;
        else
            std::memset(&rows[i], 0, sizeof rows[i]);
    }
}

void CKSIntegrity::RefreshListRows()
{
    FillRows();
    if (!m_window) return;
    for (int i = 0; i < INTEGRITY_ROW_COUNT; ++i)
        m_window->Update(GUI_COMPONENT_BUTTON, KS_INTEGRITY_LIST_ID_ROW + i, 1);
}

void CKSIntegrity::OpenList(int type)
{
    m_listStart = 0;
    FillRows();
    ShowWindow(BuildIntegrityListWindow(m_surface, m_fonts, 0, 0, 480, 320, type));
}

void CKSIntegrity::GoBack()
{
    Leave(KSIntegrityReturnSetting);
}

void CKSIntegrity::GoLive()
{
    Leave(KSIntegrityReturnSettingLive);
}

void CKSIntegrity::Leave(void (*toSettings)(void))
{
    // Exit comes before toSettings, so this screen's window and list are gone before the settings
    // are shown again.
    if (m_returnApp == GUI_APP_ID_LIST_SETTING) {
        Exit();
        toSettings();
        return;
    }
    ShowWindow(BuildRecordingBeginsPopup(m_surface, m_fonts, 0, 0, 480, 320));
    Exit();
    KSIntegrityReturnLive();
}


void CKSIntegrity::onMouseEvent(GuiMouseEvent event)
{
    const int id = TouchWindow(event);
    // The name table is also the filter: an id that is not in it, such as a list row, ends here.
    const char* name = GuiNameOf(kEvents, id);
    if (!name) return;
    Log(1, "Event : %s\n", name);
    switch (id) {
        case KS_INTEGRITY_CHANGE_ENTER:
            OpenList(2);
            break;
        case KS_INTEGRITY_DELETE_ENTER:
            OpenList(1);
            break;
        case KS_INTEGRITY_LIST_ID_UP:
            if (m_listStart >= INTEGRITY_ROW_COUNT) {
                m_listStart -= INTEGRITY_ROW_COUNT;
                RefreshListRows();
            }
            break;
        case KS_INTEGRITY_LIST_ID_DOWN:
            // With 12 entries the start goes 0, 5, 10 and stops there, as 15 is not below 12;
            // exactly 5 entries never leave the first page.
            if (m_listStart + INTEGRITY_ROW_COUNT < m_listTotal) {
                m_listStart += INTEGRITY_ROW_COUNT;
                RefreshListRows();
            }
            break;
        case KS_INTEGRITY_LIST_ID_BACK:
        case KS_INTEGRITY_CHANGE_BACK:
        case KS_INTEGRITY_DELETE_BACK:
            GoBack();
            break;
        case KS_INTEGRITY_LIST_ID_LIVE:
            GoLive();
            break;
        default:
            break;
    }
}
