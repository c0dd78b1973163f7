// The user-interface texts in English, by text id: ASCII, at most 63
// characters. GetString widens them to UCS-2.
#include "gui_resource.h"

// A text's position is its id; the numbers at the line ends are only labels the compiler ignores.
// Inserting or removing a line shifts every later id, and UiTextTableKorean must keep the same
// order, since one id serves both languages. Equal wordings stay separate entries: "Low
// sensitivity" is 108, 112, 116 and 196. The leading blank of 277 and 279 belongs to the text,
// leaving room for a count in front. A short text is filled up with zeros: "Front" takes 5 bytes
// and leaves 59. A literal that does not fit with its terminator fails to compile.
const char UiTextTableEnglish[GUI_TEXT_COUNT][GUI_TEXT_CELL] = {
    "Front",                                          // 0
    "Rear",                                           // 1
    "Manual",                                         // 2
    "Photo",                                          // 3
    "Channel",                                        // 4
    "Menu",                                           // 5
    "Audio Off",                                      // 6
    "Audio On",                                       // 7
    "Play",                                           // 8
    "Settings",                                       // 9
    "SD format",                                      // 10
    "Screen off",                                     // 11
    "Live",                                           // 12
    "OBD Info",                                       // 13
    "ADAS",                                           // 14
    "Recording",                                      // 15
    "ADAS",                                           // 16
    "Screen",                                         // 17
    "Memory",                                         // 18
    "Audio",                                          // 19
    "Time",                                           // 20
    "Infomation",                                     // 21
    "Event",                                          // 22
    "Notice",                                         // 23
    "Format",                                         // 24
    "Delete",                                         // 25
    "Yes",                                            // 26
    "No",                                             // 27
    "Exit",                                           // 28
    "Save",                                           // 29
    "Cancel",                                         // 30
    "OK",                                             // 31
    "Upgrade",                                        // 32
    "Event notice",                                   // 33
    "Error",                                          // 34
    "System Infomation",                              // 35
    "System Initialization",                          // 36
    "Initialization",                                 // 37
    "Rec. definition",                                // 38
    "Cutoff volt",                                    // 39
    "Cutoff time",                                    // 40
    "Auto-park",                                      // 41
    "Sense on Drive",                                 // 42
    "Sense on Park",                                  // 43
    "Motion sense",                                   // 44
    "Brightness",                                     // 45
    "Off interval",                                   // 46
    "Calibration",                                    // 47
    "Security LED",                                   // 48
    "Format alarm",                                   // 49
    "Audio recording",                                // 50
    "Audio guide",                                    // 51
    "Speaker Volume",                                 // 52
    "Time sync",                                      // 53
    "Time zone",                                      // 54
    "Time setting",                                   // 55
    "Date",                                           // 56
    "Audio off",                                      // 57
    "Audio on",                                       // 58
    "R-cam location",                                 // 59
    "Language",                                       // 60
    "Parking type",                                   // 61
    "SD maintenance",                                 // 62
    "Drive guide",                                    // 63
    "Penalty camera",                                 // 64
    "Truck-only",                                     // 65
    "Info. gathering",                                // 66
    "R-cam motion",                                   // 67
    "F-cam motion",                                   // 68
    "Winter mode",                                    // 69
    "Screen saver",                                   // 70
    "Folder initialize",                              // 71
    "SD allocation",                                  // 72
    "Event notice",                                   // 73
    "Screen Mirror",                                  // 74
    "LED on driving",                                 // 75
    "LED on parking",                                 // 76
    "R-cam on parking",                               // 77
    "Mic Volume",                                     // 78
    "Choose SD card",                                 // 79
    "Audio off",                                      // 80
    "Audio on",                                       // 81
    "LDWS",                                           // 82
    "FCWS",                                           // 83
    "Stop&Go",                                        // 84
    "Calibration",                                    // 85
    "R-cam array",                                    // 86
    "LDWS sense",                                     // 87
    "Night vision",                                   // 88
    "Low definition",                                 // 89
    "Normal definition",                              // 90
    "High definition",                                // 91
    "11.7/23.7 volt",                                 // 92
    "11.9/23.9 volt",                                 // 93
    "12.1/24.1 volt",                                 // 94
    "12.3/24.3 volt",                                 // 95
    "11.7/23.7 volt",                                 // 96
    "11.9/23.9 volt",                                 // 97
    "12.1/24.1 volt",                                 // 98
    "12.3/24.3 volt",                                 // 99
    "6 hour",                                         // 100
    "12 hour",                                        // 101
    "24 hour",                                        // 102
    "48 hour",                                        // 103
    "Always on",                                      // 104
    "Parking recording off",                          // 105
    "Parking recording on",                           // 106
    "Event off",                                      // 107
    "Low sensitivity",                                // 108
    "Normal sensitivity",                             // 109
    "High sensitivity",                               // 110
    "Event off",                                      // 111
    "Low sensitivity",                                // 112
    "Normal sensitivity",                             // 113
    "High sensitivity",                               // 114
    "Motion off",                                     // 115
    "Low sensitivity",                                // 116
    "Normal sensitivity",                             // 117
    "High sensitivity",                               // 118
    "ADAS off",                                       // 119
    "LDWS on",                                        // 120
    "LDWS off",                                       // 121
    "FCWS on",                                        // 122
    "FCWS off",                                       // 123
    "Stop&Go on",                                     // 124
    "Stop&Go off",                                    // 125
    "Use all",                                        // 126
    "Low brightness",                                 // 127
    "Normal brightness",                              // 128
    "High brightness",                                // 129
    "Always screen on",                               // 130
    "Off after 10 sec",                               // 131
    "Off after 30 sec",                               // 132
    "Off after 1 min",                                // 133
    "Always off",                                     // 134
    "Always on",                                      // 135
    "Flickering",                                     // 136
    "Cross flickering",                               // 137
    "Format alarm off",                               // 138
    "Format alarm on",                                // 139
    "Audio recording off",                            // 140
    "Audio recording on",                             // 141
    "Audio guide off",                                // 142
    "Audio guide on",                                 // 143
    "Low",                                            // 144
    "Normal",                                         // 145
    "High",                                           // 146
    "Synchronization off",                            // 147
    "Synchronization on",                             // 148
    "Top-left corner",                                // 149
    "Top-right corner",                               // 150
    "Bottom-left corner",                             // 151
    "Bottom-right corner",                            // 152
    "Korean",                                         // 153
    "English",                                        // 154
    "Japanese",                                       // 155
    "Chinese",                                        // 156
    "Motion detection",                               // 157
    "Timelapse",                                      // 158
    "Fixed",                                          // 159
    "Share",                                          // 160
    "Driving guide off",                              // 161
    "Driving guide on",                               // 162
    "Penalty camera off",                             // 163
    "Penalty camera on",                              // 164
    "Truck-only camera off",                          // 165
    "Truck-only camera on",                           // 166
    "Info. gethering off",                            // 167
    "Info. gethering on",                             // 168
    "Don't use",                                      // 169
    "Display clock",                                  // 170
    "Display image",                                  // 171
    "Driving priority",                               // 172
    "Parking priority",                               // 173
    "Event priority",                                 // 174
    "Winter mode off",                                // 175
    "Winter mode on",                                 // 176
    "Driving Folder",                                 // 177
    "Event Folder",                                   // 178
    "Manual Folder",                                  // 179
    "Parking Folder",                                 // 180
    "Photo Folder",                                   // 181
    "Eevent notice off",                              // 182
    "Eevent notice on",                               // 183
    "Don't use",                                      // 184
    "Upside down",                                    // 185
    "Mirror",                                         // 186
    "R-cam recording off",                            // 187
    "R-cam recording on",                             // 188
    "Low",                                            // 189
    "Normal",                                         // 190
    "High",                                           // 191
    "Proceed",                                        // 192
    "Horizontal",                                     // 193
    "Vertical",                                       // 194
    "Left,Right",                                     // 195
    "Low sensitivity",                                // 196
    "Normal sensitivity",                             // 197
    "High sensitivity",                               // 198
    "Night vision off",                               // 199
    "Night vision on",                                // 200
    "All",                                            // 201
    "Drive",                                          // 202
    "Event",                                          // 203
    "Park",                                           // 204
    "Manual",                                         // 205
    "Photo",                                          // 206
    "Start time",                                     // 207
    "End time",                                       // 208
    "Event",                                          // 209
    "Motion",                                         // 210
    "Current speed",                                  // 211
    "Max. Speed",                                     // 212
    "Travel distance",                                // 213
    "Current PPM",                                    // 214
    "Max. PPM",                                       // 215
    "Min. PPM",                                       // 216
    "Tamper detection",                               // 217
    "Delete detection",                               // 218
    "OK",                                             // 219
    "Error",                                          // 220
    "Deleted",                                        // 221
    "NO SD card.",                                    // 222
    "Insert SD card.",                                // 223
    "SD card error.",                                 // 224
    "SD card not compatible.",                        // 225
    "Recording ends.",                                // 226
    "Recording begins.",                              // 227
    "SD card is formatting.",                         // 228
    "System setting is initializing.",                // 229
    "The system shut down.",                          // 230
    "System is rebooting.",                           // 231
    "System is in preparation.",                      // 232
    "Risk of battery discharge.",                     // 233
    "High-temperature cutoff function is activated",  // 234
    "and device shut down.",                          // 235
    "Firmware is upgrading.",                         // 236
    "Event is recorded",                              // 237
    "during park recording.",                         // 238
    "Check event recording files.",                   // 239
    "Delete file?",                                   // 240
    "File is deleted.",                               // 241
    "Delete files in Driving recording folder?",      // 242
    "Delete files in Event recording folder?",        // 243
    "Delete files in Manual recording folder?",       // 244
    "Delete files in Parking recording folder?",      // 245
    "Delete files in Photo folder?",                  // 246
    "Reboot the system after deleting files.",        // 247
    "If memory allocation is changed,",               // 248
    "some files are deleted.",                        // 249
    "Want to change?",                                // 250
    "Memory allocation is changed",                   // 251
    "and the system is rebooting.",                   // 252
    "If memory allocation is changed,",               // 253
    "SD card is formatted.",                          // 254
    "Want to change?",                                // 255
    "Memory allocation is changed,",                  // 256
    "SD card is formatted.",                          // 257
    "If recording definition is changed,",            // 258
    "SD card is formatted.",                          // 259
    "Want to change?",                                // 260
    "Recording definition is changed",                // 261
    "and SD card is formatted.",                      // 262
    "Front camera error.",                            // 263
    "Rear camera error.",                             // 264
    "Check rear camera connection.",                  // 265
    "Wait a moment.",                                 // 266
    "Want to proceed?",                               // 267
    "Two memory cards are inserted reversely.",       // 268
    "Change its location each other.",                // 269
    "Check SD card.",                                 // 270
    "Choose SD card.",                                // 271
    "Insert SD card again",                           // 272
    "after removing SD card.",                        // 273
    "Format SD card.",                                // 274
    "Do not manipulate the device",                   // 275
    "while driving",                                  // 276
    " Tamper files are detected.",                    // 277
    "No tamper file detected.",                       // 278
    " deleted files are detected.",                   // 279
    "No deleted file detected.",                      // 280
    "Tamper detection in progress.",                  // 281
    "Deleted file detection in progress.",            // 282
    "Touch '+' sign.",                                // 283
    "Caution! Keep a safe distance",                  // 284
    "Caution! left lane departure",                   // 285
    "Caution! right lane departure",                  // 286
    "Caution!, ahead",                                // 287
    "Indoor ventilation is required.",                // 288
    "Caution!, drowsy",                               // 289
};

// 18,560 bytes in all. The numbers are written out instead of using the constants, so changing
// GUI_TEXT_COUNT or GUI_TEXT_CELL stops the build here and at the matching check of the Korean
// table until both are revisited. The size comes from the declared dimensions, not from the
// entries: with too few lines the check still passes and the last ids become empty texts, while
// too many are a compile error. A new text therefore needs a higher count, a line at the end of
// both tables and new numbers in both checks.
static_assert(sizeof UiTextTableEnglish == 290 * 64, "290 cells of 64 bytes");
