// The card part of the state machine: helpers its handlers share (the
// handlers themselves are declared through app_ui_handlers.h).
#pragma once

// Removes the folder `folder` (a single name, no '/') of the card mounted at
// `mountPath` (a unit path such as "/mnt/mmc") with everything in it. The
// walk works on directory descriptors: it never follows a symbolic link (a
// link is removed, not what it points to), never leaves the card's file
// system, and does nothing unless a card is mounted at `mountPath`.
// Returns 1 removed, 0 no such folder (or no card mounted there), -1 when
// something could not be removed (what could be removed is gone; errno set).
int AppCardFolderRemove(const char* mountPath, const char* folder);
