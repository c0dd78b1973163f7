// Lines the screens share: keys, which they only log, mouse presses and
// releases, and the card, temperature, battery, GPS, recording and event
// notices, which they log by name (level 2) and otherwise ignore.
#pragma once
#include <cstddef>

#include "gui_app_base.h"

// An id with the name its log lines give it; GUI_NAMED(X) is {X, "X"}.
struct GuiNamedId {
    int id;
    const char* name;
};
#define GUI_NAMED(X) \
    {                \
        X, #X        \
    }
// The name of `id` in the table, or null.
const char* GuiNameOf(const GuiNamedId* table, size_t count, int id);
template <size_t N>
const char* GuiNameOf(const GuiNamedId (&table)[N], int id)
{
    return GuiNameOf(table, N, id);
}

// "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)" / "_KEY_UP(%d)" at level 2, or
// the invalid-key line at -1.
void LogKeyEvent(CApplicationBase* screen, int event, int key);
// A notice: "USER event : " and its name at level 2; any other event
// "USER event : Not used USER event - %ld" at -1. True for a notice.
bool LogScreenNotice(CApplicationBase* screen, int event);

// "GUI_MSG_ID_UI_..." of one of the notices above, or null for any other event.
const char* UserEventName(int event);

// The log-only key handler: LogKeyEvent's lines; true for a key release.
bool LogKeyEventOnly(CApplicationBase& screen, int event, int key);

// The mouse line of a press or a release (level 2; `upLevel` for the
// release), "MOUSE event : Invalid MOUSE event - N" (level -1) for any
// other event, which the caller then leaves alone (false).
bool LogMouseEvent(CApplicationBase& screen, const GuiMouseEvent& event, int upLevel = 2);

// The skip of a screen that takes events only once enabled: while exited
// "<op>. Already exit. Skip", while not enabled "<op>. Not Enable. Skip"
// ("<op>[event]. ..." for a user event, userEvent >= 0), level -1; true then.
bool SkipUntilEnabled(CApplicationBase& screen, bool exited, bool enabled, const char* op, int userEvent = -1);

// "GPS: CONNECT" (status 1), "GPS: RECEIVE" (2) or "GPS: DISCONNECT".
const char* GpsStatusLine(int gpsStatus);

// The log-only user-event handler: LogScreenNotice of the event's id.
void LogUserEventOnly(CApplicationBase& screen, const GuiUserEvent& event);
