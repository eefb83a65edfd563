#pragma once
// The renderer's full-screen passes after the 3D scene: the bloom chain (a bright pass from the frame
// straight to a quarter of its size, then a separable blur, one pass per axis, each halving its axis,
// so the glow is added from an eighth), the light shafts (a sky mask near the sun and a radial blur,
// at a quarter), and one last pass to the screen that smooths edges with FXAA when asked and adds
// both effects.
#include "platform/core/Math.h"
#include "platform/render/GLResources.h"

namespace eng {

class Bloom;
class SunShafts;
struct RenderStats;

struct PostInput {
    GLuint sceneColor = 0; ///< the frame, full size
    GLuint sceneDepth = 0; ///< its depth (for the shafts' sky mask)
    int width = 1, height = 1;
    const Bloom* bloom = nullptr;      ///< null: no bloom
    const SunShafts* shafts = nullptr; ///< null: no shafts
    Vector2 sunUV;                     ///< the sun on screen, 0..1 (with shafts)
    bool fxaa = false;
};

class PostEffects {
  public:
    /// Makes the objects the passes share; the programs are linked when first drawn (a failure is
    /// logged and that effect left out).
    bool Init();
    void Release();
    /// Runs the passes and draws the result into framebuffer 0 (the screen), counting into `stats`.
    void Apply(const PostInput& in, RenderStats& stats);

  private:
    /// The last pass for a combination of FXAA (1), bloom (2) and shafts (4), compiled on first use.
    const glr::Program& Composite(int which);

    void LinkPasses();
    /// The bloom blur for these settings (already clamped), compiled when they change.
    const glr::Program& Blur(float spread, int rounds);
    glr::Program m_bright, m_blur, m_shaftMask, m_shaftBlur;
    bool m_passesTried = false;
    glr::Program m_composite[8];
    bool m_compositeTried[8] = {};
    float m_blurSpread = 0; ///< the settings m_blur was compiled for (0: none yet)
    int m_blurRounds = 0;
    glr::Target m_bloomA, m_bloomB, m_bloomC; ///< bright parts (quarter), blurred across, and down
    glr::Target m_shaftA, m_shaftB;
    GLuint m_black = 0, m_vao = 0;
};

} // namespace eng
