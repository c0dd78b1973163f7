// The display self-tests of the start modes IMG, POPUP and CAPTURE. They run
// on the IPC thread before it serves messages and block it meanwhile.
#pragma once

// Every image of the image table full screen, one after another, no pause.
void ImageSelfTest(void);
// The two placeholder windows and seven popups, about two seconds each;
// capture > 0 makes the screenshot folder first and saves a screenshot of
// each (nine files).
void PopupSelfTest(int capture);
