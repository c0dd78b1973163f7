// bbsim setting ID [VALUE]: one value of the unit's settings store, read or
// stored through the store's own code (settings.h), so that the file stays
// as the programs write it (its backup copy, its model line). A running
// program sees a stored value at its next reload.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bbsim.h"
#include "settings.h"
#include "trace.h"

BBSIM_COMMAND(setting, "ID [VALUE]", "print one value of the settings store, or store VALUE (out of range: exit 2)")
{
    int id = 0, value = 0;
    if (args.empty() || args.size() > 2 || !bbsim::ParseInt(args[0], INT_MIN, INT_MAX, &id))
        return bbsim::Usage("setting");
    if (args.size() == 2 && !bbsim::ParseInt(args[1], INT_MIN, INT_MAX, &value)) return bbsim::Usage("setting");
    // The store's own notes (a missing or corrupt file) go to stderr; stdout
    // holds the value alone. No model of our own: the file's is kept.
    BBLogSetStream(stderr);
    SettingSetDebeg(0, nullptr, "bbsim");
    SettingBackupLoad();
    if (GetSettingDefaultValue(id) < 0) {
        std::fprintf(stderr, "bbsim setting: no setting %d\n", id);
        return 2;
    }
    if (args.size() == 1) {
        std::printf("%d\n", GetSettingValue(id));
        return 0;
    }
    if (SaveSettingValue(id, value) <= 0) {
        std::fprintf(stderr, "bbsim setting: %d is out of the range of setting %d; nothing stored\n", value, id);
        return 2;
    }
    if (SettingSave(0) != 1) {
        std::fprintf(stderr, "bbsim setting: cannot write the settings file\n");
        return 1;
    }
    return 0;
}
