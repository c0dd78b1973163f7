// The unit is its own root: no path is mapped.
#include "bbroot.h"

std::string BBRoot()
{
    return std::string();
}

std::string BBPath(const std::string& unitPath)
{
    return unitPath;
}

std::string BBUnitPath(const std::string& hostPath)
{
    return hostPath;
}

void BBRequireSandbox(const char* program)
{
    (void)program;
}
