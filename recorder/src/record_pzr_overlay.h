// Pipeline layer: the text stamped into every recorded frame (title, date and
// time, camera, temperature, voltage, CO2, speed and the last power event)
// and, while the ISP debug mode is on, the debug text drawn into frames. The
// callbacks run on the pipeline's encoder threads, once per frame.
#pragma once
#include <cstdint>

// Overlay line of a front (rear 0) or rear channel into buffer, at most size - 1 characters.
void RECORD_PZR_OverlayCallback(char* buffer, int size, int rear);
// Builds the line from the last user-data sample and the local time; returns
// the characters written (at most size - 1).
int RECORD_PZR_MakeOverlayText(char* buffer, int size, int rear, int ignored, int temperatureFlag, int reason);
// The temperature field is shown while flag > 0 (set at each pipeline initialisation).
void RECORD_PZR_SetOverlayTemperature(int flag);

// Debug text: the ISP data file named on the card and the pipeline's own text,
// drawn into an I420 picture of width x height.
void RECORD_PZR_DebugTextCallback(const char* text, uint8_t* frame, int ignored, int width, int height);
void RECORD_PZR_DrawDebugText(uint8_t* frame, const char* text, int width, int height, int temperatureFlag);
void RECORD_PZR_DebugTextDoubleCallback(uint8_t* frame, const char* text, int x, int y, int width, int height);
void RECORD_PZR_DrawTextDouble(uint8_t* frame, const char* text, int x, int y, int width, int height);
// The overlay line centred near the bottom of a picture (no caller).
void RECORD_PZR_OverlayCenterCallback(uint8_t* frame, int width, int height);
void RECORD_PZR_DrawOverlayCenter(uint8_t* frame, int width, int height);
