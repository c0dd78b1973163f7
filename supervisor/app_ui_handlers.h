// The state machine's dispatch table: APP_UI_HANDLER(event id, handler).
// Included by app_ui.h (declarations) and app_ui_thread.cpp (dispatch); no
// include guard on purpose. Several ids may share one handler. A module
// adds its rows here and defines the handlers in its own app_state_*.cpp.

// System (app_state_system.cpp).
APP_UI_HANDLER(APP_MSG_ID_SYSTEM_RESET, AppUiSystemReset)
APP_UI_HANDLER(APP_MSG_ID_SYSTEM_POWER_OFF, AppUiSystemPowerOff)
APP_UI_HANDLER(APP_MSG_ID_SYSTEM_SIGNAL_STOP, AppUiSignalStop)

// Cards (app_state_card.cpp).
APP_UI_HANDLER(APP_MSG_ID_SYSTEM_SD_INSERT, AppUiSdInsert)

// Timers (app_state_timer.cpp).
APP_UI_HANDLER(APP_MSG_ID_UI_TIMER, AppUiTimer)
