// What the live view draws itself, without component windows: the status
// bar and its icons, the info line, the screen saver (a clock from digit
// pictures, or a wallpaper) and the caution boxes. Every picture is read
// from its file for each drawing and freed at once.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbclock.h"
#include "bbroot.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "recording.h"
#include "screen_stubs.h"
#include "settings_access.h"
#include "timer_service.h"
#include "window_draw.h"

using namespace gui_draw;

namespace {

// gmtime_r applies no time zone, so the fields show exactly what the system clock holds.
void WallClock(struct tm* out)
{
    const time_t now = Clock_GetSystemTime();
    gmtime_r(&now, out);
}

// Ends in a slash because ScreenSaverOn appends only a two-digit file name, 01.png to 20.png.
const char kWallpaperFolder[] = "/mnt/blackbox/res/orbelin_wifi_no_lcd/wallpaper/";

}  // namespace

// Null pointers are skipped, so a caller can ask for just the values it needs. The bar takes the
// bottom rows of the 480x320 screen: 295 + 25 = 320.
void GetStatusBarRect(int* x, int* y, int* w, int* h)
{
    if (x) *x = 0;
    if (y) *y = 295;
    if (w) *w = 480;
    if (h) *h = 25;
}

// Only x and y place the picture; width and height serve the area pushed to the screen. With
// update 0 the caller has to push it, as DrawStatusBarIcons does once for the whole bar.
void DrawStatusIcon(SDL_Surface* surface, SDL_Rect rect, int imageId, int update)
{
    DrawImageAt(surface, imageId, rect.x, rect.y);
    if (update) GuiUpdateRect(surface, rect);
}

// The Wi-Fi, caution and OBD icons share one slot at (332, 297), so the one drawn last is what
// shows. A state other than 0 or 1 draws nothing and leaves the slot as it was.
void DrawWifiIcon(SDL_Surface* surface, int, int state, int update)
{
    if (state == 0 || state == 1) DrawStatusIcon(surface, GuiMakeRect(332, 297, 22, 20), 24 + state, update);
}

void DrawCautionIcon(SDL_Surface* surface, int, int state, int update)
{
    if (state == 0 || state == 1) DrawStatusIcon(surface, GuiMakeRect(332, 297, 22, 20), 20 + state, update);
}

void DrawObdIcon(SDL_Surface* surface, int, int state, int update)
{
    if (state == 0 || state == 1) DrawStatusIcon(surface, GuiMakeRect(332, 297, 22, 20), 22 + state, update);
}

void DrawGpsIcon(SDL_Surface* surface, int, int state, int update)
{
    // Indexed by state, and the pictures are not in state order: 0 gives 10, 1 gives 8 and 2 gives
    // 9. The range check below keeps the index inside the table.
    static const int kImage[] = {10, 8, 9};
    if (state >= 0 && state <= 2) DrawStatusIcon(surface, GuiMakeRect(360, 297, 20, 20), kImage[state], update);
}

void DrawCameraIcon(SDL_Surface* surface, int, int state, int update)
{
    if (state == 0 || state == 1) DrawStatusIcon(surface, GuiMakeRect(386, 297, 30, 20), 6 + state, update);
}

void DrawSoundIcon(SDL_Surface* surface, int, int state, int update)
{
    if (state == 0 || state == 1) DrawStatusIcon(surface, GuiMakeRect(420, 297, 21, 20), 11 + state, update);
}

void DrawRecordIcon(SDL_Surface* surface, int, int state, int update)
{
    // States 1 to 6 map to pictures 14 to 19. Unlike the other icons, a state outside the range
    // still draws, falling back to picture 13.
    const int image = state >= 1 && state <= 6 ? 13 + state : 13;
    DrawStatusIcon(surface, GuiMakeRect(443, 297, 28, 20), image, update);
}

void DrawCo2Icon(SDL_Surface*, int, int, int) {}
void DrawTemperatureInfo(SDL_Surface*, FontTable*, int, int) {}
void DrawVolumeInfo() {}

// The two background halves go first and wipe the old icons, including whatever stood in the
// shared slot at x 332, which is not redrawn here. The icons get update 0 so that the bar is
// pushed in one piece at the end.
void DrawStatusBarIcons(SDL_Surface* surface, int bpp, StatusBarInfo info)
{
    DrawImageAt(surface, 4, 0, 295);
    DrawImageAt(surface, 5, 240, 295);
    DrawGpsIcon(surface, bpp, info.gps, 0);
    DrawCameraIcon(surface, bpp, info.camera, 0);
    DrawSoundIcon(surface, bpp, info.sound, 0);
    DrawRecordIcon(surface, bpp, info.recordIcon, 0);
    if (info.update) GuiUpdateArea(surface, 0, 295, 480, 25);
}

// A transparent value of 0 or less paints colour 1. Otherwise bpp picks the fill: 3 takes colour
// 13 and pushes the area even when update is 0, and other depths are filled with a raw 0.
void ClearScreenArea(SDL_Surface* surface, int transparent, int bpp, int x, int y, int w, int h, int update)
{
    const SDL_Rect box = GuiMakeRect(x, y, w, h);
    if (transparent <= 0) {
        GuiDrawFillRect(surface, box, GetColor(surface, 1));
    } else if (bpp == 3) {
        GuiDrawFillRect(surface, box, GetColor(surface, 13));
        GuiUpdateRect(surface, box);
    } else {
        GuiDrawFillRect(surface, box, 0);
    }
    if (update > 0) GuiUpdateRect(surface, box);
}

void DrawInfoText(SDL_Surface* surface, FontTable* fonts, InfoLineInfo info)
{
    struct tm t {};
    WallClock(&t);
    char text[96];
    // With the counters on, the three counts take the place of the date and only minutes and
    // seconds remain of the time. Voltage and temperature end the line in both forms.
    if (info.counterOn > 0)
        std::snprintf(text, sizeof text, "B%03d:F%03d:E%03d-%02d:%02d %02.1fV %d'C", info.counter[0], info.counter[1],
                      info.counter[2], t.tm_min, t.tm_sec, double(info.voltage), info.temperature);
    else
        std::snprintf(text, sizeof text, "%04d.%02d.%02d-%02d:%02d:%02d %02.1fV %d'C", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, double(info.voltage), info.temperature);
    DrawImageAt(surface, 4, 0, 295);
    GuiDrawStringAlign(surface, GuiMakeRect(11, 300, 229, 14), FontOf(fonts, 14), text, TextColour(15), 0, 0);
    // Wipes the old CO2 reading even when no new one follows. The field ends at x 310, short of
    // the status icons that start at 332, so they survive a redraw of this line.
    GuiDrawFillRect(surface, GuiMakeRect(240, 295, 70, 25), GetColor(surface, 16));
    if (info.co2State > 0) {
        char ppm[32];
        // Padding to five places keeps the unit still as the number grows: 850 becomes two spaces
        // and 850PPM.
        std::snprintf(ppm, sizeof ppm, "%5dPPM", info.co2Ppm);
        const int colour = info.co2Level == 1                         ? 5
                           : info.co2Level == 2                       ? 7
                           : info.co2Level == 3 || info.co2Level == 4 ? 2
                                                                      : 0;
        GuiDrawStringAlign(surface, GuiMakeRect(240, 300, 70, 14), FontOf(fonts, 14), ppm, TextColour(colour), 0, 0);
    }
    if (info.update) {
        // Two pushes cover x 0 to 310 and leave the icon part of the bar alone.
        GuiUpdateArea(surface, 0, 295, 240, 25);
        GuiUpdateArea(surface, 240, 295, 70, 25);
    }
}

namespace {

// The caution box, its icon and one line of text; the caller updates.
void DrawCautionBox(SDL_Surface* surface, FontTable* fonts, int text)
{
    DrawImageAt(surface, 341, 26, 130);
    DrawImageAt(surface, 342, 34, 135);
    GuiDrawUnicodeStringAlign(surface, GuiMakeRect(90, 130, 362, 60), FontOf(fonts, 24), GetString(text), TextColour(0),
                              1, 1);
}

}  // namespace

// Any type other than the left and right lane events gets text 287. Nothing is pushed to the
// screen here.
void DrawAdasCautionPopup(SDL_Surface* surface, FontTable* fonts, int type)
{
    DrawCautionBox(surface, fonts,
                   type == GUI_MSG_ID_UI_EVENT_LDWS_LEFT    ? 285
                   : type == GUI_MSG_ID_UI_EVENT_LDWS_RIGHT ? 286
                                                            : 287);
}

void DrawCautionPopup(SDL_Surface* surface, FontTable* fonts, int kind)
{
    DrawCautionBox(surface, fonts, kind == 2 ? 288 : 289);
}

// Draws into the surface only and returns how far the layout was raised, so that callers can move
// their update rectangles by the same amount. With start above 0 everything is drawn; otherwise
// only the parts where info.now differs from info.last.
int DrawClock(SDL_Surface* surface, FontTable*, int start, int type, const ScreenSaverInfo& info)
{
    // All four heights must move by the same shift, because callers subtract that one number from
    // the type 1 positions. For type 2 the digits go from 104 to 74 and the date from 200 to 170,
    // both 30.
    int digitsY = 104, colonY = 123, dateY = 200, bgY = 66, shift = 0;
    if (type == 2 || type == 5) {
        digitsY = 74, colonY = 93, dateY = 170, bgY = 36, shift = 30;
    } else if (type == 3) {
        digitsY = 70, colonY = 89, dateY = 166, bgY = 32, shift = 34;
    }
    const struct tm& now = info.now;
    const struct tm& last = info.last;
    if (start > 0) {
        DrawImageAt(surface, 242, info.x, info.y);
        SDL_Surface* bg = nullptr;
        GuiLoadImage(&bg, GetImagePath(243));
        // The background is optional: if it fails to load, the digits are still drawn.
        if (bg) {
            GuiIndirectDrawImage(surface, GuiMakeRect(94, bgY, 290, 278), bg);
            GuiFreeSurface(bg);
        }
    }
    const bool hourChanged = start > 0 || now.tm_hour != last.tm_hour;
    // A new hour also redraws the minutes. The digit pictures start at 248, so hour 23 uses 250
    // and 251.
    const bool minuteChanged = hourChanged || now.tm_min != last.tm_min;
    if (hourChanged) {
        DrawImageAt(surface, 248 + now.tm_hour / 10, 133, digitsY);
        DrawImageAt(surface, 248 + now.tm_hour % 10, 182, digitsY);
    }
    if (minuteChanged) {
        DrawImageAt(surface, 248 + now.tm_min / 10, 252, digitsY);
        DrawImageAt(surface, 248 + now.tm_min % 10, 301, digitsY);
    }
    // Odd and even seconds use different pictures, which makes the colon alternate every second.
    if (start > 0 || now.tm_sec != last.tm_sec) DrawImageAt(surface, now.tm_sec % 2 ? 259 : 258, 233, colonY);
    if (start > 0 || now.tm_year != last.tm_year || now.tm_mon != last.tm_mon || now.tm_mday != last.tm_mday ||
        now.tm_wday != last.tm_wday) {
        // Zero-pads the value to count digits and moves x on by what DrawImageAt returns for each.
        // Day 7 with count 2 becomes 07, pictures 260 and 267. The modulo at each call keeps the
        // value within its count.
        auto digits = [&](int value, int count, int x) {
            char text[8];
            std::snprintf(text, sizeof text, "%0*d", count, value);
            for (int i = 0; i < count && text[i]; ++i) x += DrawImageAt(surface, 260 + (text[i] - '0'), x, dateY);
        };
        digits((now.tm_year + 1900) % 10000, 4, 122);
        digits((now.tm_mon + 1) % 100, 2, 205);
        digits(now.tm_mday % 100, 2, 258);
        // The check keeps a bad weekday from selecting an unrelated picture; Sunday is 0 and uses
        // 291, Saturday 297.
        if (now.tm_wday >= 0 && now.tm_wday <= 6) DrawImageAt(surface, 291 + now.tm_wday, 299, dateY);
    }
    return shift;
}

// Handles type 1, the plain clock, and type 4, the wallpaper; another type, or an empty wallpaper
// path, draws and pushes nothing.
void DrawScreenSaver(SDL_Surface* surface, FontTable* fonts, const ScreenSaverInfo& info)
{
    if (info.type == 1) {
        const int s = DrawClock(surface, fonts, info.start, 1, info);
        // A full draw has touched the whole area, so it is pushed at once and the partial updates
        // below are skipped.
        if (info.start > 0) {
            GuiUpdateArea(surface, info.x, info.y, info.w, info.h);
            return;
        }
        const struct tm& now = info.now;
        const struct tm& last = info.last;
        // These tests mirror the ones in DrawClock: a part redrawn there but not pushed here would
        // stay stale on the screen. The colon is pushed on every call.
        if (now.tm_hour != last.tm_hour || now.tm_min != last.tm_min) GuiUpdateArea(surface, 133, 104 - s, 209, 66);
        if (now.tm_year != last.tm_year || now.tm_mon != last.tm_mon || now.tm_mday != last.tm_mday ||
            now.tm_wday != last.tm_wday)
            GuiUpdateArea(surface, 122, 200 - s, 235, 21);
        GuiUpdateArea(surface, 233, 123 - s, 7, 26);
    } else if (info.type == 4 && info.wallpaper[0]) {
        SDL_Surface* image = nullptr;
        GuiLoadImage(&image, info.wallpaper);
        if (image) {
            GuiDrawImage(surface, GuiMakeRect(info.x, info.y, 0, 0), image);
            GuiFreeSurface(image);
        }
        GuiUpdateArea(surface, info.x, info.y, info.w, info.h);
    }
}

namespace {

// The band of three values under the speed and CO2 clocks.
void DrawValueBand(SDL_Surface* surface, FontTable* fonts, const ScreenSaverInfo& info, int bandImage,
                   const int labels[3], const int values[3], bool co2)
{
    // The layout type chosen here also decides the shift used by the updates at the end.
    const int shift = DrawClock(surface, fonts, info.start, co2 ? 5 : 2, info);
    if (info.start > 0) {
        DrawImageAt(surface, bandImage, 0, 253);
        for (int i = 0; i < 3; ++i)
            GuiDrawUnicodeStringAlign(surface, GuiMakeRect(160 * i, 293, 160, 14), FontOf(fonts, 14),
                                      GetString(labels[i]), TextColour(1), 1, 1);
    }
    static const int kBoxX[] = {18, 179, 337};
    for (int i = 0; i < 3; ++i) {
        GuiDrawFillRect(surface, GuiMakeRect(kBoxX[i], 264, 80, 27), GetColor(surface, 17));
        // A minus sign has no digit picture: it would index 3 below the zero at 270, so negative
        // readings show as 0.
        const int v = values[i] < 0 ? 0 : values[i];
        // Shorter numbers start further right, 20 pixels for each missing digit, which holds the
        // last digit in place when digits are 20 wide. A speed of 75 gets offset 40 and starts at
        // 58 in the first box. The CO2 scale has one more step, for five digits.
        int offset;
        if (co2)
            offset = v > 9999 ? 0 : v >= 1000 ? 20 : v >= 100 ? 40 : v >= 10 ? 60 : 80;
        else
            offset = v >= 1000 ? 0 : v >= 100 ? 20 : v >= 10 ? 40 : 60;
        char text[16];
        std::snprintf(text, sizeof text, "%d", v);
        int x = kBoxX[i] + offset;
        for (const char* c = text; *c; ++c) x += DrawImageAt(surface, 270 + (*c - '0'), x, 264);
    }
    if (info.start > 0) {
        GuiUpdateArea(surface, info.x, info.y, info.w, info.h);
        return;
    }
    // Unlike DrawScreenSaver, this pushes the time and date areas on every call, whether or not
    // they changed.
    GuiUpdateArea(surface, 133, 104 - shift, 209, 66);
    GuiUpdateArea(surface, 122, 200 - shift, 235, 21);
    GuiUpdateArea(surface, 233, 123 - shift, 7, 26);
    GuiUpdateArea(surface, 18, 264, 400, 27);
}

}  // namespace

void DrawSpeedClock(SDL_Surface* surface, FontTable* fonts, const ScreenSaverInfo& info)
{
    int values[3] = {info.speed, info.maxSpeed, info.distance};
    // Converts all three values, the distance included, and drops the fraction: 100 becomes 62.
    if (info.speedMiles)
        for (int& v : values) v = int(v * 0.621);
    static const int kLabels[] = {211, 212, 213};
    DrawValueBand(surface, fonts, info, info.speedMiles ? 245 : 244, kLabels, values, false);
}

void DrawCo2Clock(SDL_Surface* surface, FontTable* fonts, const ScreenSaverInfo& info)
{
    const int values[3] = {info.co2Ppm, info.co2Max, info.co2Min};
    static const int kLabels[] = {214, 215, 216};
    DrawValueBand(surface, fonts, info, 246, kLabels, values, true);
}

// ---------------------------------------------------------------------------
// The screen's own drawing

void CRecording::DrawStatusBar(int update)
{
    // Without the shared information the last known GPS and CO2 states stay in the members and are
    // drawn again.
    if (m_tarskInfo) {
        m_gpsStatus = m_tarskInfo->gpsStatus;
        m_co2Status = m_tarskInfo->co2Info.state;
    }
    // The values are matched to the fields by position, so their order has to follow the
    // declaration of StatusBarInfo.
    StatusBarInfo info{m_recordIcon,    m_snapshotBusy,
                       m_voiceRecord,   m_rearConnect,
                       m_gpsStatus,     m_gpsAux,
                       m_adasEnabled,   0,
                       m_speakerVolume, 0,
                       update,          m_co2Status};
    DrawStatusBarIcons(m_surface, m_bytesPerPixel, info);
}

void CRecording::DrawInfoLine(int step, int update)
{
    // Zeroed first, so without the shared information the line still shows the date and time, with
    // a voltage and temperature of 0 and no CO2 reading.
    InfoLineInfo info{};
    info.bytesPerPixel = m_bytesPerPixel;
    info.screen[0] = step;
    if (const TARSK_INFO* t = m_tarskInfo) {
        info.voltage = t->voltageLevel;
        info.speed = int(t->gpsSpeed);
        info.temperature = t->temperature;
        info.counterOn = t->bootCountOn;
        for (int i = 0; i < 3; ++i) info.counter[i] = t->bootCount[i];
        info.co2Ppm = t->co2Info.ppm;
        info.co2State = t->co2Info.state;
        info.co2Level = t->co2Info.level;
    }
    info.update = update;
    DrawInfoText(m_surface, m_fonts, info);
}

void CRecording::DrawTemperature()
{
    DrawTemperatureInfo(m_surface, m_fonts, m_bytesPerPixel, m_tarskInfo ? m_tarskInfo->temperature : 0);
}

int CRecording::SaverMenuHit(int, KeyRecord, GuiMouseEvent)
{
    return 0;
}

// A start above 0 enters the saver, below 0 redraws it in full without touching timers or the
// random seed, and 0 is the periodic tick that draws only when something is due.
void CRecording::ScreenSaverOn(int start)
{
    struct tm now {};
    const time_t seconds = Clock_GetSystemTime();
    gmtime_r(&seconds, &now);
    int starting = start;
    if (start > 0) {
        // At 500 ms there are about two ticks a second, so the tick branches below drop one that
        // falls in a second already handled.
        StartTimer(GUI_TIMER_ID_DATETIME, 500);
        for (int id : {10, 12, 11, 33, 34}) KillTimer(id);
        m_lastSaverTime = now;
        srandom(unsigned(seconds % 1000));
        // The picker refuses the current index, so the first wallpaper after entering is never
        // number 1.
        m_wallpaperIndex = 1;
        m_uiStep = LIVE_GUI_STEP_SCREEN_SAVER;
    } else if (start < 0) {
        m_uiStep = LIVE_GUI_STEP_SCREEN_SAVER;
        starting = 1;
    } else if (m_saverType == 1 || m_saverType == 2 || m_saverType == 5) {
        if (now.tm_sec == m_lastSaverTime.tm_sec) return;
    } else if (m_saverType == 4) {
        // The time is stored before the test for second 0, so a second tick within that second is
        // dropped and the wallpaper changes at most once a minute.
        if (now.tm_sec == m_lastSaverTime.tm_sec) return;
        m_lastSaverTime = now;
        if (now.tm_sec != 0) return;
    } else {
        return;
    }
    ScreenSaverInfo info{};
    info.start = starting;
    info.type = m_saverType;
    info.now = now;
    // Must be taken before m_lastSaverTime is overwritten below; otherwise a tick would compare
    // the time with itself and the clock would not advance.
    info.last = m_lastSaverTime;
    info.x = 0, info.y = 0, info.w = 480, info.h = 320;
    if (const TARSK_INFO* t = m_tarskInfo) {
        info.speed = int(t->gpsSpeed);
        info.maxSpeed = t->gpsMaxSpeed;
        info.distance = t->gpsDistance;
        info.co2Ppm = t->co2Info.ppm;
        info.co2Max = t->co2Info.maxPpm;
        info.co2Min = t->co2Info.minPpm;
    }
    info.speedMiles = uint8_t(m_speedUnit != 0);
    if (m_saverType == 1) {
        DrawScreenSaver(m_surface, m_fonts, info);
        m_lastSaverTime = now;
        if (starting > 0) {
            ScreenSaverOnRequest(1);
            GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_OFF);
        }
        return;
    }
    if (m_saverType == 4) {
        bool found = false;
        // Draws numbers from 1 to 20 until one has a file. Repeating the current number costs no
        // try, while a missing file does and also becomes the current number, so the next try
        // differs. For example, a remainder of 6 gives 07.png.
        for (int tries = 1; tries <= 20;) {
            const int r = int(random() % 20) + 1;
            if (r == m_wallpaperIndex) continue;
            m_wallpaperIndex = r;
            std::snprintf(info.wallpaper, sizeof info.wallpaper, "%s%02d.png", kWallpaperFolder, r);
            if (access(BBPath(info.wallpaper).c_str(), F_OK) == 0) {
                found = true;
                break;
            }
            Log(-1, "Wallpaper Image open error. retry:%d, path:%s\n", tries, info.wallpaper);
            ++tries;
        }
        // With no picture found the surface is left as it was, and on a start only the preview is
        // switched off.
        if (!found) {
            Log(-1, "Wallpaper Image is not found\n");
            if (starting > 0) GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_OFF);
            return;
        }
        Log(0, "Wallpaper Image is %s\n", info.wallpaper);
        DrawScreenSaver(m_surface, m_fonts, info);
        if (starting > 0) {
            ScreenSaverOnRequest(1);
            GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_OFF);
        }
        return;
    }
    // Types 1 and 4 have returned by now; the others draw nothing in this method.
    if (starting > 0) GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_OFF);
}

// ---------------------------------------------------------------------------
// The park-event notice, drawn straight onto the surface

CWindowBase* DrawParkEventPopup(SDL_Surface* surface, FontTable* fonts, int gsensorCount, int motionCount,
                                const char* startText, const char* endText)
{
    char gsensor[16], motion[16];
    std::snprintf(gsensor, sizeof gsensor, "%d", gsensorCount);
    std::snprintf(motion, sizeof motion, "%d", motionCount);
    // Language values above 1 raise every text by 4 pixels, so a row at 86 is drawn at 82. Labels
    // and values both go through box, which keeps each pair level.
    const int lift = GetLanguageTypeValue() > 1 ? 4 : 0;
    auto box = [lift](int x, int y, int w, int h) { return GuiMakeRect(x, y > 3 ? y - lift : y, w, h); };
    DrawImageAt(surface, 312, 0, 0);
    DrawImageAt(surface, 340, 36, 69);
    const struct {
        int x, y, w, h, size, text, valign, halign, colour;
    } labels[] = {
        {32, 20, 400, 20, 20, 33, 1, 0, 42},   {55, 86, 146, 16, 16, 207, 1, 1, 42},
        {55, 112, 146, 16, 16, 208, 1, 1, 42}, {55, 137, 146, 16, 16, 209, 1, 1, 42},
        {55, 163, 146, 16, 16, 210, 1, 1, 42}, {0, 215, 480, 20, 20, 237, 1, 1, 43},
        {0, 239, 480, 20, 20, 238, 1, 1, 43},  {0, 263, 480, 20, 20, 239, 1, 1, 43},
    };
    for (const auto& l : labels)
        GuiDrawUnicodeStringAlign(surface, box(l.x, l.y, l.w, l.h), FontOf(fonts, l.size), GetString(l.text),
                                  TextColour(l.colour), l.valign, l.halign);
    // The order must match the label rows at the same heights: start, end, G-sensor count, motion
    // count. Null times become empty strings.
    const char* values[] = {startText ? startText : "", endText ? endText : "", gsensor, motion};
    const int valueY[] = {86, 112, 137, 163};
    for (int i = 0; i < 4; ++i)
        GuiDrawStringAlign(surface, box(207, valueY[i], 380, 16), FontOf(fonts, 16), values[i], TextColour(43), 1, 0);
    GuiUpdateArea(surface, 0, 0, 480, 320);
    // No window object is created, so the caller gets nothing to own or close.
    return nullptr;
}
