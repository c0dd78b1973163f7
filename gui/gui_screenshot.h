// Saves what the panel shows as a 24-bit BMP file in /mnt/mmc/SCREENSHOT,
// named by the unit's wall clock to the millisecond
// ("YYYYMMDD-HHMMSS-mmm.bmp"). Rows bottom-up, each padded to 4 bytes; on a
// 32-bit display a pixel of alpha 0 is written magenta (FF 00 FF). A shot
// that cannot be written whole leaves no file.
#pragma once

void ScreenShot(void);
