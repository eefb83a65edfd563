#pragma once
// Screen: the size and density of the drawing surface.
//
// Window runs read the window's drawable size (pixels) and the display's dots per inch from SDL
// (kFallbackDpi when SDL reports none). Headless runs use fixed values, 1280×720 at 160 dpi by
// default, which tests may change with SetHeadless.
namespace eng {

class Screen {
  public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;
    /// Dots per inch when the display reports none (a typical phone's "medium density").
    static constexpr float kFallbackDpi = 160.0f;

    /// Drawable width and height in pixels.
    static int width();
    static int height();
    /// Dots per inch of the display (> 0 in window runs; headless tests may set 0).
    static float dpi();
    static bool fullScreen();

    /// Resizes the window (window runs) or the headless surface; width and height are clamped to
    /// 16..8192 pixels.
    static void SetResolution(int width, int height, bool fullscreen);
    /// Sets the headless values (tests). dpi 0 acts as a device that reports none; dpi < 0 takes
    /// kFallbackDpi.
    static void SetHeadless(int width, int height, float dpi = kFallbackDpi);

    /// Called by the window when its size, mode or display changes.
    static void SetFromWindow(int width, int height, float dpi, bool fullscreen);
};

} // namespace eng
