// The recorded-file integrity screen (id 9, "KS Integrity App"): the delete
// check (every path of the deletion log /mnt/userdata/logfile.txt looked up
// on the card; the missing ones written to delete_list.txt at the card's
// root) and the tamper check (the recorded files of EVENT and USER, each
// judged OK or changed by whether the media reader still reads it as a
// recording of its kind), then a result popup and a paged list.
//
// Entered with a load type through the registry: 1 the delete check, 2 the
// tamper check, 3 both (from the live view). Runs on the thread that enters
// it and on the IPC thread; it has no thread and no timer of its own.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"
#include "screen_base.h"
#include "window_callbacks.h"

class CWindowBase;

// One checked file: its name without folders and its status.
using IntegrityEntry = IntegrityRowEntry;
enum IntegrityStatus { INTEGRITY_OK = 0, INTEGRITY_DELETED = 1, INTEGRITY_CHANGED = 2 };
constexpr int INTEGRITY_LIST_MAX = 30000;

// Component events of the result popups and the list page.
enum KsIntegrityEvent {
    KS_INTEGRITY_CHANGE_BACK = 3007,
    KS_INTEGRITY_CHANGE_ENTER = 3008,
    KS_INTEGRITY_DELETE_BACK = 3009,
    KS_INTEGRITY_DELETE_ENTER = 3010,
    KS_INTEGRITY_LIST_ID_LIVE = 3011,
    KS_INTEGRITY_LIST_ID_BACK = 3012,
    KS_INTEGRITY_LIST_ID_UP = 3013,
    KS_INTEGRITY_LIST_ID_DOWN = 3014,
    KS_INTEGRITY_LIST_ID_ROW = 3015,  // to 3019
};

class CKSIntegrity : public CWindowScreen {
public:
    CKSIntegrity(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CKSIntegrity() override;

    // Safe to repeat: the window and the list are freed once.
    void Exit() override;
    void Reload() override;  // only clears the exited flag
    void onMouseEvent(GuiMouseEvent event) override;
    // Runs the checks of the load type and returns with the result shown.
    virtual void Reload(int loadType);

    // The screen it returns to: 6 the settings, 1 (or anything else) the live view.
    void SetReturnApp(int id);

    // 1 when the name matches the extended, case-insensitive pattern.
    int PatternMatch(const char* pattern, const char* name);
    void DeleteIntegirity();
    void ChangeIntegirity();
    void OpenList(int type);
    void RefreshListRows();
    void GoBack();
    void GoLive();

    int ListTotal() const { return m_listTotal; }
    int OkCount() const { return m_okCount; }
    int FailCount() const { return m_failCount; }
    int ListStart() const { return m_listStart; }
    const IntegrityEntry* Entry(int index) const;
    const CWindowBase* Window() const { return m_window; }

private:
    // The list page's five rows from m_listStart into the row buffer.
    void FillRows();
    void FreeEntries();
    void ClearCounts();
    // A new zeroed entry at the end of the list, or null (and the line of
    // `check` that says so).
    IntegrityEntry* NewEntry(const char* check);
    // The entry's status and the counts, its line; false (and the line)
    // once the list is full.
    bool Judge(IntegrityEntry* entry, bool intact, int failStatus, const char* check);
    void Report(const char* check);
    // Entered from the settings: `toSettings` takes it back; else the live
    // view with the recording notice.
    void Leave(void (*toSettings)(void));

    int32_t m_returnApp = 0;
    int32_t m_listTotal = 0;
    int32_t m_okCount = 0;
    int32_t m_failCount = 0;
    int32_t m_listStart = 0;
    IntegrityEntry** m_list = nullptr;
};
