// bbartwork: the GUI's stand-in artwork. The unit's own pictures are not
// ours to ship; this writes one PNG for every distinct file of the image
// table, at the size the screens draw it (artwork_sizes.h), so a screenshot
// shows which image lies where:
//  - an opaque body coloured by its look: "_nor" blue, "_hover" orange,
//    "_disable" grey, anything else slate;
//  - a two-pixel border of alpha 128 and transparent corners;
//  - its own name in small white type, wrapped at '_' and '-'.
// Files go to OUTDIR followed by their unit path, e.g.
// OUTDIR/mnt/blackbox/upgrade/touch_bg.png. The same build writes the same
// bytes every time.
//   bbartwork FONT.ttf OUTDIR
// With --wallpapers it writes the screen saver's 20 wallpapers instead,
// OUTDIR/mnt/blackbox/res/orbelin_wifi_no_lcd/wallpaper/01.png to 20.png:
// the whole screen (480 x 320) in one opaque colour each, its number drawn
// large in the middle.
//   bbartwork --wallpapers FONT.ttf OUTDIR
#include <SDL_ttf.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "artwork_sizes.h"
#include "gui_resource.h"
#include "png_file.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

Rgb LookColour(const std::string& name)
{
    if (name.find("_disable") != std::string::npos) return {107, 107, 107};
    if (name.find("_hover") != std::string::npos) return {217, 130, 43};
    if (name.find("_nor") != std::string::npos) return {46, 92, 138};
    return {47, 62, 70};
}

bool MakeDirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The name without ".png", as lines that fit `width` pixels in `font`.
std::vector<std::string> Wrap(TTF_Font* font, const std::string& label, int width)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : label) {
        word += c;
        if (c == '_' || c == '-') {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : words) {
        int tw = 0;
        const std::string joined = line + w;
        TTF_SizeUTF8(font, joined.c_str(), &tw, nullptr);
        if (!line.empty() && tw > width) {
            lines.push_back(line);
            line = w;
        } else {
            line = joined;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

class Artist {
public:
    explicit Artist(const char* fontFile) : fontFile_(fontFile) {}
    ~Artist()
    {
        for (auto& f : fonts_) TTF_CloseFont(f.second);
    }
    Artist(const Artist&) = delete;
    Artist& operator=(const Artist&) = delete;

    TTF_Font* Font(int size)
    {
        auto it = fonts_.find(size);
        if (it != fonts_.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(fontFile_, size);
        if (f) fonts_[size] = f;
        return f;
    }

    // RGBA rows of the stand-in for `name` at w x h.
    bool Paint(const std::string& name, int w, int h, std::vector<uint8_t>* rgba)
    {
        const Rgb body = LookColour(name);
        rgba->assign(size_t(w) * size_t(h) * 4, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &(*rgba)[(size_t(y) * size_t(w) + size_t(x)) * 4];
                const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
                p[0] = body.r, p[1] = body.g, p[2] = body.b;
                p[3] = dx + dy < 2 ? 0 : std::min(dx, dy) < 2 ? 128 : 255;
            }
        }
        return Label(name.substr(0, name.size() - 4), w, h, rgba);
    }

    // RGBA rows of wallpaper n (1..20): its own colour around the wheel,
    // its number in white.
    bool PaintWallpaper(int n, int w, int h, std::vector<uint8_t>* rgba)
    {
        static const Rgb kColours[] = {
            {153, 61, 61},  {153, 89, 61},  {153, 117, 61}, {153, 146, 61}, {131, 153, 61},
            {102, 153, 61}, {74, 153, 61},  {61, 153, 77},  {61, 153, 105}, {61, 153, 134},
            {61, 143, 153}, {61, 114, 153}, {61, 86, 153},  {70, 61, 153},  {99, 61, 153},
            {127, 61, 153}, {153, 61, 150}, {153, 61, 121}, {153, 61, 93},  {110, 110, 110},
        };
        const Rgb c = kColours[(n - 1) % 20];
        rgba->assign(size_t(w) * size_t(h) * 4, 255);
        for (size_t i = 0; i < rgba->size(); i += 4) (*rgba)[i] = c.r, (*rgba)[i + 1] = c.g, (*rgba)[i + 2] = c.b;
        TTF_Font* font = Font(160);
        if (!font) return false;
        char number[8];
        std::snprintf(number, sizeof number, "%02d", n);
        SDL_Surface* text = TTF_RenderUTF8_Blended(font, number, SDL_Color{255, 255, 255, 0});
        if (!text) return false;
        Blend(text, (w - text->w) / 2, (h - text->h) / 2, w, h, rgba);
        SDL_FreeSurface(text);
        return true;
    }

private:
    // The largest small size at which the wrapped name fits, else the smallest, clipped.
    bool Label(const std::string& label, int w, int h, std::vector<uint8_t>* rgba)
    {
        std::vector<std::string> lines;
        TTF_Font* font = nullptr;
        for (int size = 11; size >= 6; --size) {
            font = Font(size);
            if (!font) return false;
            lines = Wrap(font, label, w - 4);
            int widest = 0;
            for (const auto& l : lines) {
                int tw = 0;
                TTF_SizeUTF8(font, l.c_str(), &tw, nullptr);
                widest = std::max(widest, tw);
            }
            if (widest <= w - 4 && int(lines.size()) * TTF_FontLineSkip(font) <= h - 4) break;
        }
        const int skip = TTF_FontLineSkip(font);
        int top = (h - int(lines.size()) * skip) / 2;
        for (const std::string& line : lines) {
            SDL_Surface* text = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 0});
            if (!text) return false;
            Blend(text, (w - text->w) / 2, top, w, h, rgba);
            SDL_FreeSurface(text);
            top += skip;
        }
        return true;
    }

    // White glyphs over the body by their coverage; the body keeps its alpha.
    static void Blend(SDL_Surface* text, int left, int top, int w, int h, std::vector<uint8_t>* rgba)
    {
        SDL_LockSurface(text);
        for (int y = 0; y < text->h; ++y) {
            const int ty = top + y;
            if (ty < 0 || ty >= h) continue;
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(text->pixels) + y * text->pitch);
            for (int x = 0; x < text->w; ++x) {
                const int tx = left + x;
                if (tx < 0 || tx >= w) continue;
                const unsigned a = (row[x] & text->format->Amask) >> text->format->Ashift;
                uint8_t* p = &(*rgba)[(size_t(ty) * size_t(w) + size_t(tx)) * 4];
                if (p[3] == 0) continue;
                for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * (255 - a) + 255 * a + 127) / 255);
            }
        }
        SDL_UnlockSurface(text);
    }

    const char* fontFile_;
    std::map<int, TTF_Font*> fonts_;
};

}  // namespace

namespace {

int WriteWallpapers(const char* fontFile, const std::string& out)
{
    if (TTF_Init() < 0) {
        std::fprintf(stderr, "bbartwork: TTF_Init: %s\n", TTF_GetError());
        return 1;
    }
    int rc = 0;
    {
        Artist artist(fontFile);
        std::vector<uint8_t> rgba;
        const std::string dir = out + "/mnt/blackbox/res/orbelin_wifi_no_lcd/wallpaper";
        for (int n = 1; n <= 20 && rc == 0; ++n) {
            char name[8];
            std::snprintf(name, sizeof name, "%02d.png", n);
            const std::string path = dir + "/" + name;
            if (!MakeDirs(dir) || !artist.PaintWallpaper(n, 480, 320, &rgba) ||
                !BBPngWrite(path, 480, 320, 4, rgba.data())) {
                std::fprintf(stderr, "bbartwork: cannot make %s (%s)\n", path.c_str(), TTF_GetError());
                rc = 1;
            }
        }
        if (rc == 0) std::printf("bbartwork: 20 wallpapers in %s\n", dir.c_str());
    }
    TTF_Quit();
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--wallpapers") == 0) return WriteWallpapers(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bbartwork [--wallpapers] FONT.ttf OUTDIR\n");
        return 2;
    }
    const std::string out = argv[2];
    // One file per distinct path; every id naming it must agree on its size.
    struct Job {
        int id, w, h;
    };
    std::map<std::string, Job> files;
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) {
        int w = 0, h = 0;
        ArtworkSizeOf(id, &w, &h);
        auto [it, added] = files.emplace(ImagePathTable[id], Job{id, w, h});
        if (!added && (it->second.w != w || it->second.h != h)) {
            std::fprintf(stderr, "bbartwork: %s is %dx%d as id %d but %dx%d as id %d\n", ImagePathTable[id],
                         it->second.w, it->second.h, it->second.id, w, h, id);
            return 1;
        }
    }
    if (TTF_Init() < 0) {
        std::fprintf(stderr, "bbartwork: TTF_Init: %s\n", TTF_GetError());
        return 1;
    }
    int rc = 0;
    {
        Artist artist(argv[1]);
        std::vector<uint8_t> rgba;
        for (const auto& f : files) {
            const std::string path = out + f.first;
            const std::string name = f.first.substr(f.first.rfind('/') + 1);
            if (!MakeDirs(path.substr(0, path.rfind('/'))) || !artist.Paint(name, f.second.w, f.second.h, &rgba) ||
                !BBPngWrite(path, f.second.w, f.second.h, 4, rgba.data())) {
                std::fprintf(stderr, "bbartwork: cannot make %s (%s)\n", path.c_str(), TTF_GetError());
                rc = 1;
                break;
            }
        }
        if (rc == 0) std::printf("bbartwork: %zu images in %s\n", files.size(), out.c_str());
    }
    TTF_Quit();
    return rc;
}
