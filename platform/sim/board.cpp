// bbsim commands for the board's lines: ignition (ACC), supply voltage and
// the SoC temperature, and their lines in "bbsim state".
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "bbsim.h"
#include "board_io.h"
#include "power_model.h"
#include "sim_sleep.h"

namespace {

const char kThermalPath[] = "/sys/devices/virtual/thermal/thermal_zone0/temp";

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The chips present on a bus directory, in address order.
std::vector<std::string> Chips(const std::string& busDir)
{
    std::vector<std::string> chips;
    DIR* dir = opendir(bbsim::Path(busDir).c_str());
    if (!dir) return chips;
    while (struct dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() == 4 && name.compare(0, 2, "0x") == 0) chips.push_back(name);
    }
    closedir(dir);
    std::sort(chips.begin(), chips.end());
    return chips;
}

}  // namespace

// The ACC input is active low: 0 while the ignition is on.
BBSIM_COMMAND(acc, "on|off", "ignition line")
{
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return bbsim::Usage("acc");
    const std::string before = Trim(bbsim::ReadText(kAccLinePath));
    const std::string level = args[0] == "on" ? "0" : "1";
    if (!bbsim::WriteText(kAccLinePath, level + "\n")) {
        std::fprintf(stderr, "bbsim: cannot write %s\n", kAccLinePath);
        return 1;
    }
    // Each change of the line is an interrupt of the ACC input.
    if (before != level) SimInterruptAdd("acc");
    return 0;
}

// The supply as the ADC sees it: the count that the battery driver, after
// its corrections (with the rear camera in use when one is connected), reads
// as V volts; at or below 6.1 V the supply counts as lost (DC out).
BBSIM_COMMAND(volt, "V", "supply voltage in volts (0 to 30), as the supervisor reads it")
{
    double volts = 0;
    if (args.size() != 1 || !bbsim::ParseNumber(args[0], 0.0, 30.0, &volts)) return bbsim::Usage("volt");
    const int mv = int(std::lround(volts * 1000.0));
    const int adc = PowerModelAdcForMillivolts(mv, PowerModelRearCameraConnected());
    if (!bbsim::WriteText(kSupplyAdcPath, std::to_string(adc) + "\n")) {
        std::fprintf(stderr, "bbsim: cannot write %s\n", kSupplyAdcPath);
        return 1;
    }
    return 0;
}

BBSIM_COMMAND(temp, "C", "SoC temperature in degrees C (-40 to 150)")
{
    double celsius = 0;
    if (args.size() != 1 || !bbsim::ParseNumber(args[0], -40.0, 150.0, &celsius)) return bbsim::Usage("temp");
    long milli = std::lround(celsius * 1000.0);
    if (!bbsim::WriteText(kThermalPath, std::to_string(milli) + "\n")) {
        std::fprintf(stderr, "bbsim: cannot write %s\n", kThermalPath);
        return 1;
    }
    return 0;
}

BBSIM_STATE(lines)
{
    std::string acc = Trim(bbsim::ReadText(kAccLinePath));
    out << "acc: " << (acc.empty() || std::atoi(acc.c_str()) <= 0 ? "on" : "off")
        << (acc.empty() ? " (no line file)" : "") << "\n";

    int mv = 0;
    if (PowerModelSupplyMillivolts(&mv)) {
        // Printed as the supervisor prints its voltage (a float of volts).
        char buf[96];
        std::snprintf(buf, sizeof buf, "supply: %.1f V (adc %s), DC %s\n", double(float(mv / 1000.0)),
                      Trim(bbsim::ReadText(kSupplyAdcPath)).c_str(), mv > kDcOutMillivolts ? "present" : "out");
        out << buf;
    } else {
        out << "supply: not simulated\n";
    }

    std::string temp = Trim(bbsim::ReadText(kThermalPath));
    if (temp.empty()) {
        out << "temperature: not simulated\n";
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "temperature: %.1f C\n", std::atol(temp.c_str()) / 1000.0);
        out << buf;
    }

    std::string hold = Trim(bbsim::ReadText("/sys/class/gpio/gpio" + std::to_string(kPowerHoldGpio) + "/value"));
    out << "power hold (gpio " << kPowerHoldGpio << "): "
        << (hold.empty()  ? "not driven"
            : hold == "0" ? "low"
                          : "high")
        << "\n";

    for (const char* bus : {"/dev/i2c-2", "/dev/i2c-3"}) {
        out << "i2c " << (bus + 5) << ":";
        std::vector<std::string> chips = Chips(bus);
        if (chips.empty()) out << " no chips";
        for (const auto& c : chips) out << " " << c;
        out << "\n";
    }
}
