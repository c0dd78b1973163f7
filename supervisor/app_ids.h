// The supervisor's internal event ids: the `id` of a SYSTEM_MSG of type
// APP_MSG_TYPE_UI (100) on its own queue. Drivers, the IPC receive thread, the
// timer callback and the state machine itself post them; only the state
// machine's thread receives them. Parameters: see the posting wrapper.
#pragma once

#include "ipc_msg.h"

// System.
#define APP_MSG_ID_SYSTEM_RESET                                  101
// The event ids share one number space, so a new id has to differ from the ones already listed.
// Two equal ids used as cases of one switch would not compile, and in an if chain the first branch
// would take both events. From 101 to 1013 the values rise down the list but leave gaps, as from
// 102 to 200 here, so code must not walk a range and expect a name for each number.
#define APP_MSG_ID_SYSTEM_POWER_OFF                              102

// Cards.
#define APP_MSG_ID_SYSTEM_SD_INSERT                              200
#define APP_MSG_ID_SYSTEM_SD_REMOVE                              201
// A card event is told from its neighbours by the id alone, and the block runs without a gap from
// 200 to 218. A range test over it would therefore also catch 218, the firmware upgrade event,
// which is listed with the cards but is not a card state.
#define APP_MSG_ID_UI_SD_EMPTY                                   202
#define APP_MSG_ID_UI_SD_ERROR                                   203
#define APP_MSG_ID_UI_SD_MOUNT_ERROR                             204
#define APP_MSG_ID_UI_SD_STATUS                                  205
#define APP_MSG_ID_UI_SD_NOT_SUPPORT                             206
// Formatting is spread over several ids. The supervisor's own are 207 to 210, 214 and 217, the
// alarm is 330, the pop-up answers are 421 to 423, and the recorder's requests are 398 to 400. A
// change to the format sequence has to take all these groups into account, since a case for one of
// them does not see the others.
#define APP_MSG_ID_UI_SD_NEED_FORMAT                             207
#define APP_MSG_ID_UI_SD_FORMAT_NOTI_BY_GUI                      208
#define APP_MSG_ID_UI_SD_FORMAT_BY_GUI                           209
#define APP_MSG_ID_UI_SD_FORMAT_CANCEL                           210
#define APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI                        211
#define APP_MSG_ID_UI_SD_REVERSE_INSERT                          212
#define APP_MSG_ID_UI_SD_EXFAT                                   213
#define APP_MSG_ID_UI_SD_NEED_FORMAT_UPGRADE_CHECK               214
// Insertion has three ids: 200 for the plain insert, 212 for the reverse insert and this one for
// the re-insert. A handler that tests only 200 does not run for the other two.
#define APP_MSG_ID_UI_SD_RE_INSERT                               215
#define APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR                     216
#define APP_MSG_ID_UI_SD_WAIT_FORMAT                             217
#define APP_MSG_ID_UI_FIRMWARE_UPGRADE                           218

// Keys and timers.
#define APP_MSG_ID_UI_KEY_DOWN                                   221
#define APP_MSG_ID_UI_KEY_UP                                     222
// The timers share this one event. The timer callback posts it and the state machine's thread
// receives it, so the work of a timer runs on that thread and not in the callback. The handler has
// to look at the timer id it carries before it acts, because 223 alone does not say which timer
// expired.
#define APP_MSG_ID_UI_TIMER                                      223

// Temperature.
#define APP_MSG_ID_UI_TEMP_CLEAR                                 224
#define APP_MSG_ID_UI_TEMP_LCD_OFF                               225
#define APP_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP                   226
// The temperature ids continue at 230, so 228 and 229 have no name in this list. The LCD ids 225
// to 227 and the power ids 230 and 231 are therefore two separate runs, not one range.
#define APP_MSG_ID_UI_TEMP_LCD_OFF_NOTI                          227
#define APP_MSG_ID_UI_TEMP_POWER_OFF                             230
#define APP_MSG_ID_UI_TEMP_POWER_ON                              231
#define APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_ENABLE                   232
#define APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_DISABLE                  233

// Power lines.
#define APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE                        234
#define APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT                       235
#define APP_MSG_ID_UI_BATTERY_ACC_IN                             236
#define APP_MSG_ID_UI_BATTERY_ACC_OUT                            237
#define APP_MSG_ID_UI_BATTERY_DC_OUT                             238
#define APP_MSG_ID_UI_BATTERY_DC_IN                              239

// GPS and CO2 sensor.
#define APP_MSG_ID_UI_GPS_CONNECT                                240
#define APP_MSG_ID_UI_GPS_DISCONNECT                             241
#define APP_MSG_ID_UI_GPS_POWEROFF                               242
#define APP_MSG_ID_UI_GPS_RECEIVE_OK                             243
#define APP_MSG_ID_UI_GPS_TIME_SYNC                              244
// The CO2 sensor ids do not follow the GPS order. GPS has connect 240 and disconnect 241, whereas
// the sensor has disconnect 246, ready 247 and connect 248. An offset from a GPS id therefore does
// not lead to the matching sensor id; GPS connect plus 6 is the sensor's disconnect.
#define APP_MSG_ID_UI_CO2_SENSOR_DISCONNECT                      246
#define APP_MSG_ID_UI_CO2_SENSOR_READY                           247
#define APP_MSG_ID_UI_CO2_SENSOR_CONNECT                         248
#define APP_MSG_ID_UI_CO2_SENSOR_POWEROFF                        249
#define APP_MSG_ID_UI_CO2_SENSOR_UPDATE                          250

// Gear, screen and rear camera.
#define APP_MSG_ID_UI_REAR_GEAR_ON                               251
#define APP_MSG_ID_UI_REAR_GEAR_OFF                              252
// For the screen and the screensaver the off event has the lower number (253 and 255), whereas the
// rear gear pair above starts with on (251). Use the names, since the parity of the number says
// nothing about the state.
#define APP_MSG_ID_UI_LCD_OFF                                    253
#define APP_MSG_ID_UI_LCD_ON                                     254
#define APP_MSG_ID_UI_SCREENSAVER_OFF                            255
#define APP_MSG_ID_UI_SCREENSAVER_ON                             256
#define APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION                    257
#define APP_MSG_ID_UI_REAR_IN                                    258
#define APP_MSG_ID_UI_REAR_OUT                                   259
#define APP_MSG_ID_UI_REAR_DIFFERENT                             260

// Recording, events and driving-assistance warnings.
#define APP_MSG_ID_UI_RECORD_START_BY_GUI                        261
#define APP_MSG_ID_UI_RECORD_STOP_BY_GUI                         262
#define APP_MSG_ID_UI_RECORD_ERROR_RESTART                       263
// A start of driving has three ids, one for each way it can be asked for: 264, 265 for the GUI and
// 266 for the automatic start. Parking repeats the pattern with 270 to 272. Code meant for a start
// of either origin has to list all three, and a test for 264 alone misses the other two.
#define APP_MSG_ID_UI_DRIVE_START                                264
#define APP_MSG_ID_UI_DRIVE_START_BY_GUI                         265
#define APP_MSG_ID_UI_DRIVE_START_AUTO                           266
#define APP_MSG_ID_UI_GOTO_DRIVE_BY_GUI                          267
#define APP_MSG_ID_UI_DRIVE_STOP                                 268
// Stopping for a settings change has its own id beside the plain stop, for driving (268 and 269)
// and for parking (276 and 277). This lets the receiver tell a stop made for a setting from an
// ordinary one without a further parameter.
#define APP_MSG_ID_UI_DRIVE_STOP_FOR_SETTING                     269
#define APP_MSG_ID_UI_PARK_START                                 270
#define APP_MSG_ID_UI_PARK_START_BY_GUI                          271
#define APP_MSG_ID_UI_PARK_START_AUTO                            272
#define APP_MSG_ID_UI_GOTO_PARK_BY_GUI                           273
#define APP_MSG_ID_UI_PARK_START_NOTI                            274
#define APP_MSG_ID_UI_PARK_SAVE_START                            275
#define APP_MSG_ID_UI_PARK_STOP                                  276
#define APP_MSG_ID_UI_PARK_STOP_FOR_SETTING                      277
#define APP_MSG_ID_UI_MANUAL                                     278
#define APP_MSG_ID_UI_MANUAL_BY_GUI                              279
// The distance from an event to its end varies, so an end id cannot be derived from the start. It
// is 2 for manual (278 to 280), snapshot and g-sensor, 3 for motion (290 to 293) and 1 for the
// forward warning (297 to 298).
#define APP_MSG_ID_UI_MANUAL_END                                 280
#define APP_MSG_ID_UI_SNAPSHOT                                   281
#define APP_MSG_ID_UI_SNAPSHOT_BY_GUI                            282
#define APP_MSG_ID_UI_SNAPSHOT_END                               283
#define APP_MSG_ID_UI_GSENSOR                                    284
#define APP_MSG_ID_UI_GSENSOR_BY_GUI                             285
#define APP_MSG_ID_UI_GSENSOR_END                                286
#define APP_MSG_ID_UI_MOTION                                     290
#define APP_MSG_ID_UI_MOTION_BY_GUI                              291
// Motion has a start id of its own beside 290 and 291, which manual, snapshot and g-sensor do not
// have. That is why its end lies one number further away than theirs.
#define APP_MSG_ID_UI_MOTION_START                               292
#define APP_MSG_ID_UI_MOTION_END                                 293
#define APP_MSG_ID_UI_LDWS_LEFT                                  294
#define APP_MSG_ID_UI_LDWS_RIGHT                                 295
// Left and right share this one end event, and one end timer (5) as well. The end therefore does
// not tell which side had warned; code that needs the side has to remember it from 294 or 295.
#define APP_MSG_ID_UI_LDWS_END                                   296
#define APP_MSG_ID_UI_FCWS                                       297
#define APP_MSG_ID_UI_FCWS_END                                   298
#define APP_MSG_ID_UI_STOP_GO                                    299
#define APP_MSG_ID_UI_STOP_GO_END                                300
#define APP_MSG_ID_UI_RCWS                                       301
#define APP_MSG_ID_UI_RCWS_END                                   302
#define APP_MSG_ID_UI_PCWS                                       303
#define APP_MSG_ID_UI_PCWS_END                                   304
// The rear warning is separate from 303 and 304: it has its own start, its own end and its own end
// timer (10, against 9 for the other). One can thus end while the other is still running.
#define APP_MSG_ID_UI_PCWS_REAR                                  305
#define APP_MSG_ID_UI_PCWS_REAR_END                              306
// In this pair the end comes first: 308 ends what 309 starts. Each other warning has its end above
// its start, so code that assumes a higher number for the end goes wrong here.
#define APP_MSG_ID_UI_ADAS_ALARM4_END                            308
#define APP_MSG_ID_UI_ADAS_ALARM4                                309

// Settings, GUI states and tests.
#define APP_MSG_ID_UI_VOICE_SETTING_CHANGE                       311
#define APP_MSG_ID_UI_VOICE_MENT_CHANGE                          312
#define APP_MSG_ID_UI_EVENT_SOUND_CHANGE                         313
#define APP_MSG_ID_UI_EFFECT_SOUND_CHANGE                        314
#define APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE                     315
#define APP_MSG_ID_UI_WARNING_SETTING_CHANGE                     316
#define APP_MSG_ID_UI_PIP_TYPE_CHANGE                            317
#define APP_MSG_ID_UI_PIP_TYPE_CHANGE_TEST                       318
#define APP_MSG_ID_UI_PIP_POSITION_CHANGE                        319
#define APP_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE                      320
// This is the settings' own time change. The clock can also be set from outside the state machine:
// AppIpcSetInformation and AppIpcRtcUpdate call AppClockSet on the receive thread and do not post
// this id themselves.
#define APP_MSG_ID_UI_TIME_CHANGE                                321
#define APP_MSG_ID_UI_PARKTYPE_CHANGE                            322
#define APP_MSG_ID_UI_PARKOFF_CHANGE                             323
#define APP_MSG_ID_UI_START_SCREEN_CHANGE                        324
#define APP_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE                     325
#define APP_MSG_ID_UI_FORMAT_ALARM                               330
#define APP_MSG_ID_UI_MICOM_UPGRADE_DONE                         331
#define APP_MSG_ID_UI_AP_UPGRADE_DONE                            332
#define APP_MSG_ID_UI_LOADSETTING                                333
#define APP_MSG_ID_UI_SETTING_INIT                               334
#define APP_MSG_ID_UI_SETTING_RESET                              335
#define APP_MSG_ID_UI_SETTING_FACTORY_RESET                      336
#define APP_MSG_ID_UI_WIFI_ON                                    337
#define APP_MSG_ID_UI_WIFI_OFF                                   338
// Resets have several ids that are not interchangeable: 101 for the system, this one for debug
// mode, 444 for a request from the network, and 334 to 336 for the settings. Timer 21 is a reset
// too, but it arrives as event 223.
#define APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE                    339
// These ids report the GUI's states. AppExitGuiState does not post them when it leaves play or
// settings; it clears playEnter and settingEnter in g_tarskInfo directly. Work that hangs on the
// exit events is therefore not triggered by that function.
#define APP_MSG_ID_UI_ENTER_PLAY                                 340
#define APP_MSG_ID_UI_EXIT_PLAY                                  341
#define APP_MSG_ID_UI_ENTER_PLAY_IN_SETTING                      342
#define APP_MSG_ID_UI_ENTER_SETTING                              343
#define APP_MSG_ID_UI_EXIT_SETTING                               344
#define APP_MSG_ID_UI_EXIT_SETTING_LIVE                          345
// The menu has two enter ids, 346 and 347, but one exit id, 348. Both ways in have to leave a
// state that the single exit can undo.
#define APP_MSG_ID_UI_ENTER_MENU                                 346
#define APP_MSG_ID_UI_ENTER_MENU_UPDATE                          347
#define APP_MSG_ID_UI_EXIT_MENU                                  348
#define APP_MSG_ID_UI_PLAY_DECODER_START                         349
#define APP_MSG_ID_UI_PLAY_DECODER_STOP                          350
#define APP_MSG_ID_UI_SPEAKER_TEST                               351
#define APP_MSG_ID_UI_SPEAKER_VOLUME_TEST                        352
#define APP_MSG_ID_UI_SPEAKER_VOLUME                             353
#define APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST                    354
#define APP_MSG_ID_UI_NETWORK_VOLUME_TEST                        355
#define APP_MSG_ID_UI_LIVE_ON_TEST                               356
#define APP_MSG_ID_UI_LIVE_OFF_TEST                              357
#define APP_MSG_ID_UI_LIVE_BRIGHTNESS_TEST                       358
#define APP_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST                  359
#define APP_MSG_ID_UI_LDWS_ANGLE_TEST                            360
#define APP_MSG_ID_UI_LANGUAGE_SAVE                              361
#define APP_MSG_ID_UI_ACTION_SOUND                               362
#define APP_MSG_ID_UI_FRONT_LIVE_ON                              365
#define APP_MSG_ID_UI_FRONT_LIVE_OFF                             366
#define APP_MSG_ID_UI_RECORD_PREVIEW_ON                          369
#define APP_MSG_ID_UI_RECORD_PREVIEW_OFF                         370
// The completion of 345 is listed far from it, as 371. The two belong together: 345 asks for the
// exit to the live picture and 371 reports it done, with unrelated ids between them.
#define APP_MSG_ID_UI_EXIT_SETTING_LIVE_DONE                     371

// Recorder reports.
#define APP_MSG_ID_UI_ENCODING_STARTED                           374
// The ids from 374 to 410 are reports and differ from the requests in the recording block. A
// request to start driving is 264 to 266, while the recorder's report that it has started is 376.
// Mixing the two would take a wish for a result.
#define APP_MSG_ID_UI_ENCODING_STOPPED                           375
#define APP_MSG_ID_UI_ENCODING_DRIVE_STARTED                     376
#define APP_MSG_ID_UI_ENCODING_PARK_STARTED                      377
#define APP_MSG_ID_UI_ENCODING_RESTARTED                         378
#define APP_MSG_ID_UI_ENCODING_PARK_TO_DRIVE_DONE                379
#define APP_MSG_ID_UI_ENCODING_DRIVE_TO_PARK_DONE                380
#define APP_MSG_ID_UI_ENCODING_DRIVE_RESTARTED                   381
#define APP_MSG_ID_UI_ENCODING_PARK_RESTARTED                    382
#define APP_MSG_ID_UI_ENCODING_LIVE_STARTED                      383
#define APP_MSG_ID_UI_ENCODING_LIVE_STOPPED                      384
#define APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED                   385
#define APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED                   386
#define APP_MSG_ID_UI_ENCODING_MANUAL_STARTED                    387
#define APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED                    388
#define APP_MSG_ID_UI_ENCODING_MOTION_REQUEST                    389
#define APP_MSG_ID_UI_ENCODING_MOTION_STARTED                    390
#define APP_MSG_ID_UI_ENCODING_MOTION_STOPPED                    391
#define APP_MSG_ID_UI_ENCODING_SNAPSHOT_STARTED                  392
#define APP_MSG_ID_UI_ENCODING_SNAPSHOT_STOPPED                  393
#define APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED            394
// The recorder's message of the same name (IPC id 1118) is dealt with by AppIpcRtcUpdate on the
// receive thread, which checks the time and sets the clock there. That function does not post this
// event.
#define APP_MSG_ID_UI_ENCODING_RTC_UPDATE                        395
#define APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR                    396
#define APP_MSG_ID_UI_ENCODING_SIGNAL_ERROR                      397
// The card is part of the id: 398 for the first, 399 for the second, 400 for both. A handler has
// to cover the three values, because 400 is sent as its own event and does not imply that 398 and
// 399 follow.
#define APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT                   398
#define APP_MSG_ID_UI_ENCODING_SD2_NEED_FORMAT                   399
#define APP_MSG_ID_UI_ENCODING_SD_ALL_NEED_FORMAT                400
#define APP_MSG_ID_UI_ENCODING_ALIVE                             401
#define APP_MSG_ID_UI_ENCODING_FILECOUNT                         402
// This is a third restart id next to 378 and the mode-specific 381 and 382, kept apart so that a
// restart after an error can be told from an ordinary one. The request side has its own
// counterpart, 263.
#define APP_MSG_ID_UI_ENCODING_ERROR_RESTARTED                   403
#define APP_MSG_ID_UI_ENCODING_INF_REC_DONE                      405
#define APP_MSG_ID_UI_ENCODING_ERROR_REPORT                      406
#define APP_MSG_ID_UI_ENCODING_RUNNING                           407
#define APP_MSG_ID_UI_ENCODING_ISP_SET                           408
#define APP_MSG_ID_UI_ENCODING_FILE_OPEN                         409
#define APP_MSG_ID_UI_ENCODING_FILEMAN_REINIT_DONE               410

// Error reports and GUI pop-up answers.
#define APP_MSG_ID_UI_GUI_SIG_ERROR                              414
// The sensor errors start at 417, so 415 and 416 have no name here. The pop-up answers follow
// directly from 419 to 423, which means that a range test for errors must stop at 418.
#define APP_MSG_ID_UI_FRONT_SENSOR_ERROR                         417
#define APP_MSG_ID_UI_REAR_SENSOR_ERROR                          418
#define APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP                     419
#define APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP                420
#define APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP           421
#define APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP                 422
#define APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP                    423
#define APP_MSG_ID_UI_CALIBRATION_DONE                           424
#define APP_MSG_ID_UI_CALIBRATION_DONE_RECORD_START              425

// Network and phone requests.
#define APP_MSG_ID_UI_NETWORK_CONNECT_SUCCESS                    427
#define APP_MSG_ID_UI_NETWORK_CONNECT_FAIL                       428
// The connection is reported in two stages: 427 and 428 for the network itself, 429 and 430 for
// the server. Success of the first says nothing yet about the second, so the two pairs need
// separate handling.
#define APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_SUCCESS             429
#define APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_FAIL                430
#define APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE                 431
#define APP_MSG_ID_UI_NETWORK_WIFI_MODULE_INSERT                 432
#define APP_MSG_ID_UI_NETWORK_WIFI_MODULE_REMOVE                 433
#define APP_MSG_ID_UI_NETWORK_WIFI_MODULE_DETECT                 434
#define APP_MSG_ID_UI_NETWORK_WIFI_MODULE_NONE                   435
#define APP_MSG_ID_UI_NETWORK_FILE_SEND_START                    436
#define APP_MSG_ID_UI_NETWORK_FILE_SEND_SUCCESS                  437
#define APP_MSG_ID_UI_NETWORK_FILE_SEND_FAIL                     438
#define APP_MSG_ID_UI_NETWORK_LIVE_START                         439
#define APP_MSG_ID_UI_NETWORK_LIVE_CHANGE                        440
// Live view has a change event between start and stop, so its stop is start plus 2 (439 and 441).
// For remote recording, playback and file download the stop follows its start directly.
#define APP_MSG_ID_UI_NETWORK_LIVE_STOP                          441
#define APP_MSG_ID_UI_NETWORK_REMOTE_REC_START                   442
#define APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP                    443
#define APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET                444
#define APP_MSG_ID_UI_NETWORK_VOD_START                          445
#define APP_MSG_ID_UI_NETWORK_VOD_STOP                           446
#define APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_START               447
#define APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP                448
#define APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE      449
#define APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE        450
#define APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_INNITIALIZATION     451
#define APP_MSG_ID_UI_NETWORK_REMOTE_SD_FORMAT                   452
#define APP_MSG_ID_UI_NETWORK_REMOTE_NETWORK_CONFIG_DONE         453
#define APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_START                 454
#define APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_STOP                  455
#define APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT                      456
#define APP_MSG_ID_UI_NETWORK_SESSION_START                      457
#define APP_MSG_ID_UI_NETWORK_SESSION_END                        458
// AppIpcSetLdws and AppIpcSetAdas post this before they send their answer, so the state machine
// can pick up the new lines. The first posts it even when no value was in range and nothing was
// stored; the second does not post it when the phone's picture size differs from the capture size.
#define APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE                    459
#define APP_MSG_ID_UI_GPS_COLD_START                             460
#define APP_MSG_ID_UI_CLOCK_AUDIO_NOTI                           462
#define APP_MSG_ID_UI_AI_EVENT_TEST_NOTI                         463
#define APP_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI                      464
#define APP_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI                  465

// Key enable and driving-assistance regions.
#define APP_MSG_ID_UI_KEY_ENABLE                                 1005
// These values lie close to the IPC ids of the receive thread, such as 1118 or 1177, yet belong to
// another number space. The message type separates them: 100 for the events here, 1000 for the IPC
// messages. An id has to be read together with its type.
#define APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL                 1009
#define APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON                  1010
#define APP_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL                  1011
#define APP_MSG_ID_UI_ADAS_REAR_REGION_HORIZON                   1012
#define APP_MSG_ID_UI_ADAS_REGION_SAVE                           1013

// Not an event of its own: posted only by the supervisor's signal thread to
// wake the state machine when a stop was requested by SIGINT or SIGTERM.
#define APP_MSG_ID_SYSTEM_SIGNAL_STOP                            1

// The supervisor's timers (ids of the timer service, all periodic; a handler
// that must fire once kills its own timer). APP_MSG_ID_UI_TIMER carries the id.
#define APP_TIMER_ID_MOTION_WAIT_TIMEOUT                         2
// Timer ids are a number space apart from the event ids, even where the names match: the end of
// the forward warning is timer 4 but event 298. Passing one where the other is expected compiles
// without a complaint, since both are plain integers.
#define APP_TIMER_ID_FCWS_END                                    4
#define APP_TIMER_ID_LDWS_END                                    5
#define APP_TIMER_ID_STOP_GO_END                                 6
#define APP_TIMER_ID_SIGNAL_END                                  7
#define APP_TIMER_ID_RCWS_END                                    8
#define APP_TIMER_ID_PCWS_END                                    9
#define APP_TIMER_ID_PCWS_REAR_END                               10
#define APP_TIMER_ID_ERROR_ANNOUNCE                              12
#define APP_TIMER_ID_STOP_TIMEOUT                                13
#define APP_TIMER_ID_START_TIMEOUT                               14
#define APP_TIMER_ID_HEARTBEAT                                   15
#define APP_TIMER_ID_FORMAT_ANNOUNCE                             16
#define APP_TIMER_ID_PARK_TIMEOUT                                17
// The automatic timers do not form one block: they are 18 to 23, 28 to 36, and 43. A loop that
// kills 18 to 36 would also stop 25, the time adjustment, and would leave 43 running.
#define APP_TIMER_ID_AUTO_START_STOP                             18
#define APP_TIMER_ID_AUTO_RESTART                                19
#define APP_TIMER_ID_AUTO_CHANNEL_CHANGE                         20
#define APP_TIMER_ID_AUTO_RESET                                  21
#define APP_TIMER_ID_AUTO_EVENT                                  22
#define APP_TIMER_ID_AUTO_PARK_CHANGE                            23
#define APP_TIMER_ID_UNUSED_24                                   24   // killed, never started
#define APP_TIMER_ID_TIME_ADJUST                                 25
// The automatic timers for the warnings are ordered differently from the end timers. The lane
// warning has 5 and 28, a distance of 23, but the forward warning has 4 and 31, a distance of 27,
// so neither id can be computed from the other.
#define APP_TIMER_ID_AUTO_LDWS                                   28
#define APP_TIMER_ID_AUTO_STOP_GO                                29
#define APP_TIMER_ID_AUTO_RCWS                                   30
#define APP_TIMER_ID_AUTO_FCWS                                   31
#define APP_TIMER_ID_AUTO_SIGNAL                                 32
#define APP_TIMER_ID_AUTO_PCWS                                   33
#define APP_TIMER_ID_AUTO_PCWS_REAR                              34
#define APP_TIMER_ID_AUTO_RANDOM_EVENT                           35
#define APP_TIMER_ID_AUTO_TOUCH                                  36
#define APP_TIMER_ID_INFO_UPDATE                                 37
#define APP_TIMER_ID_CO2_START_TIMEOUT                           38
#define APP_TIMER_ID_CO2_CYCLE_TIMEOUT                           39
#define APP_TIMER_ID_WIFI_TRANSFER_RETRY                         40
#define APP_TIMER_ID_HTTP_NOTIFY                                 41
#define APP_TIMER_ID_MEMORY_LOG                                  42
#define APP_TIMER_ID_AUTO_LCD_OFF                                43
