// Whether a recorded file still reads as a recording of its kind, checked
// with the platform's media reader: a JPEG picture that decodes, or a video
// file whose first video stream opens and which has a length above 0 (an
// AVI also as long as its own header says).
#pragma once

// unitPath: the file on the unit (a card path). False for a missing file.
bool BBRecordingReadable(const char* unitPath);
