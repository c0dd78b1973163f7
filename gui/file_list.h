// The GUI's index of the recordings on the cards.
// Only its start and end exist yet; the list itself comes with the file list.
#pragma once

void FileListInit(void);
void FileListDeinit(void);
