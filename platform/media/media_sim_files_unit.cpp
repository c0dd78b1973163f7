/*
 * Provides empty simulation file access: reading and taking report failure and leave content
 * untouched, and writes are dropped.
 */
#include "media_sim_files.h"

bool MediaSimReadFile(const std::string& name, std::string* content)
{
    (void)name;
    (void)content;
    return false;
}

bool MediaSimTakeFile(const std::string& name, std::string* content)
{
    (void)name;
    (void)content;
    return false;
}

void MediaSimWriteFile(const std::string& name, const std::string& content)
{
    (void)name;
    (void)content;
}
