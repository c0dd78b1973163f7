// The Wi-Fi switch: the link manager started or stopped (9001/9002), the
// Wi-Fi state bytes of TARSK_INFO, the LED, the prompts, and the phone's
// session ended when Wi-Fi goes off. State machine's thread only.
#pragma once

// on 1 switches on, anything else off; audio > 0 announces it; gui > 0 (off
// only) clears the Wi-Fi bytes before the link manager is told. 1 when it
// switched, 0 when Wi-Fi already was in that state.
int AppWifiOnOff(int on, int audio, int gui);
