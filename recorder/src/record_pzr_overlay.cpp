// Pipeline layer: the overlay line and the ISP debug text.
#include "record_pzr_overlay.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app_font.h"
#include "bbclock.h"
#include "record.h"
#include "record_isp.h"
#include "user_data_record.h"

// Composes the status line for recorded frames and draws debug text into pictures. The line is
// built in a fixed local buffer from a private copy of the last user-data sample, the local time
// and the power event reason, and only then copied to the caller, cut to fit. All drawing goes
// through one helper that packs position, option and picture size into a request for the font
// function it is given. The temperature flag is the only state kept here, atomic so that it can be
// set while callbacks read it.
static_assert(RECORD_USERDATA_SIZE == USERDATA_RECORD_SIZE, "the user-data record is a UserDataRecord");

namespace {

constexpr int kLineSize = 128;
constexpr int32_t kWhite = 0xffff;
constexpr int kDebugLinePiece = 63;  // characters of the ISP data file per drawn line
constexpr int kDebugLineStep = 20;   // pixels between drawn lines

std::atomic<int> overlayTemperature{0};

// Indexed by reason code. Entry 0 is null, so an index must be checked to lie in 1 to 12 first.
// Each word brings its own trailing space.
const char* const kReasonWords[] = {nullptr,      "DC-OUT ",   "KEY-OFF ", "ACC-OFF ", "LOW-VOLT ",
                                    "HIGH-TEMP ", "TIME-OFF ", "ACC-IN ",  "ACC-OUT ", "REAR-IN ",
                                    "REAR-OUT ",  "ERROR ",    "RESET "};

// Appends to a fixed line; what does not fit is cut off.
struct Line {
    char text[kLineSize] = "";
    int length = 0;

    void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (length >= kLineSize - 1) return;
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(text + length, kLineSize - length, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length it would have needed, not what it wrote. With length 120
        // and a field of 10, 10 is not below 8, so length becomes 127, the place of the
        // terminator, and later calls return at once.
        if (n > 0) length = n < kLineSize - length ? length + n : kLineSize - 1;
    }
};

// One whole copy of the last sample, so that a line never mixes two.
UserDataRecord Sample()
{
    uint8_t raw[RECORD_USERDATA_SIZE];
    RecordCopyUserData(raw);
    UserDataRecord s;
    memcpy(&s, raw, sizeof(s));
    return s;
}

int Draw(int (*draw)(uint8_t*, const char*, const APP_FONT_DRAW*), uint8_t* frame, const char* text, int x, int y,
         int option, int width, int height)
{
    const APP_FONT_DRAW request{x, y, kWhite, option, width, height};
    return draw(frame, text, &request);
}

uint8_t OffReason()
{
    // Released on return, before RECORD_PZR_MakeOverlayText takes a guard of its own.
    RecordInfoGuard guard;
    return RecordGetOffReason();
}

}  // namespace

void RECORD_PZR_OverlayCallback(char* buffer, int size, int rear)
{
    RECORD_PZR_MakeOverlayText(buffer, size, rear, 0, overlayTemperature, OffReason());
}

int RECORD_PZR_MakeOverlayText(char* buffer, int size, int rear, int ignored, int temperatureFlag, int reason)
{
    (void)ignored;
    if (!buffer || size <= 0) return 0;
    const UserDataRecord s = Sample();
    int miles;
    {
        RecordInfoGuard guard;
        miles = RecordGetInfo()->gpsSpeedType;
    }
    struct tm t;
    Clock_GetSystemTimeTM(&t);

    Line line;
    line.Add(" ");
    line.Add("[ORBELIN %s V%d.%d%d] ", "K47-R9M_1CH", 1, 1, 2);
    line.Add("%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
             t.tm_sec);
    line.Add("%c ", rear ? 'R' : 'F');
    if (temperatureFlag > 0) line.Add("%d'C ", s.temperature);
    // Stored in tenths of a volt: 124 prints as 12.4V.
    line.Add("%02.1fV ", s.voltage / 10.0);
    if (s.status & USERDATA_STATUS_CO2) line.Add("%5dPPM ", s.co2);
    // Speed is shown when bit 2 or bit 3 of the status is set. The conversion to miles drops the
    // fraction: 100 gives 62.1 and prints as 062MI/H.
    if (s.status & 0x0c) {
        if (miles)
            line.Add("%03dMI/H ", static_cast<uint8_t>(static_cast<int>(s.speed * 0.621371f)));
        else
            line.Add("%03dKM/H ", s.speed);
    }
    if (reason >= 1 && reason <= 12) line.Add("%s", kReasonWords[reason]);

    // One byte is kept for the terminator; with size 1, n is 0 and the buffer becomes an empty
    // string.
    const int n = line.length < size - 1 ? line.length : size - 1;
    memcpy(buffer, line.text, n);
    buffer[n] = 0;
    return n;
}

void RECORD_PZR_SetOverlayTemperature(int flag)
{
    overlayTemperature = flag;
}

void RECORD_PZR_DebugTextCallback(const char* text, uint8_t* frame, int ignored, int width, int height)
{
    (void)ignored;
    RECORD_PZR_DrawDebugText(frame, text, width, height, overlayTemperature);
}

void RECORD_PZR_DrawDebugText(uint8_t* frame, const char* text, int width, int height, int temperatureFlag)
{
    if (!frame) return;
    const char* path = RecordGetIspDataPath();
    if (path && path[0] == '/') {
        // Checked again at each open: the file may have been replaced since it was named.
        const std::string host = RecordIspDataHostPath(path);
        if (FILE* f = host.empty() ? nullptr : fopen(host.c_str(), "r")) {
            int y = 10;
            Draw(AppFontDraw_YUV, frame, path, 10, y, 0, width, height);
            // A longer line of the file comes out in pieces of up to 63 characters, each drawn on
            // a row of its own.
            char piece[kDebugLinePiece + 1];
            // Lines below the picture are not read at all.
            while (y + kDebugLineStep < height && fgets(piece, sizeof(piece), f)) {
                piece[strcspn(piece, "\n")] = 0;
                // Advanced before drawing, so the first row lands at 30, under the path at 10. At
                // height 480 the last row is at 470.
                y += kDebugLineStep;
                Draw(AppFontDraw_YUV, frame, piece, 10, y, 0, width, height);
            }
            fclose(f);
        }
    }
    char line[kLineSize];
    if (temperatureFlag > 0)
        snprintf(line, sizeof(line), "%s %d'C", text ? text : "", Sample().temperature);
    else
        snprintf(line, sizeof(line), "%s", text ? text : "");
    // Drawn whether or not a data file was opened; a null text counts as empty.
    Draw(AppFontDraw_YUV_Double, frame, line, 0, height - 30, APP_FONT_DOUBLE, width, height);
}

void RECORD_PZR_DebugTextDoubleCallback(uint8_t* frame, const char* text, int x, int y, int width, int height)
{
    RECORD_PZR_DrawTextDouble(frame, text, x, y, width, height);
}

void RECORD_PZR_DrawTextDouble(uint8_t* frame, const char* text, int x, int y, int width, int height)
{
    if (!frame || !text) return;
    Draw(AppFontDraw_YUV_Double, frame, text, x, y, APP_FONT_DOUBLE, width, height);
}

void RECORD_PZR_OverlayCenterCallback(uint8_t* frame, int width, int height)
{
    RECORD_PZR_DrawOverlayCenter(frame, width, height);
}

void RECORD_PZR_DrawOverlayCenter(uint8_t* frame, int width, int height)
{
    if (!frame) return;
    char line[kLineSize];
    RECORD_PZR_MakeOverlayText(line, sizeof(line), 0, 0, overlayTemperature, OffReason());
    // The start is a fixed 512 pixels left of the middle, whatever the text length: x is 448 at
    // width 1920.
    Draw(AppFontDraw_YUV, frame, line, width / 2 - 512, height - 32, 0, width, height);
}
