#pragma once
// Renderer: draws the frame in window runs (frame step 8); headless runs have none and draw nothing.
//
// Order of a frame: the camera with the highest depth among enabled cameras renders the scene
// (opaque meshes batched by mesh and material into instanced draws, then transparent ones far to near);
// if its object carries an enabled Bloom or SunShafts the scene goes through an offscreen target and
// the effects, otherwise straight to the screen; then the screen-space list (DrawList2D: UI, overlays)
// is drawn on top; then a requested screenshot is read back; then the frame is presented.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Runtime.h"

namespace eng {

class Window;

struct RenderStats {
    int drawCalls = 0;      ///< GL draw calls of the last frame (3D + 2D + post)
    int batches = 0;        ///< instanced mesh draws
    int meshesDrawn = 0;    ///< renderers drawn (after culling)
    int meshesCulled = 0;   ///< renderers outside the view
    uint64_t triangles = 0; ///< triangles submitted
    int postPasses = 0;     ///< full-screen passes of the post effects (0 with effects off)
};

class Renderer : public Subsystem {
  public:
    explicit Renderer(Runtime& rt, Window& window);
    ~Renderer() override;
    const char* name() const override { return "Renderer"; }
    void Render() override;

    /// The renderer of the current run, or null (headless, or no GL context).
    static Renderer* Current() { return s_current; }
    /// Writes a PNG of frame `frameNumber` (Time::frameCount(), first frame 1; <= 0: the next frame
    /// drawn) to `path`, then calls Runtime::Quit(0). Quit(1) with a log line when it can't be
    /// written or no frame can be drawn. May be called before the run starts.
    static void RequestScreenshot(const std::string& path, int64_t frameNumber);
    static bool screenshotPending();

    const RenderStats& stats() const { return m_stats; }
    bool ok() const { return m_impl != nullptr; }
    /// GL_RENDERER of the context ("llvmpipe ...").
    const std::string& deviceName() const { return m_deviceName; }

  private:
    struct Impl;
    static inline Renderer* s_current = nullptr;
    Runtime& m_rt;
    Window& m_window;
    std::unique_ptr<Impl> m_impl;
    RenderStats m_stats;
    std::string m_deviceName;
};

} // namespace eng
