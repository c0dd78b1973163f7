/*
 * Turns event ids into log lines and tells the caller by its result what kind of event it was.
 * Notices are recognised through one constant table, which serves both the logging of user events
 * and the plain name lookup. The functions keep no state: the screen passed in is used only for
 * its Log, and the decision to act on an event stays with the caller.
 */
#include "screen_events.h"

#include "gui_app_base.h"
#include "gui_msg_ids.h"

namespace {

// GUI_NAMED builds the id and its text from the same token, so the two cannot drift apart. An
// entry added here is at once known to LogScreenNotice and UserEventName, since the array's length
// is deduced by the GuiNameOf template.
const GuiNamedId kNotices[] = {
    GUI_NAMED(GUI_MSG_ID_UI_SD_INSERT),          GUI_NAMED(GUI_MSG_ID_UI_SD_REMOVE),
    GUI_NAMED(GUI_MSG_ID_UI_TEMP_CLEAR),         GUI_NAMED(GUI_MSG_ID_UI_TEMP_LCD_OFF),
    GUI_NAMED(GUI_MSG_ID_UI_TEMP_POWER_OFF),     GUI_NAMED(GUI_MSG_ID_UI_BATTERY_LOW_VOLTAGE),
    GUI_NAMED(GUI_MSG_ID_UI_GPS_CONNECT),        GUI_NAMED(GUI_MSG_ID_UI_GPS_DISCONNECT),
    GUI_NAMED(GUI_MSG_ID_UI_GPS_RECEIVE_OK),     GUI_NAMED(GUI_MSG_ID_UI_GPS_TIME_SYNC),
    GUI_NAMED(GUI_MSG_ID_UI_RECORD_DRIVE_START), GUI_NAMED(GUI_MSG_ID_UI_RECORD_DRIVE_STOP),
    GUI_NAMED(GUI_MSG_ID_UI_RECORD_PARK_START),  GUI_NAMED(GUI_MSG_ID_UI_RECORD_PARK_STOP),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_LDWS_LEFT),    GUI_NAMED(GUI_MSG_ID_UI_EVENT_LDWS_RIGHT),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_LDWS_END),     GUI_NAMED(GUI_MSG_ID_UI_EVENT_FCWS),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_FCWS_END),     GUI_NAMED(GUI_MSG_ID_UI_EVENT_STOP_GO),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_STOP_GO_END),  GUI_NAMED(GUI_MSG_ID_UI_EVENT_GSENSOR_START),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_GSENSOR_END),  GUI_NAMED(GUI_MSG_ID_UI_EVENT_MOTION_START),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_MOTION_END),   GUI_NAMED(GUI_MSG_ID_UI_EVENT_MANUAL_START),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_MANUAL_END),   GUI_NAMED(GUI_MSG_ID_UI_EVENT_SNAPSHOT_START),
    GUI_NAMED(GUI_MSG_ID_UI_EVENT_SNAPSHOT_END),
};

}  // namespace

const char* GuiNameOf(const GuiNamedId* table, size_t count, int id)
{
    // A linear search in which the first match wins, so a duplicate id later in a table would have
    // no effect. The result points at the table's own text and must not be freed.
    for (size_t i = 0; i < count; ++i)
        if (table[i].id == id) return table[i].name;
    return nullptr;
}

void LogKeyEvent(CApplicationBase* screen, int event, int key)
{
    LogKeyEventOnly(*screen, event, key);
}

bool LogScreenNotice(CApplicationBase* screen, int event)
{
    if (const char* name = GuiNameOf(kNotices, event)) {
        screen->Log(2, "USER event : %s\n", name);
        return true;
    }
    // The cast to long matches %ld; a variadic call does no such conversion by itself.
    screen->Log(-1, "USER event : Not used USER event - %ld\n", long(event));
    return false;
}

const char* UserEventName(int event)
{
    return GuiNameOf(kNotices, event);
}

void LogUserEventOnly(CApplicationBase& screen, const GuiUserEvent& event)
{
    LogScreenNotice(&screen, event.event);
}

// False covers both a press and an invalid event, so it does not mean that the event was unknown.
// A caller that acts on the result therefore acts once per key stroke, on the release.
bool LogKeyEventOnly(CApplicationBase& screen, int event, int key)
{
    if (event == GUI_MSG_ID_UI_KEY_DOWN) {
        screen.Log(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)\n", key);
    } else if (event == GUI_MSG_ID_UI_KEY_UP) {
        screen.Log(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d)\n", key);
        return true;
    } else {
        screen.Log(-1, "KEY event : Invalid KEY event - %ld\n", long(event));
    }
    return false;
}

// Unlike the key handler, this returns true for a press as well, so the caller still has to tell
// press from release.
bool LogMouseEvent(CApplicationBase& screen, const GuiMouseEvent& event, int upLevel)
{
    if (event.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        screen.Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d)\n", event.x, event.y);
        return true;
    }
    if (event.event == GUI_MSG_ID_UI_MOUSE_UP) {
        screen.Log(upLevel, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d)\n", event.x, event.y);
        return true;
    }
    screen.Log(-1, "MOUSE event : Invalid MOUSE event - %ld\n", long(event.event));
    return false;
}

bool SkipUntilEnabled(CApplicationBase& screen, bool exited, bool enabled, const char* op, int userEvent)
{
    // Exited is tested first: a screen that is both exited and not enabled reports "Already exit".
    const char* why = exited ? "Already exit" : !enabled ? "Not Enable" : nullptr;
    if (!why) return false;
    // Zero counts as an event id; only a negative value selects the short form. With op
    // "onUserEvent" and event 7 on a screen not yet enabled, the line is "onUserEvent[7]. Not
    // Enable. Skip".
    if (userEvent >= 0)
        screen.Log(-1, "%s[%d]. %s. Skip\n", op, userEvent, why);
    else
        screen.Log(-1, "%s. %s. Skip\n", op, why);
    return true;
}

const char* GpsStatusLine(int gpsStatus)
{
    // Any status other than 1 or 2, negative ones included, reads as disconnected.
    return gpsStatus == 1 ? "GPS: CONNECT" : gpsStatus == 2 ? "GPS: RECEIVE" : "GPS: DISCONNECT";
}
