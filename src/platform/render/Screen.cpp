/*
 * Keeps one record of the surface's size, density and mode for the whole process; the getters read
 * it, and the setters overwrite it without locking.
 */
#include "platform/render/Screen.h"

#include <algorithm>

#include "platform/render/Window.h"

namespace eng {

namespace {
struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = Screen::kFallbackDpi;
    bool fullscreen = false;
};
ScreenState& State() {
    // Built on the first call, so the getters return the defaults before any setter has run.
    static ScreenState s;
    return s;
}
} // namespace

int Screen::width() {
    return State().width;
}
int Screen::height() {
    return State().height;
}
float Screen::dpi() {
    return State().dpi;
}
bool Screen::fullScreen() {
    return State().fullscreen;
}

void Screen::SetResolution(int width, int height, bool fullscreen) {
    width = std::clamp(width, 16, 8192);
    height = std::clamp(height, 16, 8192);
    // With a usable window the record is left alone here; the getters change only once
    // SetFromWindow is called.
    if (Window* w = Window::Current(); w && w->ok()) {
        w->SetFullscreen(fullscreen);
        // A fullscreen request drops the given size.
        if (!fullscreen) w->SetSize(width, height);
        return;
    }
    State().width = width;
    State().height = height;
    State().fullscreen = fullscreen;
}

void Screen::SetHeadless(int width, int height, float dpi) {
    State().width = std::clamp(width, 1, 8192);
    State().height = std::clamp(height, 1, 8192);
    State().dpi = dpi >= 0 ? dpi : kFallbackDpi; // 0 stands for a device that reports no density
    State().fullscreen = false;
}

void Screen::SetFromWindow(int width, int height, float dpi, bool fullscreen) {
    // A 0 × 0 window is stored as 1 × 1.
    State().width = std::max(width, 1);
    State().height = std::max(height, 1);
    // Unlike in SetHeadless, 0 also becomes 160 here.
    State().dpi = dpi > 0 ? dpi : kFallbackDpi;
    State().fullscreen = fullscreen;
}

} // namespace eng
