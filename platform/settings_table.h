// The settings table: one row per setting, addressed by its numeric id.
//
//   BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX)
//
// SYMBOL names the id in code (enum SettingId, settings_access.h); NAME is the
// menu title and is written next to the value in the settings file; a value
// outside MIN..MAX is never stored. Define BB_SETTING before including this
// file; it is expanded several times (no include guard on purpose).
//
// Adding a setting is adding a row here (and its typed accessors in
// settings_access.h); the store's logic does not change.

#ifndef BB_SETTING
#error "define BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX) before including settings_table.h"
#endif

// Recording bitrate: 0 low, 1 middle, 2 high definition. High by default: the
// recordings are evidence, and the storage split keeps the card usable.
BB_SETTING(SETTING_ID_REC_DEFINITION, 0, "Rec. definition", 2, 0, 2)

// Memory assignment: 0 drive first, 1 event first, 2 park first, 3 drive only.
// Drive first by default: continuous drive recording is the unit's main job.
BB_SETTING(SETTING_ID_SD_ALLOCATION, 114, "SD allocation", 0, 0, 3)

// Network time zone: an index into the store's list of 39 zones (0..38,
// GetTimeZoneListValue). The Wi-Fi access point keeps off channels 1-4 in
// zone 22. UTC (15) by default.
BB_SETTING(SETTING_ID_NET_TIME_ZONE, 129, "Time zone", 15, 0, 38)
// Time sync: the clock set from GPS time once a position comes (0 off, 1 on).
BB_SETTING(SETTING_ID_GPS_TIME_SYNC, 128, "Time sync", 1, 0, 1)

// Voice-prompt language: 1 English, 2 Chinese, 3 Japanese, 0 Korean (every
// other value also selects Korean). English by default.
BB_SETTING(SETTING_ID_LANGUAGE, 200, "Language", 1, 0, 3)

// Security LED while driving and while parked: 0 off, 1 on, 2 flickering.
// Flickering in both by default; the phone sets the two together.
BB_SETTING(SETTING_ID_SECURITY_LED_DRIVE, 96, "LED on driving", 2, 0, 2)
BB_SETTING(SETTING_ID_SECURITY_LED_PARK, 97, "LED on parking", 2, 0, 2)

// Whether the driver is told the G-sensor and motion events of a parking
// period when driving resumes; on by default.
BB_SETTING(SETTING_ID_PARK_EVENT_NOTICE, 43, "Event notice", 1, 0, 1)

// Park recording ends (the unit sleeps or goes off) after 0 6 h, 1 12 h,
// 2 24 h or 3 48 h; 4 keeps it on. Half a day by default: a night's watch
// without draining the car's battery.
BB_SETTING(SETTING_ID_PARK_OFF_TIME, 2, "Cutoff time", 1, 0, 4)
// Change to park recording when the ignition goes off: 0 off, 1 on, 2 on and
// also without a GUI request.
BB_SETTING(SETTING_ID_AUTO_PARK, 3, "Auto park", 1, 0, 2)
// Park off: 1 switches the unit off at ignition off instead of parking. Off
// by default: a fresh unit watches the parked car.
BB_SETTING(SETTING_ID_PARK_OFF, 264, "Park off", 0, 0, 1)

// Whether parking records the rear camera as well; on by default.
BB_SETTING(SETTING_ID_PARK_REAR_CAMERA, 6, "R-cam on parking", 1, 0, 1)

// Supply cut-off: 0 11.7/23.7 V, 1 11.9/23.9 V, 2 12.1/24.1 V, 3 12.3/24.3 V
// (12 V / 24 V systems). The lowest by default: it guards the car battery
// and keeps park watch the longest.
BB_SETTING(SETTING_ID_CUTOFF_VOLT, 1, "Cutoff volt", 0, 0, 3)

// G-sensor event sensitivity while driving and while parked: 0 events off,
// 1 low, 2 normal, 3 high. Normal in both by default.
BB_SETTING(SETTING_ID_GSENSOR_DRIVE, 38, "Sense on Drive", 2, 0, 3)
BB_SETTING(SETTING_ID_GSENSOR_PARK, 39, "Sense on Park", 2, 0, 3)

// Whether shocks while driving make event files (1) or only parked shocks
// do (0). On by default.
BB_SETTING(SETTING_ID_DRIVE_EVENT, 204, "Drive events", 1, 0, 1)

// Recording by the supervisor: what the recorder information block is built
// from. The defaults make a fresh unit record one-minute drive files on the
// first card (front camera in full HD, no time-lapse) and watch for motion
// while parked.
//
// Motion detection sensitivity of the front and the rear cameras while
// parked: 0 off, 1 low, 2 normal, 3 high.
BB_SETTING(SETTING_ID_FRONT_MOTION, 40, "F-cam motion", 2, 0, 3)
BB_SETTING(SETTING_ID_REAR_MOTION, 41, "R-cam motion", 2, 0, 3)
// Lane-departure lines of the driving assistance: horizon and bonnet y and the
// centre x. The phone's calibration stores them in display pixels (480 x 320);
// the range leaves room for capture pixels, which another request writes.
BB_SETTING(SETTING_ID_ADAS_HORIZON, 57, "ADAS horizon", 160, 0, 4095)
BB_SETTING(SETTING_ID_ADAS_BONNET, 59, "ADAS bonnet", 280, 0, 4095)
BB_SETTING(SETTING_ID_ADAS_CENTER, 60, "ADAS center", 240, 0, 4095)
// Lane-departure sensitivities (0 low, 1 normal, 2 high).
BB_SETTING(SETTING_ID_LD_SENSE, 64, "LD sensitivity", 1, 0, 2)
BB_SETTING(SETTING_ID_LD_SENSE2, 65, "LD sensitivity 2", 1, 0, 2)
// Screen brightness step (0 low, 1 normal, 2 high), audio recording on/off.
BB_SETTING(SETTING_ID_LCD_BRIGHTNESS, 92, "Brightness", 1, 0, 2)
BB_SETTING(SETTING_ID_VOICE_RECORD, 118, "Audio record", 1, 0, 1)
// Speaker and microphone volume steps: 0 low, 1 normal, 2 high (50, 75 and
// 100 % of the codec's range). The speaker at normal, the microphone at
// high by default.
BB_SETTING(SETTING_ID_SPEAKER_VOLUME, 120, "Speaker volume", 1, 0, 2)
BB_SETTING(SETTING_ID_MIC_VOLUME, 121, "Mic volume", 2, 0, 2)
// Time-lapse recording while driving (0 off, 1 on); the parking type: 0 on
// motion, 1 time-lapse.
BB_SETTING(SETTING_ID_DRIVE_TIMELAPSE, 210, "Drive timelapse", 0, 0, 1)
BB_SETTING(SETTING_ID_PARK_TIMELAPSE, 42, "Parking type", 0, 0, 1)
// Park recording: 0 on motion, 1 continuous, 2 off.
BB_SETTING(SETTING_ID_PARK_MODE, 212, "Park mode", 0, 0, 2)
// Sleep instead of power-off at the end of park recording.
BB_SETTING(SETTING_ID_SLEEP_MODE, 215, "Sleep mode", 0, 0, 1)
// Front camera resolution: 0 1920x1080, 1 1280x720, 2 720x240, 3 2560x1440,
// 4 3840x2160, 5 2304x1296.
BB_SETTING(SETTING_ID_FRONT_RESOLUTION, 216, "Front resolution", 0, 0, 5)
// Picture-in-picture type.
BB_SETTING(SETTING_ID_PIP_TYPE, 217, "PIP type", 0, 0, 13)
// Speed unit of the overlay: 0 km/h, 1 mph.
BB_SETTING(SETTING_ID_SPEED_UNIT, 219, "Speed unit", 0, 0, 1)
// Front camera wide dynamic range and parked night vision.
BB_SETTING(SETTING_ID_FRONT_WDR, 220, "Front WDR", 0, 0, 1)
BB_SETTING(SETTING_ID_NIGHT_VISION, 20, "Night vision", 0, 0, 1)
// Wi-Fi switched on by itself when drive recording starts.
BB_SETTING(SETTING_ID_WIFI_AUTO_ON, 223, "Wi-Fi auto on", 1, 0, 1)
// Set while the unit was switched off for high temperature; cleared once
// drive recording runs again.
BB_SETTING(SETTING_ID_HIGH_TEMP_STATUS, 224, "High temp status", 0, 0, 1)

// Event sound: the ring, the manual-event prompt or the shutter played when an
// event recording or a snapshot starts (0 off, 1 on). On by default: the
// driver hears that the shock was kept.
BB_SETTING(SETTING_ID_EVENT_SOUND, 240, "Event sound", 1, 0, 1)
// Driving-assistance alarms per warning: lane departure, forward collision,
// stop-and-go, traffic signal, rear collision, pedestrian front and rear.
// Sound: 0 none, 1 the warning's voice, 2 the ring, 3 the ring then the
// voice; display and LED: 0 off, 1 on. Voice, display and LED by default.
BB_SETTING(SETTING_ID_ADAS_AUDIO_LDWS, 241, "LDWS sound", 1, 0, 3)
BB_SETTING(SETTING_ID_ADAS_AUDIO_FCWS, 242, "FCWS sound", 1, 0, 3)
BB_SETTING(SETTING_ID_ADAS_AUDIO_STOP_GO, 243, "Stop&Go sound", 1, 0, 3)
BB_SETTING(SETTING_ID_ADAS_AUDIO_SIGNAL, 244, "Signal sound", 1, 0, 3)
BB_SETTING(SETTING_ID_ADAS_AUDIO_RCWS, 245, "RCWS sound", 1, 0, 3)
BB_SETTING(SETTING_ID_ADAS_AUDIO_PCWS, 246, "PCWS sound", 1, 0, 3)
BB_SETTING(SETTING_ID_ADAS_AUDIO_PCWS_REAR, 247, "PCWS rear sound", 1, 0, 3)
BB_SETTING(SETTING_ID_ADAS_DISPLAY_LDWS, 248, "LDWS display", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_DISPLAY_FCWS, 249, "FCWS display", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_DISPLAY_STOP_GO, 250, "Stop&Go display", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_DISPLAY_SIGNAL, 251, "Signal display", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_DISPLAY_RCWS, 252, "RCWS display", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_DISPLAY_PCWS, 253, "PCWS display", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_DISPLAY_PCWS_REAR, 254, "PCWS rear display", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_LED_LDWS, 255, "LDWS LED", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_LED_FCWS, 256, "FCWS LED", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_LED_STOP_GO, 257, "Stop&Go LED", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_LED_SIGNAL, 258, "Signal LED", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_LED_RCWS, 259, "RCWS LED", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_LED_PCWS, 260, "PCWS LED", 1, 0, 1)
BB_SETTING(SETTING_ID_ADAS_LED_PCWS_REAR, 261, "PCWS rear LED", 1, 0, 1)

// The GUI's driving-assistance switches: lane departure, stop-and-go and
// forward collision warnings (0 off, 1 on). Off until the driver turns them on.
BB_SETTING(SETTING_ID_ADAS_LDWS, 61, "LDWS", 0, 0, 1)
BB_SETTING(SETTING_ID_ADAS_STOP_GO, 62, "Stop&Go", 0, 0, 1)
BB_SETTING(SETTING_ID_ADAS_FCWS, 63, "FCWS", 0, 0, 1)
// Rear collision warning and the warning raised as 294 (0 off, 1 on).
BB_SETTING(SETTING_ID_ADAS_RCWS, 81, "RCWS", 0, 0, 1)
BB_SETTING(SETTING_ID_ADAS_WARNING_294, 84, "Warning 294", 0, 0, 1)
// The live view's display: the LCD-off interval (0 always on, 1 10 s, 2 30 s,
// 3 one minute), the screen saver (0 none, 1 clock, 2-5 other savers, 4 a
// wallpaper), the three-channel drag mirror (only 2 acts) and the menu
// that stays on (0, 1).
BB_SETTING(SETTING_ID_LCD_OFF_INTERVAL, 93, "Off interval", 3, 0, 3)
BB_SETTING(SETTING_ID_SCREEN_SAVER, 99, "Screen saver", 0, 0, 5)
BB_SETTING(SETTING_ID_DRAG_MIRROR, 100, "Drag mirror", 0, 0, 2)
BB_SETTING(SETTING_ID_MENU_ALWAYS_ON, 262, "Menu always on", 0, 0, 1)
// Audio guide: the voice announcements (0 off, 1 on).
BB_SETTING(SETTING_ID_VOICE_MENT, 119, "Audio guide", 1, 0, 1)
// The file list's view: 0 a list, 1 thumbnails.
BB_SETTING(SETTING_ID_PLAY_LIST_TYPE, 263, "Play-list view", 0, 0, 1)
// Effect sound: the sounds of the screen's buttons (0 off, 1 on).
BB_SETTING(SETTING_ID_EFFECT_SOUND, 265, "Effect sound", 1, 0, 1)
// Summer time: the clock shown one hour on (0 off, 1 on).
BB_SETTING(SETTING_ID_SUMMER_TIME, 266, "Summer time", 0, 0, 1)
// Speed-camera warnings (0 off, 1 on).
BB_SETTING(SETTING_ID_SPEED_CAMERA, 267, "Speed camera", 0, 0, 1)

// Winter mode (0 off, 1 on).
BB_SETTING(SETTING_ID_WINTER_MODE, 4, "Winter mode", 0, 0, 1)
// R-cam location: the rear window's corner (0 top left, 1 top right,
// 2 bottom left, 3 bottom right).
BB_SETTING(SETTING_ID_PIP_POSITION, 94, "R-cam location", 1, 0, 3)
// Set by the system initialization: the recordings' marks are reset.
BB_SETTING(SETTING_ID_MARK_RESET, 95, "Mark reset", 0, 0, 1)
// Memory management (no menu row): 0-3.
BB_SETTING(SETTING_ID_MEMORY_MANAGE, 112, "Memory management", 0, 0, 3)
