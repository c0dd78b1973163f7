// Lines the playback screens share: keys, which they only log, and the
// card, temperature, battery, GPS, recording and event notices, which they
// log by name (level 2) and otherwise ignore.
#pragma once

class CApplicationBase;

// "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)" / "_KEY_UP(%d)" at level 2, or
// the invalid-key line at -1.
void LogKeyEvent(CApplicationBase* screen, int event, int key);
// A notice: "USER event : " and its name at level 2; any other event
// "USER event : Not used USER event - %ld" at -1. True for a notice.
bool LogScreenNotice(CApplicationBase* screen, int event);

struct GuiUserEvent;

// "GUI_MSG_ID_UI_..." of one of the notices above, or null for any other event.
const char* UserEventName(int event);
// The log-only user-event handler: LogScreenNotice of the event's id.
void LogUserEventOnly(CApplicationBase& screen, const GuiUserEvent& event);
