/*
 * Both functions are empty, so starting and ending do nothing.
 */
#include "file_list.h"

void FileListInit(void) {}

void FileListDeinit(void) {}
