#pragma once
// Renderer: draws the frame in window runs (frame step 8); headless runs have none and draw nothing.
//
// Order of a frame: the camera with the highest depth among enabled cameras renders the scene.
//  1. Every renderer (and each part of a large mesh, see Mesh::Chunk) outside the view is left out.
//  2. The sun's shadow map: the shadow casters near the camera drawn from the brightest directional
//     light into a depth texture fitted round the first `RenderSettings::shadowDistance` metres of the
//     view, its origin snapped to whole texels so shadows stand still while the camera moves.
//  3. Opaque meshes in their materials' `renderQueue` order (ground last, behind what stands on it),
//     batched within a queue by program features, material and mesh into instanced draws (each draw's
//     program holds only what it uses: MeshPrograms); then the sky (gradient, sun, clouds) where
//     nothing was drawn; then transparent meshes far to near.
//  4. With FXAA, Bloom or SunShafts the scene goes through an offscreen target and the post passes
//     (PostEffects); with MSAA it is drawn multisampled and resolved; otherwise straight to the screen.
//  5. The screen-space list (DrawList2D: UI, overlays) on top; a requested screenshot is read back;
//     the frame is presented.
//
// Late present (on by default with a driver that draws on the processor, such as llvmpipe): step 5
// hands the frame to the driver (glFlush) instead of presenting it, and the next render step presents
// it once its own shadow and scene draws are submitted, just before it first draws to the window. The
// driver's drawing threads then finish one frame while the main thread submits the next, where a
// present at once would leave them idle during submission and the main thread idle during the present.
// The pending frame is presented at once when a frame is about to switch scenes (before the new scene
// is built) or a scene is unloaded, so a long load shows the last frame drawn; the first frame of a run
// is presented at once too. With a GPU it stays off: there it would only add latency.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Fields.h"
#include "platform/core/Runtime.h"

namespace eng {

class Window;

enum class AntiAliasing { None, Fxaa, Msaa };
template <>
struct EnumNames<AntiAliasing> {
    static constexpr const char* names[] = {"None", "Fxaa", "Msaa"};
};

/// The player's graphics options (they apply from the next frame).
struct GraphicsSettings {
    AntiAliasing antiAliasing = AntiAliasing::Fxaa; ///< FXAA: one cheap pass; MSAA: cheap on tiled GPUs
    int msaaSamples = 4;                            ///< 2..8, with Msaa
    bool shadows = true;                            ///< the sun's shadow map
    int shadowMapSize = 1024;                       ///< texels a side, 512..4096
    int shadowTaps = 1; ///< filtered taps per pixel: 1 (the hardware's 2 × 2) or 4
};

struct RenderStats {
    int drawCalls = 0;            ///< GL draw calls of the last frame (3D + 2D + post)
    int batches = 0;              ///< instanced mesh draws
    int meshesDrawn = 0;          ///< renderers drawn (after culling)
    int meshesCulled = 0;         ///< renderers outside the view
    uint64_t triangles = 0;       ///< triangles submitted
    int postPasses = 0;           ///< full-screen passes of the post effects (0 with effects and FXAA off)
    int chunksCulled = 0;         ///< parts of large meshes outside the view
    int shadowCasters = 0;        ///< draws into the shadow map
    uint64_t shadowTriangles = 0; ///< triangles drawn into the shadow map
    /// With Renderer::SetPassTiming(true): wall time of each pass of the last frame (ms), each pass
    /// finished (glFinish) before the next starts, so the sum is more than an unmeasured frame takes.
    enum Pass {
        kPreparePass,
        kShadowPass,
        kOpaquePass,
        kSkyPass,
        kTransparentPass,
        kPostPass,
        k2DPass,
        kPresentPass,
        kPasses
    };
    float passMs[kPasses] = {};
    float passCpuMs[kPasses] = {}; ///< processor time of each pass, every thread of the process (ms)
    static constexpr const char* kPassNames[kPasses] = {"prepare",     "shadow", "opaque", "sky",
                                                        "transparent", "post",   "2d",     "present"};
};

class Renderer : public Subsystem {
  public:
    explicit Renderer(Runtime& rt, Window& window);
    ~Renderer() override;
    const char* name() const override { return "Renderer"; }
    void Render() override;
    void BeginFrame() override;
    void SceneUnloading(Scene&) override { PresentPending(); }

    /// The renderer of the current run, or null (headless, or no GL context).
    static Renderer* Current() { return s_current; }
    /// Writes a PNG of frame `frameNumber` (Time::frameCount(), first frame 1; <= 0: the next frame
    /// drawn) to `path`, then calls Runtime::Quit(0). Quit(1) with a log line when it can't be
    /// written or no frame can be drawn. May be called before the run starts.
    static void RequestScreenshot(const std::string& path, int64_t frameNumber);
    static bool screenshotPending();
    /// The graphics options in force (shared by every run of the process).
    static const GraphicsSettings& graphics();
    static void SetGraphics(const GraphicsSettings& g);
    /// Late present on or off for every run of the process; nullopt: the default for the driver.
    static void SetLatePresent(std::optional<bool> on);
    /// Whether this renderer presents late (see above).
    bool latePresent() const;
    /// Measures each pass of every frame into stats().passMs (a diagnostic: it stalls the pipeline).
    static void SetPassTiming(bool on) { s_passTiming = on; }

    const RenderStats& stats() const { return m_stats; }
    bool ok() const { return m_impl != nullptr; }
    /// GL_RENDERER of the context ("llvmpipe ...").
    const std::string& deviceName() const { return m_deviceName; }

  private:
    /// Presents the frame the last render step left for late presenting, if any.
    void PresentPending();

    struct Impl;
    static inline Renderer* s_current = nullptr;
    static inline bool s_passTiming = false;
    Runtime& m_rt;
    Window& m_window;
    std::unique_ptr<Impl> m_impl;
    RenderStats m_stats;
    std::string m_deviceName;
    bool m_softwareDriver = false; ///< the driver draws on the processor
    bool m_presentPending = false; ///< a frame was flushed but not yet presented
    static inline std::optional<bool> s_latePresent;
};

} // namespace eng
