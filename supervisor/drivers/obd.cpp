// The OBD module's driver: its state, the commands of the steps and the
// reply parser. The reader and replay threads are in obd_reader.cpp.
#include "obd.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "log_driver.h"
#include "serial_port.h"
#include "settings_access.h"

namespace {

// The position in this table is the field's index everywhere: in the list step 8 sends, in the
// order ParseBroadcast expects, in the cases of TakeField and in the valid flags CommitMessage
// tests. A change of order has to be made in all of them.
const char* const kFieldNames[kObdFieldCount] = {"SPD", "RPM", "BAT", "TDK", "ACP", "FBK",
                                                 "RLL", "LLL", "SWA", "GEP", "SBK"};
// The module reports a running engine without its speed as "E".
constexpr int kEngineRunning = 69;
// Without a park-off time the module keeps the line up for 30 days.
constexpr unsigned kNoParkOffSeconds = 2592000;

// A checked decimal text, saturated to the int32 range before its low bits
// are taken.
int32_t SaturatedInt(const char* text)
{
    const bool negative = *text == '-';
    if (negative) ++text;
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        // The cap is one above INT32_MAX so that -2147483648 can still be told from overflow while
        // counting up. It also stops v from overflowing on long digit strings.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) return v > INT32_MAX ? INT32_MIN : int32_t(-v);
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// "ON" 1, "OFF" 0, else -1.
int OnOff(const char* text)
{
    if (std::strcmp(text, "ON") == 0) return 1;
    if (std::strcmp(text, "OFF") == 0) return 0;
    return -1;
}

}  // namespace

CObd::CObd(int id, const char* name, DriverClock* clock, bool threaded)
{
    InitDriver(id, name, "BB_DEBUG_OBD");
    clock_ = clock ? clock : &defaultClock_;
    threaded_ = threaded;
    connection_ = 0;
    ready_ = 0;
    voltageType_ = 0;
    battery_ = 0;
    engine_ = 0;
    ClearInfo();
    std::memset(&message_, 0, sizeof message_);
    obdLog_ = nullptr;
    // Create comes last because it hands ThreadEntry to StartRunning, and a thread started there
    // may use any of the members set above.
    Create();
}

CObd::~CObd()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
}

int CObd::Create()
{
    pollInterval_ = kDefaultIntervalMs;
    return StartRunning(&CObd::ThreadEntry, threaded_);
}

// The type selects the low-battery limit that step 6 sends. ParseMessage sets it from the battery
// reply, which is why step 4 asks for the voltage before step 6 sends the power setting.
int CObd::SetVoltageType(int type)
{
    voltageType_ = type;
    DrvDebug(0, "Set OBD System Voltage Type:%d\n", type);
    return type;
}

void CObd::ClearInfo()
{
    std::lock_guard<std::mutex> lock(infoLock_);
    std::memset(&info_, 0, sizeof info_);
}

void CObd::GetInfo(ObdInfo* out)
{
    if (!out) return;
    std::lock_guard<std::mutex> lock(infoLock_);
    // Until the driver is ready the caller gets an all-zero record with valid 0. After that the
    // copy is made under the lock CommitMessage holds, so it never mixes two broadcasts.
    if (ready_.load() <= 0) {
        std::memset(out, 0, sizeof *out);
        return;
    }
    *out = info_;
    std::memcpy(out->version, version_, sizeof out->version);
    out->valid = 1;
}

void CObd::GetFirmwareVersion(char* out, size_t size)
{
    if (!out || size == 0) return;
    // Unlike GetInfo this does not depend on ready_. A version longer than the buffer is cut and
    // still terminated.
    std::lock_guard<std::mutex> lock(infoLock_);
    std::snprintf(out, size, "%s", version_);
}

const char* CObd::GetFieldName(int index)
{
    return index >= 0 && index < kObdFieldCount ? kFieldNames[index] : nullptr;
}

// Grades the engine speed for the road speed, 0 being the lowest rpm range and 2 the highest. At
// 50 km/h the band up to 70 applies, so 1800 rpm gives 0, 2000 gives 1 and 2500 gives 2. A
// standing vehicle gets 1 or 2, never 0.
int CObd::EconomyLevel(int speed, int rpm)
{
    if (speed <= 0) return rpm <= 900 ? 1 : 2;
    // The speed bands' upper rpm limits of levels 0 and 1.
    static const struct {
        int maxSpeed;
        int level0;
        int level1;
    } kBands[] = {{30, 1600, 2000}, {70, 1800, 2400}, {90, 2000, 2600}, {120, 2200, 2800}, {INT_MAX, 2400, 3000}};
    for (const auto& band : kBands) {
        // A band includes its upper limit: 30 km/h still uses the first one, 31 the second.
        if (speed > band.maxSpeed) continue;
        if (rpm <= band.level0) return 0;
        return rpm <= band.level1 ? 1 : 2;
    }
    return 2;
}

void CObd::UpdateRpmExtremes(int rpm)
{
    // One reading moves at most one of the two limits. The test and the store are separate atomic
    // operations; CommitMessage calls this with infoLock_ held, which keeps its updates in order.
    if (rpm < lowRpm_.load())
        lowRpm_ = uint16_t(rpm);
    else if (rpm > highRpm_.load())
        highRpm_ = uint16_t(rpm);
}

void CObd::UpdateSpeedExtremes(int speed)
{
    if (speed < lowSpeed_.load())
        lowSpeed_ = uint8_t(speed);
    else if (speed > highSpeed_.load())
        highSpeed_ = uint8_t(speed);
}

// Returns 1 once the port has taken at least one byte. That says nothing about the module's
// answer, which arrives later as a line for ParseMessage.
int CObd::SendText(int fd, const char* text)
{
    const ssize_t n = SerialWrite(fd, text, std::strlen(text));
    if (n < 1) {
        DrvDebug(-1, "Send Fail(%d):%s\n", int(n), text);
        return 0;
    }
    DrvDebug(0, "Send OK(%d):%s\n", int(n), text);
    return 1;
}

// Only the even steps up to 10 send something. Each command's reply repeats its name before an
// equals sign, and ParseMessage uses that name to match it. An odd step below the final one ends
// in the error branch.
int CObd::SendStep(int fd, int step)
{
    char text[128];
    switch (step) {
        case 0:
            return SendText(fd, "OBD+SBR+BRP<0\r\n");
        case 2:
            return SendText(fd, "OBD+INF+VER?\r\n");
        case 4:
            return SendText(fd, "OBD+SRR+BAT?\r\n");
        case 6: {
            // The power setting: the low-battery limit in mV and the park-off
            // time in seconds. ("OBD+INF+PWR<DIS,*,*" would switch it off.)
            const float volts = GetLowBatteryVoltageValue(voltageType_.load());
            // A limit that is not positive is sent as 0, since converting a negative float to
            // unsigned is undefined. With 12.0 V and a park-off time of 3600000 ms the text
            // becomes "OBD+INF+PWR<ENB,12000,3600".
            const unsigned limit = volts > 0.0f ? unsigned(volts * 1000.0f) : 0u;
            const int parkOffMs = GetParkOffTimeValue();
            const unsigned parkOff = parkOffMs > 0 ? unsigned(parkOffMs / 1000) : kNoParkOffSeconds;
            std::snprintf(text, sizeof text, "OBD+INF+PWR<ENB,%u,%u\r\n", limit, parkOff);
            return SendText(fd, text);
        }
        case 8: {
            std::snprintf(text, sizeof text, "OBD+SBR+BMC<");
            // Appends the names, separated by commas, and ends with CR LF. The 11 names give 57
            // characters, well within the buffer; the bound passed to strncat leaves room for the
            // terminator.
            for (int i = 0; i < kObdFieldCount; ++i) {
                std::strncat(text, kFieldNames[i], sizeof text - std::strlen(text) - 1);
                std::strncat(text, i + 1 < kObdFieldCount ? "," : "\r\n", sizeof text - std::strlen(text) - 1);
            }
            return SendText(fd, text);
        }
        case 10:
            return SendText(fd, "OBD+SBR+BRT<1000\r\n");
        case kObdFinalStep:
            return 1;  // broadcasting: nothing to send
        default:
            DrvDebug(-1, "OBD Step error(%d).\n", step);
            return 0;
    }
}

// A minus sign counts only as the first character: "-12" passes, "1-2" does not. An empty text
// passes as well, and SaturatedInt turns it into 0.
int CObd::ValidationCheck(int kind, const char* text)
{
    if (!text) return 0;
    if (kind != OBD_CHECK_NUMBER) return 0;
    for (const char* p = text; *p; ++p) {
        if ((*p >= '0' && *p <= '9') || (*p == '-' && p == text)) continue;
        DrvDebug(-1, "ValidationCheck Error. Type:%d, Char:%c Str:%s\n", kind, *p, text);
        return 0;
    }
    return 1;
}

int CObd::ParseMessage(const char* line)
{
    if (!line) return OBD_RESULT_UNKNOWN;
    DrvDebug(3, "OBD Message:%s", line);
    const size_t n = strnlen(line, kObdLineSize);
    // The rest of the function builds on this test: the line fits the local buffer, its last two
    // characters can be cut off, and the search for '=' cannot return null.
    if (n < 2 || n >= size_t(kObdLineSize) || line[n - 2] != '\r' || line[n - 1] != '\n' ||
        !std::memchr(line, '=', n)) {
        DrvDebug(-1, "Unknown OBD Message 2:%s\n", line);
        return OBD_RESULT_UNKNOWN;
    }
    // Loaded once so that the null test and the call use the same pointer. The line is logged
    // before its name is examined, so unknown messages are recorded too.
    CLog* log = obdLog_.load();
    if (log && obdLogEnable_.load() == 1) log->OBDLogPush(line);

    char text[kObdLineSize];
    // Copies the line without CR LF and splits it at the first '=': "OBD+SRR+BAT=12600" becomes
    // the name "OBD+SRR+BAT" and the value "12600".
    std::memcpy(text, line, n - 2);
    text[n - 2] = '\0';
    char* eq = std::strchr(text, '=');
    *eq = '\0';
    const char* name = text;
    const char* value = eq + 1;
    const bool ok = std::strcmp(value, "OK") == 0;

    if (std::strcmp(name, "OBD+SBR+BRP") == 0) {
        if (ok) {
            DrvDebug(0, "Broadcasting Stop OK.\n");
            return OBD_RESULT_STOP;
        }
        DrvDebug(-1, "Broadcasting Stop Fail(%d):%s\n", 1, value);
        return 1;
    }
    if (std::strcmp(name, "OBD+INF+VER") == 0) {
        const char* comma = std::strchr(value, ',');
        // Only a version of exactly four characters before the first comma is stored. Anything
        // else keeps the previous text, yet the reply still counts as a version answer.
        if (comma && comma - value == 4) {
            {
                std::lock_guard<std::mutex> lock(infoLock_);
                std::memcpy(version_, value, 4);
                version_[4] = '\0';
            }
            DrvDebug(0, "OBD FW Version:%.4s\n", value);
        }
        DrvDebug(3, "OBD Version:%s\n", value);
        return OBD_RESULT_VERSION;
    }
    if (std::strcmp(name, "OBD+SRR+BAT") == 0) {
        if (!ValidationCheck(OBD_CHECK_NUMBER, value)) {
            DrvDebug(-1, "OBD Battery Fail(%d):%s\n", OBD_RESULT_BATTERY_FAIL, value);
            return OBD_RESULT_BATTERY_FAIL;
        }
        const int mv = SaturatedInt(value);
        battery_ = mv;
        // The value is in mV: 12600 selects the 12 V system, 18000 and above the 24 V system.
        SetVoltageType(mv > 17999 ? 24 : 12);
        DrvDebug(0, "OBD Battery:%d(System Voltage Type:%d)\n", mv, voltageType_.load());
        return OBD_RESULT_BATTERY;
    }
    static const struct {
        const char* name;
        int result;
        const char* okText;
        const char* failText;
    } kReplies[] = {
        {"OBD+INF+PWR", OBD_RESULT_POWER, "Power Setting OK.\n", "Power Setting Fail(%d):%s\n"},
        {"OBD+SBR+BMC", OBD_RESULT_MESSAGE_CONFIG, "Broadcasting OK.\n", "Broadcasting Fail(%d):%s\n"},
        {"OBD+SBR+BRT", OBD_RESULT_BROADCAST_START, "Broadcasting Start OK.\n", "Broadcasting Start Fail(%d):%s\n"},
    };
    for (const auto& reply : kReplies) {
        if (std::strcmp(name, reply.name) != 0) continue;
        if (ok) {
            DrvDebug(0, "%s", reply.okText);
            return reply.result;
        }
        // The failure code is the success code plus one, so each of these results needs its
        // failure value directly after it in the enumeration. Each failText must take an int and a
        // string, in that order.
        DrvDebug(-1, reply.failText, reply.result + 1, value);
        return reply.result + 1;
    }
    if (std::strcmp(name, "OBD+SBR+MES") == 0) return ParseBroadcast(value);
    DrvDebug(-1, "Unknown OBD Message 1:%s=%s\n", name, value);
    return OBD_RESULT_UNKNOWN;
}

// Writes only to message_; CommitMessage publishes it later. "*", "X" and malformed texts clear
// the field's valid flag, and the published value then stays as it was.
bool CObd::TakeField(int index, const char* text)
{
    const char* field = kFieldNames[index];
    Message& m = message_;
    bool taken = false;
    if (std::strcmp(text, "*") != 0 && std::strcmp(text, "X") != 0) {
        switch (index) {
            case 1:  // RPM: a number or "E"
                if (std::strcmp(text, "E") == 0) {
                    m.rpm = kEngineRunning;
                    DrvDebug(4, "OBD Message RPM:E\n");
                    taken = true;
                    break;
                }
                if ((taken = ValidationCheck(OBD_CHECK_NUMBER, text) != 0)) {
                    m.rpm = uint16_t(SaturatedInt(text));
                    DrvDebug(4, "OBD Message RPM:%d\n", m.rpm);
                }
                break;
            case 0:
            case 2:
            case 3:
            case 4:
            case 8:
                if ((taken = ValidationCheck(OBD_CHECK_NUMBER, text) != 0)) {
                    const int32_t v = SaturatedInt(text);
                    // The narrower fields keep only the low bits: a speed of 300 is stored as 44.
                    // The log line below shows the stored value, not the text received.
                    if (index == 0) m.speed = uint8_t(v);
                    if (index == 2) m.battery = uint16_t(v);
                    if (index == 3) m.distance = v;
                    if (index == 4) m.acp = uint8_t(v);
                    if (index == 8) m.swa = v;
                    const int shown = index == 0 ? m.speed : index == 2 ? m.battery : index == 4 ? m.acp : v;
                    DrvDebug(4, "OBD Message %s:%d\n", field, shown);
                }
                break;
            case 5:
            case 6:
            case 7:
            case 10: {
                const int on = OnOff(text);
                if ((taken = on >= 0)) {
                    if (index == 5) m.fbk = uint8_t(on);
                    if (index == 10) m.sbk = uint8_t(on);
                    // RLL is bit 0 and LLL is bit 1 of the same byte, so both ON give 3. The byte
                    // starts at 0 for every broadcast.
                    if (index == 6) m.lamp = uint8_t(on ? m.lamp | 1 : m.lamp & ~1);
                    if (index == 7) m.lamp = uint8_t(on ? m.lamp | 2 : m.lamp & ~2);
                    DrvDebug(4, "OBD Message %s:%d\n", field, index == 6 || index == 7 ? m.lamp : on);
                }
                break;
            }
            case 9:
                // strchr also finds the terminator, so an empty text has to be ruled out first.
                // The test of the second character rejects longer texts that merely begin with a
                // gear letter.
                if ((taken = text[0] && !text[1] && std::strchr("DNPRS", text[0]))) {
                    m.gear = text[0];
                    DrvDebug(4, "OBD Message GEP:%c\n", m.gear);
                }
                break;
            default:
                break;
        }
    }
    if (!taken) DrvDebug(3, "OBD Message Invalid %s:%s\n", field, text);
    m.valid[index] = taken ? 1 : 0;
    return taken;
}

int CObd::ParseBroadcast(const char* value)
{
    std::memset(&message_, 0, sizeof message_);
    const char* p = value;
    for (int index = 0; index < kObdFieldCount; ++index) {
        // p is null once a field had no comma after it. A message of ten fields therefore fails
        // here at index 10, before anything is published.
        if (!p) {
            DrvDebug(-1, "Broadcasting Message is underlow error(%d):%d/%d\n", OBD_RESULT_BROADCAST_ERROR, index,
                     kObdFieldCount);
            return OBD_RESULT_BROADCAST_ERROR;
        }
        const char* comma = std::strchr(p, ',');
        const size_t length = comma ? size_t(comma - p) : std::strlen(p);
        char field[kObdLineSize];
        // The field fits because ParseMessage has already limited the whole line to less than
        // kObdLineSize; a caller passing other text must keep to that limit.
        std::memcpy(field, p, length);
        field[length] = '\0';
        if (std::strcmp(field, "ERROR") == 0) {
            DrvDebug(-1, "OBD Message - error message. Invalid:%s\n", value);
            return OBD_RESULT_BROADCAST_ERROR;
        }
        TakeField(index, field);
        p = comma ? comma + 1 : nullptr;
    }
    // After the eleventh field p is null, or points behind one more comma. A bare trailing comma
    // is accepted, further text discards the whole message.
    if (p && *p) {
        DrvDebug(-1, "Broadcasting Message is overlow error(%d):%s\n", OBD_RESULT_BROADCAST_ERROR, p);
        return OBD_RESULT_BROADCAST_ERROR;
    }
    CommitMessage();
    return OBD_RESULT_BROADCAST;
}

// Publishes the parsed message under one lock. A field without its valid flag leaves the last
// known value in info_.
void CObd::CommitMessage()
{
    Message& m = message_;
    std::lock_guard<std::mutex> lock(infoLock_);
    if (m.valid[0]) {
        info_.speed = m.speed;
        UpdateSpeedExtremes(m.speed);
    }
    if (m.valid[1]) {
        if (m.rpm == kEngineRunning) {
            engine_ = 1;
            // The marker is replaced by 0 before the economy level is worked out; otherwise
            // EconomyLevel would take 69 as a real engine speed.
            m.rpm = 0;
            info_.rpm = 0;
            lowRpm_ = 0;
        } else {
            info_.rpm = m.rpm;
            // With a numeric rpm the engine counts as running from 350 upwards; 349 is still off.
            engine_ = m.rpm > 349 ? 1 : 0;
            UpdateRpmExtremes(m.rpm);
        }
    }
    if (m.valid[2]) {
        info_.battery = m.battery;
        battery_ = m.battery;
    }
    if (m.valid[3]) {
        info_.distance = m.distance;
        lastDistance_ = m.distance;
    }
    if (m.valid[4]) info_.acp = m.acp;
    if (m.valid[5]) info_.fbk = m.fbk;
    // Both indicators share one byte, so it is taken only when both were valid. With just one of
    // them the other bit would wrongly read as off.
    if (m.valid[6] && m.valid[7]) info_.lamp = m.lamp;
    if (m.valid[8]) info_.swa = m.swa;
    if (m.valid[9]) info_.gear = m.gear;
    if (m.valid[10]) info_.sbk = m.sbk;
    // Needs speed and rpm from the same broadcast, as a missing one is 0 in message_ and would
    // give a false level.
    if (m.valid[0] && m.valid[1]) {
        m.economy = uint8_t(EconomyLevel(m.speed, m.rpm));
        info_.economy = m.economy;
    }
    DrvDebug(3, "%d km/h, %d RPM, %d km, %d mVolt, ACP=%d, FBK=%d, LAMP:%d, SWA:%d, GEAR:%c, SBK:%d, ECO:%d\n",
             info_.speed, info_.rpm, info_.distance, info_.battery, info_.acp, info_.fbk, info_.lamp, info_.swa,
             info_.gear ? info_.gear : ' ', info_.sbk, info_.economy);
}
