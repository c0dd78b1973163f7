// The pipeline's mode switching: drive, park (motion or time-lapse) and
// ready, the seamless and clock switches, the live channel, and what the
// streaming server offers.
#pragma once
#include <cstdint>

int Drive_Start(void);
int Drive_Stop(void);
int DriveToMotion(int mode);
int DriveToTimelapse(int mode);
int MotionToDrive(int mode);
int TimelapseToDrive(int mode);
int RECORD_PZR_SetSeamless(void);
int RECORD_PZR_SetClock(int up);
int RECORD_PZR_LiveChannelChange(int channel);

// Asks the streaming server which protocols it offers and keeps their bits
// (the first 8 bytes of its answer) in the recorder's stream status; the
// pipeline's result.
int RECORD_PZR_StreamingGetInfo(void);
// The protocol bits of the stream status: 1 RTP/RTSP, 2 HLS, 4 WEBRTC.
uint64_t RECORD_PZR_StreamProtocols(void);
