// Power of the simulated board. Host build only (on the unit the hardware
// does all of this); the GPIO calls reach it through gpio_line.h.
//
// The unit stays powered while its power-hold line (GPIO 363) is high or its
// supply (DC) is present. Releasing the line with no supply is a power cut:
// "power off" goes to sim/power.log and every process of the unit (its
// environment holds our BB_ROOT) ends at once, and so does the caller, as on
// the board. A reboot ("reboot -nf" through the command runner, the fake
// sim/bin/reboot) records "reboot ..." and ends the unit's processes the
// same way; whoever runs the unit starts it again.
//
// The unit's processes are one process group, made by whoever starts the
// unit (scripts/run-unit through "bbsim unit run", a test's sandbox): its
// leader lives as long as the unit and is recorded in sim/unit.pgid; every
// program the unit starts inherits the group. A power cut or a reboot ends
// that group and nothing else, so whoever runs the unit from outside
// (scripts/run-unit, the PMIC's watchdog chip) is never in it and survives.
// sim/outside.pids lists those outside helpers for people and tools.
//
// The supply is the one the battery driver measures: the ADC file gp1data.
// A sandbox without that file has no supply model and is never cut.
#pragma once
#include <string>
#include <sys/types.h>

constexpr int kPowerHoldGpio = 363;
constexpr const char* kSupplyAdcPath = "/sys/devices/platform/gpadc_iio/gp1data";
constexpr const char* kSupplyAdc2Path = "/sys/devices/platform/gpadc_iio/gp2data";
constexpr const char* kAccLinePath = "/sys/devices/platform/soc/gpiokey/acc_raw";
constexpr const char* kPowerLogPath = "/sim/power.log";
constexpr const char* kOutsidePidsPath = "/sim/outside.pids";
constexpr const char* kUnitGroupPath = "/sim/unit.pgid";

// The supply as the battery driver reads it: the ADC count converted and
// corrected as the driver does (supply_adc.h), with the rear camera in use
// when one is connected on the board. A supply of V volts is written so that
// this gives V * 1000 as closely as the ADC allows.
constexpr int kDcOutMillivolts = 6100;  // at or below: the supply is lost

// Whether the simulated board has a rear camera connected: a decoder status
// (sys/devices/platform/n5/status0 to status2, hex) from 1 to 254. The
// supervisor counts it as in use as well, but in park mode with the rear
// camera switched off for parking.
bool PowerModelRearCameraConnected();
// The ADC count the battery driver reads as closest to `millivolts`.
int PowerModelAdcForMillivolts(int millivolts, bool rearCamera);
// Supply voltage in millivolts as the driver reads it; false when there is
// no ADC file.
bool PowerModelSupplyMillivolts(int* millivolts);
// True unless the simulated supply is at or below the DC-out level.
bool PowerModelDcPresent();

// A GPIO pin driven (through gpio_line.h): the power-hold line released
// without a supply cuts the power.
void PowerModelLineDriven(int pin, int level);

// Appends `event` as one line to sim/power.log (synced). False without a
// sandbox or when the log cannot be written.
bool PowerModelLog(const char* event);

// Appends `event` as one line to sim/power.log and ends the unit's process
// group and the caller. Does nothing and returns without a sandbox.
void PowerModelCut(const char* event);

// Sends SIGKILL to the unit's process group. A caller inside the group (but
// its leader) leaves it first and lives on, as the watchdog chip does.
// Returns 1 when a group was signalled, 0 when no unit runs or without a
// sandbox.
int PowerModelKillUnit();

// The record of the unit's group, sim/unit.pgid: "PGID STARTTIME", the
// leader's pid (the group's id) and its start time (/proc/PID/stat, clock
// ticks after boot), so that a record left behind never names a group of
// another program that got the same number.
// Records `leader`, which leads its own process group, as the unit's group.
bool PowerModelSetUnitGroup(pid_t leader);
// The unit's process group while its recorded leader lives; -1 when none.
pid_t PowerModelUnitGroup();
// Removes the record when it names `leader`.
void PowerModelClearUnitGroup(pid_t leader);

// Sleep of the SoC (sim_sleep.h has the board's side). A board attribute
// written by an echo of the command runner reaches the model here, after the
// file was written: "mem" into sys/power/state suspends (below), a value of
// register 0x84 into sys/class/axp/axp_reg sets the core voltage that
// "bbsim state" shows (sim/core_voltage). Other writes change nothing more.
void PowerModelBoardWrite(const std::string& unitPath, const std::string& text);

// The suspend: clears the G-sensor's latched wake status, records itself in
// sim/suspend, appends "suspend" to sim/power.log and blocks the caller until
// the first wake source, then appends "resume SOURCE" and returns SOURCE:
//   "timer"   the period of sys/power/sunxi_debug/time_to_wakeup_ms (ms,
//             0: none) since the write, or "bbsim wake timer"; the physical
//             time (sim/timebase) then moves on so that exactly the period
//             has passed since the write, which moves the unit's clock and
//             the clock chip alike;
//   "acc"     the ignition line turns on, or "bbsim wake acc";
//   "gsensor" an armed shock (a new "gsensor" interrupt), or
//             "bbsim wake gsensor";
//   "dc"      the supply falls to the DC-out level;
//   "stop"    PowerModelSuspendAbort (the supervisor's orderly stop).
// Without a sandbox it returns "stop" at once.
std::string PowerModelSuspend();
// Ends a pending suspend of this process with "stop"; every later suspend of
// the process returns at once (the program is stopping). Safe from any thread.
void PowerModelSuspendAbort();
