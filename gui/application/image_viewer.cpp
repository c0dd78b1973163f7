/*
 * Scans one folder into a table of path slots and draws the listed pictures one at a time. Reload
 * allocates the table if needed, fills it through ScanImages and shows the first picture; a touch
 * release then moves m_imageIndex and draws again. The scan and the paging keep to m_imageTotal,
 * which counts the filled slots, while Exit frees the slots whatever that count is.
 */
#include "image_viewer.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "bbroot.h"
#include "card_path.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "screen_events.h"
#include "system_msg.h"

namespace {

constexpr int W = 480;
constexpr int H = 320;
const char kFolder[] = "/mnt/mmc";

// Takes the extension without its dot and ignores case, so both "JPG" and "jpg" pass, while "jpeg"
// does not.
bool PictureExtension(const char* ext)
{
    return strcasecmp(ext, "png") == 0 || strcasecmp(ext, "jpg") == 0 || strcasecmp(ext, "bmp") == 0;
}

}  // namespace

CImageViewer::CImageViewer(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CScreen(id, name, "BB_DEBUG_IMAGEVIEWER", surface, fonts)
{
}

CImageViewer::~CImageViewer()
{
    Close();
}

void CImageViewer::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
    if (m_imagePaths) {
        for (int i = 0; i < IMAGE_VIEWER_MAX; ++i) bbMemFree(m_imagePaths[i]);
        bbMemFree(m_imagePaths);
        m_imagePaths = nullptr;
    }
    m_imageTotal = 0;
}

// Null for an index outside 0 to m_imageTotal - 1 and after Exit, as slots past the count may hold
// text of an earlier scan.
const char* CImageViewer::ImagePath(int index) const
{
    return m_imagePaths && index >= 0 && index < m_imageTotal ? m_imagePaths[index] : nullptr;
}

void CImageViewer::Reload()
{
    Log(0, "Reload\n");
    // The table outlives a repeated Reload, so it is not allocated again until Exit has set the
    // pointer back to null.
    if (!m_imagePaths) {
        m_imagePaths = static_cast<char**>(bbMemAlloc(int(IMAGE_VIEWER_MAX * sizeof(char*))));
        if (m_imagePaths)
            for (int i = 0; i < IMAGE_VIEWER_MAX; ++i)
                m_imagePaths[i] = static_cast<char*>(bbMemAlloc(IMAGE_VIEWER_PATH));
    }
    m_imageTotal = 0;
    ShowScreenText(1, "Image Scan...", 0, 24);
    ScanImages();
    if (m_imageTotal == 0) {
        ShowScreenText(1, "No Image!", 5, 24);
    } else {
        m_imageIndex = 0;
        ShowImage(0);
    }
    m_exited = 0;
}

void CImageViewer::ScanImages()
{
    Log(0, "folder:%s\n", kFolder);
    // A table that could not be allocated takes the same way out as a folder that does not open,
    // leaving the total at 0.
    DIR* d = m_imagePaths ? BBCardOpenDir(kFolder) : nullptr;
    if (!d) {
        Log(-1, "folder open error - %s\n", kFolder);
        return;
    }
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        struct stat st;
        const std::string unitPath = std::string(kFolder) + "/" + name;
        // Some file systems give no entry type and report DT_UNKNOWN; only then is the extra stat
        // call made.
        const bool folder =
            e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && BBCardStat(unitPath, &st) == 0 && S_ISDIR(st.st_mode));
        if (folder || name[0] == '.') {
            Log(0, "%s/%s subfolder skip\n", kFolder, name);
            continue;
        }
        const char* dot = std::strchr(name, '.');
        if (!dot) {
            Log(0, "no externsion. %s/%s file skip\n", kFolder, name);
            continue;
        }
        if (!PictureExtension(dot + 1)) {
            Log(0, "no image file. %s/%s file skip\n", kFolder, name);
            continue;
        }
        // A slot holds 63 characters: a longer path is not listed rather than cut.
        if (unitPath.size() >= size_t(IMAGE_VIEWER_PATH)) {
            Log(-1, "path too long. %s file skip\n", unitPath.c_str());
            continue;
        }
        char* slot = m_imagePaths[m_imageTotal];
        if (!slot) continue;
        std::snprintf(slot, IMAGE_VIEWER_PATH, "%s", unitPath.c_str());
        Log(0, "insert[%d]:%s\n", m_imageTotal, slot);
        // The count goes up only after the slot is written; the 50th picture makes it 50 and ends
        // the scan, so index 50 is never written.
        if (++m_imageTotal >= IMAGE_VIEWER_MAX) break;
    }
    closedir(d);
    Log(0, "m_imageTotal:%d\n", m_imageTotal);
}

void CImageViewer::ShowImage(int index)
{
    const char* path = ImagePath(index);
    if (!path) return;
    Log(0, "load[%d/%d]:%s\n", index + 1, m_imageTotal, path);
    ShowScreenText(1, path, 0, 16);
    SDL_Surface* image = nullptr;
    GuiLoadImage(&image, path);
    // A picture that does not load leaves just the path text shown above.
    if (!image) return;
    GuiDrawImage(m_surface, GuiMakeRect(0, 0, 0, 0), image);
    GuiFreeSurface(image);
    GuiUpdateRect(m_surface, GuiMakeRect(0, 0, W, H));
}

void CImageViewer::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    Log(-1, "USER event : Not used USER event - %ld\n", long(event.event));
}

void CImageViewer::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    if (!LogMouseEvent(*this, event) || event.event == GUI_MSG_ID_UI_MOUSE_DOWN) return;
    if (m_imageTotal < 2) return;
    // Both ends wrap: with 3 pictures, index 0 goes left to 2 and index 2 goes right to 0. An x of
    // 240 still counts as left.
    if (event.x >= 0 && event.x <= W / 2) {
        m_imageIndex = m_imageIndex == 0 ? m_imageTotal - 1 : m_imageIndex - 1;
        ShowImage(m_imageIndex);
    } else if (event.x > W / 2 && event.x <= W) {
        m_imageIndex = m_imageIndex == m_imageTotal - 1 ? 0 : m_imageIndex + 1;
        ShowImage(m_imageIndex);
    }
}
