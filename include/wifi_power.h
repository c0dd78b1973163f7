// The USB Wi-Fi module's power line, driven high to power it. The
// supervisor's Wi-Fi power driver powers the module when it is created and
// off again just before the supervisor starts the link manager, which from
// then on drives the line itself. GPIO 0 is the module's over-current input
// (low on an over-current).
#pragma once

#define WIFI_POWER_GPIO 195
#define WIFI_OVER_CURRENT_GPIO 0
