// The image viewer (id 8, "ImageViewer App"): the picture files at the root
// of the first card (png, jpg, bmp, at most 50), one at a time, paged by a
// touch on the left or the right half of the screen.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"
#include "screen_base.h"

constexpr int IMAGE_VIEWER_MAX = 50;
constexpr int IMAGE_VIEWER_PATH = 64;  // a slot holds a path of at most 63 characters

class CImageViewer : public CScreen {
public:
    CImageViewer(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CImageViewer() override;

    // Frees the image table (safe to repeat).
    void Exit() override;
    // Lists the card's pictures anew and shows the first.
    void Reload() override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void ScanImages();
    void ShowImage(int index);

    int ImageTotal() const { return m_imageTotal; }
    int ImageIndex() const { return m_imageIndex; }
    const char* ImagePath(int index) const;

private:
    char** m_imagePaths = nullptr;
    int32_t m_imageIndex = 0;
    int32_t m_imageTotal = 0;
};
