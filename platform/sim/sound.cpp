// "bbsim state" lines of the sound codec and the player: the speaker's
// playback level, whether the microphone's line-input path is on, and the
// sound the fake aplay plays now (from sim/sound.log).
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bbsim.h"
#include "sim_codec.h"

namespace {

// The line-input capture path is on when its switch and its three capture
// levels are all up.
bool MicPathOn(const std::vector<SimCodecElement>& elements)
{
    for (const char* name :
         {"LADC input Mixer LINEINL", "ADC volume", "ADC input gain control", "AIF1 ADC timeslot 0 volume"}) {
        const SimCodecElement* e = SimCodecFind(elements, name);
        if (!e || e->value <= 0) return false;
    }
    return true;
}

// The latest sound started and not yet ended or stopped.
std::string Playing(const std::string& log)
{
    std::vector<std::string> started;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 5, "play ") == 0) {
            std::string path = line.substr(5);
            path = path.substr(0, path.rfind(" lineout="));
            started.push_back(path);
        } else if (line.compare(0, 4, "end ") == 0 || line.compare(0, 5, "stop ") == 0) {
            const std::string path = line.substr(line.find(' ') + 1);
            for (auto it = started.rbegin(); it != started.rend(); ++it) {
                if (*it == path) {
                    started.erase(std::next(it).base());
                    break;
                }
            }
        }
    }
    return started.empty() ? "none" : started.back();
}

}  // namespace

BBSIM_STATE(sound)
{
    std::vector<SimCodecElement> elements;
    if (!SimCodecRead(&elements)) {
        out << "speaker: no codec\n";
        out << "mic path: off\n";
    } else {
        const SimCodecElement* lineout = SimCodecFind(elements, "lineout volume");
        out << "speaker: lineout ";
        if (lineout)
            out << lineout->value << "/" << lineout->max << "\n";
        else
            out << "none\n";
        out << "mic path: " << (MicPathOn(elements) ? "on" : "off") << "\n";
    }
    out << "sound: " << Playing(bbsim::ReadText("/sim/sound.log")) << "\n";
}
