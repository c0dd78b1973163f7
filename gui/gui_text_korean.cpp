// The user-interface texts in Korean, by text id: UCS-2, at most 63 code
// units and the terminator in each 128-byte cell (Ucs2Cell refuses a longer
// text at compile time).
#include "gui_resource.h"

const Ucs2Cell UiTextTableKorean[GUI_TEXT_COUNT] = {
    Ucs2Cell::Of(u"전방"),                                         // 0 Front
    Ucs2Cell::Of(u"후방"),                                         // 1 Rear
    Ucs2Cell::Of(u"수동녹화"),                                     // 2 Manual
    Ucs2Cell::Of(u"사진"),                                         // 3 Photo
    Ucs2Cell::Of(u"채널"),                                         // 4 Channel
    Ucs2Cell::Of(u"메뉴"),                                         // 5 Menu
    Ucs2Cell::Of(u"녹음 끔"),                                      // 6 Audio Off
    Ucs2Cell::Of(u"녹음 켬"),                                      // 7 Audio On
    Ucs2Cell::Of(u"재생"),                                         // 8 Play
    Ucs2Cell::Of(u"설정"),                                         // 9 Settings
    Ucs2Cell::Of(u"SD 포맷"),                                      // 10 SD format
    Ucs2Cell::Of(u"화면 끄기"),                                    // 11 Screen off
    Ucs2Cell::Of(u"라이브"),                                       // 12 Live
    Ucs2Cell::Of(u"OBD 정보"),                                     // 13 OBD Info
    Ucs2Cell::Of(u"ADAS"),                                         // 14 ADAS
    Ucs2Cell::Of(u"녹화"),                                         // 15 Recording
    Ucs2Cell::Of(u"ADAS"),                                         // 16 ADAS
    Ucs2Cell::Of(u"화면"),                                         // 17 Screen
    Ucs2Cell::Of(u"메모리"),                                       // 18 Memory
    Ucs2Cell::Of(u"음성"),                                         // 19 Audio
    Ucs2Cell::Of(u"시간"),                                         // 20 Time
    Ucs2Cell::Of(u"정보보기"),                                     // 21 Infomation
    Ucs2Cell::Of(u"이벤트"),                                       // 22 Event
    Ucs2Cell::Of(u"알림"),                                         // 23 Notice
    Ucs2Cell::Of(u"포맷"),                                         // 24 Format
    Ucs2Cell::Of(u"삭제"),                                         // 25 Delete
    Ucs2Cell::Of(u"예"),                                           // 26 Yes
    Ucs2Cell::Of(u"아니요"),                                       // 27 No
    Ucs2Cell::Of(u"나가기"),                                       // 28 Exit
    Ucs2Cell::Of(u"저장"),                                         // 29 Save
    Ucs2Cell::Of(u"취소"),                                         // 30 Cancel
    Ucs2Cell::Of(u"확인"),                                         // 31 OK
    Ucs2Cell::Of(u"업그레이드"),                                   // 32 Upgrade
    Ucs2Cell::Of(u"이벤트 알림"),                                  // 33 Event notice
    Ucs2Cell::Of(u"오류"),                                         // 34 Error
    Ucs2Cell::Of(u"시스템 정보"),                                  // 35 System Infomation
    Ucs2Cell::Of(u"시스템 초기화"),                                // 36 System Initialization
    Ucs2Cell::Of(u"초기화"),                                       // 37 Initialization
    Ucs2Cell::Of(u"녹화 화질"),                                    // 38 Rec. definition
    Ucs2Cell::Of(u"차단 전압"),                                    // 39 Cutoff volt
    Ucs2Cell::Of(u"차단 시간"),                                    // 40 Cutoff time
    Ucs2Cell::Of(u"자동 주차"),                                    // 41 Auto-park
    Ucs2Cell::Of(u"주행 중 감도"),                                 // 42 Sense on Drive
    Ucs2Cell::Of(u"주차 중 감도"),                                 // 43 Sense on Park
    Ucs2Cell::Of(u"모션 감도"),                                    // 44 Motion sense
    Ucs2Cell::Of(u"밝기"),                                         // 45 Brightness
    Ucs2Cell::Of(u"꺼짐 간격"),                                    // 46 Off interval
    Ucs2Cell::Of(u"보정"),                                         // 47 Calibration
    Ucs2Cell::Of(u"보안 LED"),                                     // 48 Security LED
    Ucs2Cell::Of(u"포맷 알림"),                                    // 49 Format alarm
    Ucs2Cell::Of(u"음성 녹음"),                                    // 50 Audio recording
    Ucs2Cell::Of(u"음성 안내"),                                    // 51 Audio guide
    Ucs2Cell::Of(u"스피커 볼륨"),                                  // 52 Speaker Volume
    Ucs2Cell::Of(u"시간 동기화"),                                  // 53 Time sync
    Ucs2Cell::Of(u"시간대"),                                       // 54 Time zone
    Ucs2Cell::Of(u"시간 설정"),                                    // 55 Time setting
    Ucs2Cell::Of(u"날짜"),                                         // 56 Date
    Ucs2Cell::Of(u"녹음 끔"),                                      // 57 Audio off
    Ucs2Cell::Of(u"녹음 켬"),                                      // 58 Audio on
    Ucs2Cell::Of(u"후방카메라 위치"),                              // 59 R-cam location
    Ucs2Cell::Of(u"언어"),                                         // 60 Language
    Ucs2Cell::Of(u"주차 방식"),                                    // 61 Parking type
    Ucs2Cell::Of(u"SD 관리"),                                      // 62 SD maintenance
    Ucs2Cell::Of(u"주행 안내"),                                    // 63 Drive guide
    Ucs2Cell::Of(u"단속 카메라"),                                  // 64 Penalty camera
    Ucs2Cell::Of(u"화물차 전용"),                                  // 65 Truck-only
    Ucs2Cell::Of(u"정보 수집"),                                    // 66 Info. gathering
    Ucs2Cell::Of(u"후방카메라 모션"),                              // 67 R-cam motion
    Ucs2Cell::Of(u"전방카메라 모션"),                              // 68 F-cam motion
    Ucs2Cell::Of(u"겨울철 모드"),                                  // 69 Winter mode
    Ucs2Cell::Of(u"화면 보호기"),                                  // 70 Screen saver
    Ucs2Cell::Of(u"폴더 초기화"),                                  // 71 Folder initialize
    Ucs2Cell::Of(u"SD 용량 배분"),                                 // 72 SD allocation
    Ucs2Cell::Of(u"이벤트 알림"),                                  // 73 Event notice
    Ucs2Cell::Of(u"화면 반전"),                                    // 74 Screen Mirror
    Ucs2Cell::Of(u"주행 중 LED"),                                  // 75 LED on driving
    Ucs2Cell::Of(u"주차 중 LED"),                                  // 76 LED on parking
    Ucs2Cell::Of(u"주차 중 후방카메라"),                           // 77 R-cam on parking
    Ucs2Cell::Of(u"마이크 볼륨"),                                  // 78 Mic Volume
    Ucs2Cell::Of(u"SD 카드 선택"),                                 // 79 Choose SD card
    Ucs2Cell::Of(u"녹음 끔"),                                      // 80 Audio off
    Ucs2Cell::Of(u"녹음 켬"),                                      // 81 Audio on
    Ucs2Cell::Of(u"차선이탈경보"),                                 // 82 LDWS
    Ucs2Cell::Of(u"전방추돌경보"),                                 // 83 FCWS
    Ucs2Cell::Of(u"앞차출발알림"),                                 // 84 Stop&Go
    Ucs2Cell::Of(u"보정"),                                         // 85 Calibration
    Ucs2Cell::Of(u"후방카메라 배열"),                              // 86 R-cam array
    Ucs2Cell::Of(u"차선이탈 감도"),                                // 87 LDWS sense
    Ucs2Cell::Of(u"야간 보정"),                                    // 88 Night vision
    Ucs2Cell::Of(u"저화질"),                                       // 89 Low definition
    Ucs2Cell::Of(u"표준 화질"),                                    // 90 Normal definition
    Ucs2Cell::Of(u"고화질"),                                       // 91 High definition
    Ucs2Cell::Of(u"11.7/23.7볼트"),                                // 92 11.7/23.7 volt
    Ucs2Cell::Of(u"11.9/23.9볼트"),                                // 93 11.9/23.9 volt
    Ucs2Cell::Of(u"12.1/24.1볼트"),                                // 94 12.1/24.1 volt
    Ucs2Cell::Of(u"12.3/24.3볼트"),                                // 95 12.3/24.3 volt
    Ucs2Cell::Of(u"11.7/23.7볼트"),                                // 96 11.7/23.7 volt
    Ucs2Cell::Of(u"11.9/23.9볼트"),                                // 97 11.9/23.9 volt
    Ucs2Cell::Of(u"12.1/24.1볼트"),                                // 98 12.1/24.1 volt
    Ucs2Cell::Of(u"12.3/24.3볼트"),                                // 99 12.3/24.3 volt
    Ucs2Cell::Of(u"6시간"),                                        // 100 6 hour
    Ucs2Cell::Of(u"12시간"),                                       // 101 12 hour
    Ucs2Cell::Of(u"24시간"),                                       // 102 24 hour
    Ucs2Cell::Of(u"48시간"),                                       // 103 48 hour
    Ucs2Cell::Of(u"항상 켜짐"),                                    // 104 Always on
    Ucs2Cell::Of(u"주차 녹화 끔"),                                 // 105 Parking recording off
    Ucs2Cell::Of(u"주차 녹화 켬"),                                 // 106 Parking recording on
    Ucs2Cell::Of(u"이벤트 끔"),                                    // 107 Event off
    Ucs2Cell::Of(u"감도 낮음"),                                    // 108 Low sensitivity
    Ucs2Cell::Of(u"감도 보통"),                                    // 109 Normal sensitivity
    Ucs2Cell::Of(u"감도 높음"),                                    // 110 High sensitivity
    Ucs2Cell::Of(u"이벤트 끔"),                                    // 111 Event off
    Ucs2Cell::Of(u"감도 낮음"),                                    // 112 Low sensitivity
    Ucs2Cell::Of(u"감도 보통"),                                    // 113 Normal sensitivity
    Ucs2Cell::Of(u"감도 높음"),                                    // 114 High sensitivity
    Ucs2Cell::Of(u"모션 끔"),                                      // 115 Motion off
    Ucs2Cell::Of(u"감도 낮음"),                                    // 116 Low sensitivity
    Ucs2Cell::Of(u"감도 보통"),                                    // 117 Normal sensitivity
    Ucs2Cell::Of(u"감도 높음"),                                    // 118 High sensitivity
    Ucs2Cell::Of(u"ADAS 끔"),                                      // 119 ADAS off
    Ucs2Cell::Of(u"차선이탈경보 켬"),                              // 120 LDWS on
    Ucs2Cell::Of(u"차선이탈경보 끔"),                              // 121 LDWS off
    Ucs2Cell::Of(u"전방추돌경보 켬"),                              // 122 FCWS on
    Ucs2Cell::Of(u"전방추돌경보 끔"),                              // 123 FCWS off
    Ucs2Cell::Of(u"앞차출발알림 켬"),                              // 124 Stop&Go on
    Ucs2Cell::Of(u"앞차출발알림 끔"),                              // 125 Stop&Go off
    Ucs2Cell::Of(u"모두 사용"),                                    // 126 Use all
    Ucs2Cell::Of(u"밝기 낮음"),                                    // 127 Low brightness
    Ucs2Cell::Of(u"밝기 보통"),                                    // 128 Normal brightness
    Ucs2Cell::Of(u"밝기 높음"),                                    // 129 High brightness
    Ucs2Cell::Of(u"화면 항상 켜짐"),                               // 130 Always screen on
    Ucs2Cell::Of(u"10초 후 꺼짐"),                                 // 131 Off after 10 sec
    Ucs2Cell::Of(u"30초 후 꺼짐"),                                 // 132 Off after 30 sec
    Ucs2Cell::Of(u"1분 후 꺼짐"),                                  // 133 Off after 1 min
    Ucs2Cell::Of(u"항상 꺼짐"),                                    // 134 Always off
    Ucs2Cell::Of(u"항상 켜짐"),                                    // 135 Always on
    Ucs2Cell::Of(u"깜빡임"),                                       // 136 Flickering
    Ucs2Cell::Of(u"교차 깜빡임"),                                  // 137 Cross flickering
    Ucs2Cell::Of(u"포맷 알림 끔"),                                 // 138 Format alarm off
    Ucs2Cell::Of(u"포맷 알림 켬"),                                 // 139 Format alarm on
    Ucs2Cell::Of(u"음성 녹음 끔"),                                 // 140 Audio recording off
    Ucs2Cell::Of(u"음성 녹음 켬"),                                 // 141 Audio recording on
    Ucs2Cell::Of(u"음성 안내 끔"),                                 // 142 Audio guide off
    Ucs2Cell::Of(u"음성 안내 켬"),                                 // 143 Audio guide on
    Ucs2Cell::Of(u"낮음"),                                         // 144 Low
    Ucs2Cell::Of(u"보통"),                                         // 145 Normal
    Ucs2Cell::Of(u"높음"),                                         // 146 High
    Ucs2Cell::Of(u"동기화 끔"),                                    // 147 Synchronization off
    Ucs2Cell::Of(u"동기화 켬"),                                    // 148 Synchronization on
    Ucs2Cell::Of(u"왼쪽 위"),                                      // 149 Top-left corner
    Ucs2Cell::Of(u"오른쪽 위"),                                    // 150 Top-right corner
    Ucs2Cell::Of(u"왼쪽 아래"),                                    // 151 Bottom-left corner
    Ucs2Cell::Of(u"오른쪽 아래"),                                  // 152 Bottom-right corner
    Ucs2Cell::Of(u"한글사용"),                                     // 153 Korean
    Ucs2Cell::Of(u"영어사용"),                                     // 154 English
    Ucs2Cell::Of(u"일본어"),                                       // 155 Japanese
    Ucs2Cell::Of(u"중국어"),                                       // 156 Chinese
    Ucs2Cell::Of(u"모션 감지"),                                    // 157 Motion detection
    Ucs2Cell::Of(u"타임랩스"),                                     // 158 Timelapse
    Ucs2Cell::Of(u"고정"),                                         // 159 Fixed
    Ucs2Cell::Of(u"공유"),                                         // 160 Share
    Ucs2Cell::Of(u"주행 안내 끔"),                                 // 161 Driving guide off
    Ucs2Cell::Of(u"주행 안내 켬"),                                 // 162 Driving guide on
    Ucs2Cell::Of(u"단속 카메라 끔"),                               // 163 Penalty camera off
    Ucs2Cell::Of(u"단속 카메라 켬"),                               // 164 Penalty camera on
    Ucs2Cell::Of(u"화물차 전용 카메라 끔"),                        // 165 Truck-only camera off
    Ucs2Cell::Of(u"화물차 전용 카메라 켬"),                        // 166 Truck-only camera on
    Ucs2Cell::Of(u"정보 수집 끔"),                                 // 167 Info. gethering off
    Ucs2Cell::Of(u"정보 수집 켬"),                                 // 168 Info. gethering on
    Ucs2Cell::Of(u"사용 안 함"),                                   // 169 Don't use
    Ucs2Cell::Of(u"시계 표시"),                                    // 170 Display clock
    Ucs2Cell::Of(u"이미지 표시"),                                  // 171 Display image
    Ucs2Cell::Of(u"주행 우선"),                                    // 172 Driving priority
    Ucs2Cell::Of(u"주차 우선"),                                    // 173 Parking priority
    Ucs2Cell::Of(u"이벤트 우선"),                                  // 174 Event priority
    Ucs2Cell::Of(u"겨울철 모드 끔"),                               // 175 Winter mode off
    Ucs2Cell::Of(u"겨울철 모드 켬"),                               // 176 Winter mode on
    Ucs2Cell::Of(u"주행 폴더"),                                    // 177 Driving Folder
    Ucs2Cell::Of(u"이벤트 폴더"),                                  // 178 Event Folder
    Ucs2Cell::Of(u"수동녹화 폴더"),                                // 179 Manual Folder
    Ucs2Cell::Of(u"주차 폴더"),                                    // 180 Parking Folder
    Ucs2Cell::Of(u"사진 폴더"),                                    // 181 Photo Folder
    Ucs2Cell::Of(u"이벤트 알림 끔"),                               // 182 Eevent notice off
    Ucs2Cell::Of(u"이벤트 알림 켬"),                               // 183 Eevent notice on
    Ucs2Cell::Of(u"사용 안 함"),                                   // 184 Don't use
    Ucs2Cell::Of(u"상하 반전"),                                    // 185 Upside down
    Ucs2Cell::Of(u"좌우 반전"),                                    // 186 Mirror
    Ucs2Cell::Of(u"후방카메라 녹화 끔"),                           // 187 R-cam recording off
    Ucs2Cell::Of(u"후방카메라 녹화 켬"),                           // 188 R-cam recording on
    Ucs2Cell::Of(u"낮음"),                                         // 189 Low
    Ucs2Cell::Of(u"보통"),                                         // 190 Normal
    Ucs2Cell::Of(u"높음"),                                         // 191 High
    Ucs2Cell::Of(u"진행"),                                         // 192 Proceed
    Ucs2Cell::Of(u"가로"),                                         // 193 Horizontal
    Ucs2Cell::Of(u"세로"),                                         // 194 Vertical
    Ucs2Cell::Of(u"좌우"),                                         // 195 Left,Right
    Ucs2Cell::Of(u"감도 낮음"),                                    // 196 Low sensitivity
    Ucs2Cell::Of(u"감도 보통"),                                    // 197 Normal sensitivity
    Ucs2Cell::Of(u"감도 높음"),                                    // 198 High sensitivity
    Ucs2Cell::Of(u"야간 보정 끔"),                                 // 199 Night vision off
    Ucs2Cell::Of(u"야간 보정 켬"),                                 // 200 Night vision on
    Ucs2Cell::Of(u"전체"),                                         // 201 All
    Ucs2Cell::Of(u"주행"),                                         // 202 Drive
    Ucs2Cell::Of(u"이벤트"),                                       // 203 Event
    Ucs2Cell::Of(u"주차"),                                         // 204 Park
    Ucs2Cell::Of(u"수동"),                                         // 205 Manual
    Ucs2Cell::Of(u"사진"),                                         // 206 Photo
    Ucs2Cell::Of(u"시작 시간"),                                    // 207 Start time
    Ucs2Cell::Of(u"종료 시간"),                                    // 208 End time
    Ucs2Cell::Of(u"이벤트"),                                       // 209 Event
    Ucs2Cell::Of(u"모션"),                                         // 210 Motion
    Ucs2Cell::Of(u"현재 속도"),                                    // 211 Current speed
    Ucs2Cell::Of(u"최고 속도"),                                    // 212 Max. Speed
    Ucs2Cell::Of(u"주행 거리"),                                    // 213 Travel distance
    Ucs2Cell::Of(u"현재 PPM"),                                     // 214 Current PPM
    Ucs2Cell::Of(u"최대 PPM"),                                     // 215 Max. PPM
    Ucs2Cell::Of(u"최소 PPM"),                                     // 216 Min. PPM
    Ucs2Cell::Of(u"위·변조 탐지"),                                 // 217 Tamper detection
    Ucs2Cell::Of(u"삭제 탐지"),                                    // 218 Delete detection
    Ucs2Cell::Of(u"정상"),                                         // 219 OK
    Ucs2Cell::Of(u"오류"),                                         // 220 Error
    Ucs2Cell::Of(u"삭제됨"),                                       // 221 Deleted
    Ucs2Cell::Of(u"SD 카드가 없습니다."),                          // 222 NO SD card.
    Ucs2Cell::Of(u"SD 카드를 넣어 주세요."),                       // 223 Insert SD card.
    Ucs2Cell::Of(u"SD 카드 오류입니다."),                          // 224 SD card error.
    Ucs2Cell::Of(u"호환되지 않는 SD 카드입니다."),                 // 225 SD card not compatible.
    Ucs2Cell::Of(u"녹화를 종료합니다."),                           // 226 Recording ends.
    Ucs2Cell::Of(u"녹화를 시작합니다."),                           // 227 Recording begins.
    Ucs2Cell::Of(u"SD 카드를 포맷하고 있습니다."),                 // 228 SD card is formatting.
    Ucs2Cell::Of(u"시스템 설정을 초기화하고 있습니다."),           // 229 System setting is initializing.
    Ucs2Cell::Of(u"시스템을 종료합니다."),                         // 230 The system shut down.
    Ucs2Cell::Of(u"시스템을 다시 시작합니다."),                    // 231 System is rebooting.
    Ucs2Cell::Of(u"시스템을 준비하고 있습니다."),                  // 232 System is in preparation.
    Ucs2Cell::Of(u"배터리 방전 위험이 있습니다."),                 // 233 Risk of battery discharge.
    Ucs2Cell::Of(u"고온 차단 기능이 작동하여"),                    // 234 High-temperature cutoff function is activated
    Ucs2Cell::Of(u"장치를 종료합니다."),                           // 235 and device shut down.
    Ucs2Cell::Of(u"펌웨어를 업그레이드하고 있습니다."),            // 236 Firmware is upgrading.
    Ucs2Cell::Of(u"이벤트가 녹화되었습니다."),                     // 237 Event is recorded
    Ucs2Cell::Of(u"주차 녹화 중에"),                               // 238 during park recording.
    Ucs2Cell::Of(u"이벤트 녹화 파일을 확인하세요."),               // 239 Check event recording files.
    Ucs2Cell::Of(u"파일을 삭제하시겠습니까?"),                     // 240 Delete file?
    Ucs2Cell::Of(u"파일이 삭제되었습니다."),                       // 241 File is deleted.
    Ucs2Cell::Of(u"주행 녹화 폴더의 파일을 삭제하시겠습니까?"),    // 242 Delete files in Driving recording folder?
    Ucs2Cell::Of(u"이벤트 녹화 폴더의 파일을 삭제하시겠습니까?"),  // 243 Delete files in Event recording folder?
    Ucs2Cell::Of(u"수동 녹화 폴더의 파일을 삭제하시겠습니까?"),    // 244 Delete files in Manual recording folder?
    Ucs2Cell::Of(u"주차 녹화 폴더의 파일을 삭제하시겠습니까?"),    // 245 Delete files in Parking recording folder?
    Ucs2Cell::Of(u"사진 폴더의 파일을 삭제하시겠습니까?"),         // 246 Delete files in Photo folder?
    Ucs2Cell::Of(u"파일 삭제 후 시스템을 다시 시작합니다."),       // 247 Reboot the system after deleting files.
    Ucs2Cell::Of(u"메모리 배분을 변경하면"),                       // 248 If memory allocation is changed,
    Ucs2Cell::Of(u"일부 파일이 삭제됩니다."),                      // 249 some files are deleted.
    Ucs2Cell::Of(u"변경하시겠습니까?"),                            // 250 Want to change?
    Ucs2Cell::Of(u"메모리 배분이 변경되어"),                       // 251 Memory allocation is changed
    Ucs2Cell::Of(u"시스템을 다시 시작합니다."),                    // 252 and the system is rebooting.
    Ucs2Cell::Of(u"메모리 배분을 변경하면"),                       // 253 If memory allocation is changed,
    Ucs2Cell::Of(u"SD 카드가 포맷됩니다."),                        // 254 SD card is formatted.
    Ucs2Cell::Of(u"변경하시겠습니까?"),                            // 255 Want to change?
    Ucs2Cell::Of(u"메모리 배분이 변경되어"),                       // 256 Memory allocation is changed,
    Ucs2Cell::Of(u"SD 카드가 포맷됩니다."),                        // 257 SD card is formatted.
    Ucs2Cell::Of(u"녹화 화질을 변경하면"),                         // 258 If recording definition is changed,
    Ucs2Cell::Of(u"SD 카드가 포맷됩니다."),                        // 259 SD card is formatted.
    Ucs2Cell::Of(u"변경하시겠습니까?"),                            // 260 Want to change?
    Ucs2Cell::Of(u"녹화 화질이 변경되어"),                         // 261 Recording definition is changed
    Ucs2Cell::Of(u"SD 카드가 포맷됩니다."),                        // 262 and SD card is formatted.
    Ucs2Cell::Of(u"전방카메라 오류입니다."),                       // 263 Front camera error.
    Ucs2Cell::Of(u"후방카메라 오류입니다."),                       // 264 Rear camera error.
    Ucs2Cell::Of(u"후방카메라 연결을 확인하세요."),                // 265 Check rear camera connection.
    Ucs2Cell::Of(u"잠시 기다려 주세요."),                          // 266 Wait a moment.
    Ucs2Cell::Of(u"진행하시겠습니까?"),                            // 267 Want to proceed?
    Ucs2Cell::Of(u"두 메모리 카드가 반대로 꽂혀 있습니다."),       // 268 Two memory cards are inserted reversely.
    Ucs2Cell::Of(u"두 카드의 위치를 서로 바꿔 주세요."),           // 269 Change its location each other.
    Ucs2Cell::Of(u"SD 카드를 확인하세요."),                        // 270 Check SD card.
    Ucs2Cell::Of(u"SD 카드를 선택하세요."),                        // 271 Choose SD card.
    Ucs2Cell::Of(u"SD 카드를 다시 넣어 주세요."),                  // 272 Insert SD card again
    Ucs2Cell::Of(u"SD 카드를 뺀 후"),                              // 273 after removing SD card.
    Ucs2Cell::Of(u"SD 카드를 포맷하세요."),                        // 274 Format SD card.
    Ucs2Cell::Of(u"장치를 조작하지 마세요"),                       // 275 Do not manipulate the device
    Ucs2Cell::Of(u"주행 중에는"),                                  // 276 while driving
    Ucs2Cell::Of(u"개의 위·변조 파일이 탐지되었습니다."),          // 277  Tamper files are detected.
    Ucs2Cell::Of(u"위·변조 파일이 탐지되지 않았습니다."),          // 278 No tamper file detected.
    Ucs2Cell::Of(u"개의 삭제 파일이 탐지되었습니다."),             // 279  deleted files are detected.
    Ucs2Cell::Of(u"삭제 파일이 탐지되지 않았습니다."),             // 280 No deleted file detected.
    Ucs2Cell::Of(u"위·변조 탐지 중입니다."),                       // 281 Tamper detection in progress.
    Ucs2Cell::Of(u"삭제 파일 탐지 중입니다."),                     // 282 Deleted file detection in progress.
    Ucs2Cell::Of(u"'+' 표시를 누르세요."),                         // 283 Touch '+' sign.
    Ucs2Cell::Of(u"주의! 안전거리를 유지하세요"),                  // 284 Caution! Keep a safe distance
    Ucs2Cell::Of(u"주의! 왼쪽 차선 이탈"),                         // 285 Caution! left lane departure
    Ucs2Cell::Of(u"주의! 오른쪽 차선 이탈"),                       // 286 Caution! right lane departure
    Ucs2Cell::Of(u"주의! 전방 추돌"),                              // 287 Caution!, ahead
    Ucs2Cell::Of(u"실내 환기가 필요합니다."),                      // 288 Indoor ventilation is required.
    Ucs2Cell::Of(u"졸음 운전에 주의하세요."),                      // 289 Caution!, drowsy
};

static_assert(sizeof UiTextTableKorean == 290 * 128, "290 cells of 128 bytes");
