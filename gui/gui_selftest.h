// The display self-tests of the start modes IMG, POPUP and CAPTURE.
// Stubs until the screenshot and display self-tests are built: they only log.
#pragma once

// Every image of the image table full screen, one after another.
void ImageSelfTest(void);
// The placeholder windows and popups; capture > 0 saves a screenshot of each.
void PopupSelfTest(int capture);
