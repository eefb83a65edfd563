/*
 * Runs the full-screen passes that turn a rendered frame into the image in framebuffer 0. Init
 * makes the shared vertex array and black texture and must come before Apply, which needs both.
 * Apply links programs as it first needs them, runs the bloom and shaft chains through
 * reduced-size targets, then hands their results to one composite draw. Programs are cached with
 * flags that record the attempt, not its success, so a failed link is not repeated each frame.
 * Release drops the GL objects and clears those flags, so the programs can be linked again.
 */
#include "platform/render/PostEffects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "platform/render/Bloom.h"
#include "platform/render/BloomBlur.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shaders.h"
#include "platform/render/SunShafts.h"

namespace eng {

bool PostEffects::Init() {
    gl::GenVertexArrays(1, &m_vao);
    gl::GenTextures(1, &m_black);
    gl::BindTexture(GL_TEXTURE_2D, m_black);
    const uint8_t black[4] = {0, 0, 0, 255};
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    // GL's default minifying filter expects mipmaps. This texture has a single level, so without
    // this line it would be incomplete and could not be sampled properly.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void PostEffects::LinkPasses() {
    // Linked when the effects are first drawn: a window that shows no camera never holds them.
    if (std::exchange(m_passesTried, true)) return;
    using namespace shaders;
    m_bright = glr::Link(kFullscreenVertex, kBrightFragment, "bright pass");
    m_shaftMask = glr::Link(kFullscreenVertex, kShaftMaskFragment, "sun shaft mask");
    m_shaftBlur = glr::Link(kFullscreenVertex, kShaftBlurFragment, "sun shaft blur");
}

namespace {

/// A GLSL float literal (always with a point, whatever the C library's locale).
std::string Literal(float v) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 7).ptr;
    return std::string(buf, end);
}

} // namespace

const glr::Program& PostEffects::Blur(float spread, int rounds) {
    // The settings are compared exactly and stored before the link, so a failed program is also
    // kept until they change. Apply passes a spread of at least 0.5, so the initial 0 forces the
    // first build. The returned reference is to m_blur itself, which the next change of settings
    // replaces.
    if (spread == m_blurSpread && rounds == m_blurRounds) return m_blur;
    m_blurSpread = spread;
    m_blurRounds = rounds;
    const BloomBlurTaps k = MakeBloomBlurTaps(spread, rounds);
    std::string defines = "#define PAIRS " + std::to_string(k.pairs) + "\n#define CENTRE " +
                          Literal(k.centre) + "\n#define TAPS ";
    // The taps are a flat array read two floats at a time. They are written into the source as a
    // vec2 list, so different settings need a new program, not new uniforms.
    for (int i = 0; i < k.pairs; ++i)
        defines +=
            (i ? ", vec2(" : "vec2(") + Literal(k.taps[2 * i]) + ", " + Literal(k.taps[2 * i + 1]) + ")";
    glr::Delete(m_blur);
    m_blur = glr::Link(shaders::kFullscreenVertex, defines + "\n" + shaders::kBlurFragment, "bloom blur");
    return m_blur;
}

const glr::Program& PostEffects::Composite(int which) {
    // Keeps the index inside the eight cached variants. For example, 5 is 1 + 4 and defines FXAA
    // and SHAFTS.
    which &= 7;
    if (!m_compositeTried[which]) {
        m_compositeTried[which] = true;
        std::string defines;
        if (which & 1) defines += "#define FXAA\n";
        if (which & 2) defines += "#define BLOOM\n";
        if (which & 4) defines += "#define SHAFTS\n";
        m_composite[which] = glr::Link(shaders::kFullscreenVertex, defines + shaders::kCompositeFragment,
                                       ("composite " + std::to_string(which)).c_str());
    }
    return m_composite[which];
}

void PostEffects::Release() {
    for (glr::Program* p : {&m_bright, &m_blur, &m_shaftMask, &m_shaftBlur})
        glr::Delete(*p);
    m_passesTried = false;
    // Zeroed so that the next Blur call cannot match the old settings and return the program
    // deleted above.
    m_blurSpread = 0;
    m_blurRounds = 0;
    for (int i = 0; i < 8; ++i) {
        glr::Delete(m_composite[i]);
        m_compositeTried[i] = false;
    }
    for (glr::Target* t : {&m_bloomA, &m_bloomB, &m_bloomC, &m_shaftA, &m_shaftB})
        glr::Free(*t);
    if (m_black) gl::DeleteTextures(1, &m_black);
    if (m_vao) gl::DeleteVertexArrays(1, &m_vao);
    m_black = m_vao = 0;
}

void PostEffects::Apply(const PostInput& in, RenderStats& stats) {
    // At least 1, because both sizes are divisors below. A 1920x1080 frame gives quarter targets
    // of 480x270 and a final bloom target of 240x135.
    const int W = std::max(in.width, 1), H = std::max(in.height, 1);
    LinkPasses();
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    // Passes overwrite their target without clearing it, so blending would mix in what it held
    // before. These three states are still off when Apply returns.
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(m_vao);
    const int qw = std::max(W / 4, 1), qh = std::max(H / 4, 1);
    // Comes before the uniforms of each pass, since glUniform acts on the program in use.
    auto pass = [&](glr::Target& dst, const glr::Program& prog) {
        gl::BindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
        gl::Viewport(0, 0, dst.w, dst.h);
        gl::UseProgram(prog.id);
    };
    auto draw = [&] {
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        ++stats.postPasses;
    };
    auto bindTex = [&](int unit, GLuint tex) {
        gl::ActiveTexture(GL_TEXTURE0 + unit);
        gl::BindTexture(GL_TEXTURE_2D, tex);
    };
    // A NaN would pass through clamp and never equal the stored spread, so Blur would relink every
    // frame. Non-finite sizes become 0.5 instead.
    const float spread =
        in.bloom && std::isfinite(in.bloom->blurSize) ? std::clamp(in.bloom->blurSize, 0.5f, 4.0f) : 0.5f;
    const glr::Program& blur = in.bloom ? Blur(spread, std::clamp(in.bloom->iterations, 1, 4)) : m_blur;
    // A chain runs only if both its programs linked; otherwise the effect counts as absent from
    // here on, in the composite too.
    const Bloom* bloom = m_bright.id && blur.id ? in.bloom : nullptr;
    const SunShafts* shafts = m_shaftMask.id && m_shaftBlur.id ? in.shafts : nullptr;
    if (bloom) {
        // The blur's two passes each halve their axis: what the composite reads is an eighth of the
        // frame's size, smooth enough at that size (the glow is a few eighth-size texels wide) and
        // half the pixels of a pass. Each output texel is read between two input texels, which widens
        // the glow by a two-texel box (a hundredth of its width).
        const int ew = std::max(qw / 2, 1), eh = std::max(qh / 2, 1);
        glr::Resize(m_bloomA, qw, qh, false);
        glr::Resize(m_bloomB, ew, qh, false);
        glr::Resize(m_bloomC, ew, eh, false);
        // Bright parts, averaged down to a quarter of the size.
        pass(m_bloomA, m_bright);
        bindTex(0, in.sceneColor);
        gl::Uniform1i(m_bright.Loc("uTex"), 0);
        gl::Uniform2f(m_bright.Loc("uTexel"), 1.0f / W, 1.0f / H);
        gl::Uniform1f(m_bright.Loc("uThreshold"), std::clamp(bloom->threshold, 0.0f, 0.99f));
        draw();
        // The blur: one pass per axis, whatever the rounds (BloomBlur.h), in quarter-size texels.
        pass(m_bloomB, blur);
        bindTex(0, m_bloomA.color);
        gl::Uniform1i(blur.Loc("uTex"), 0);
        gl::Uniform2f(blur.Loc("uAxis"), 1.0f / qw, 0.0f);
        draw();
        pass(m_bloomC, blur);
        bindTex(0, m_bloomB.color);
        // The step is still one quarter-size texel, because m_bloomB was halved in width only and
        // keeps the height qh.
        gl::Uniform2f(blur.Loc("uAxis"), 0.0f, 1.0f / qh);
        draw();
    }
    if (shafts) {
        glr::Resize(m_shaftA, qw, qh, false);
        glr::Resize(m_shaftB, qw, qh, false);
        pass(m_shaftA, m_shaftMask);
        bindTex(0, in.sceneColor);
        bindTex(1, in.sceneDepth);
        gl::Uniform1i(m_shaftMask.Loc("uTex"), 0);
        gl::Uniform1i(m_shaftMask.Loc("uDepth"), 1);
        gl::Uniform2f(m_shaftMask.Loc("uSun"), in.sunUV.x, in.sunUV.y);
        // The cast avoids integer division, which would turn 1920 / 1080 into 1.
        gl::Uniform1f(m_shaftMask.Loc("uAspect"), static_cast<float>(W) / H);
        gl::Uniform1f(m_shaftMask.Loc("uRadius"), std::max(shafts->maxRadius, 0.01f));
        draw();
        const float len = std::clamp(shafts->sunShaftBlurRadius, 0.0f, 1.0f);
        glr::Target* src = &m_shaftA;
        glr::Target* dst = &m_shaftB;
        // Each pass blurs the previous one's output with a shorter length: 0.5 gives 0.5, 0.175
        // and 0.06. Swapping the pointers keeps a pass from reading the target it draws into.
        for (float f : {1.0f, 0.35f, 0.12f}) {
            pass(*dst, m_shaftBlur);
            bindTex(0, src->color);
            gl::Uniform1i(m_shaftBlur.Loc("uTex"), 0);
            gl::Uniform2f(m_shaftBlur.Loc("uSun"), in.sunUV.x, in.sunUV.y);
            gl::Uniform1f(m_shaftBlur.Loc("uLength"), len * f);
            draw();
            std::swap(src, dst);
        }
        // Three passes write B, A, then B, so the result ends in m_shaftB and the targets trade
        // places.
        if (src != &m_shaftA) std::swap(m_shaftA, m_shaftB); // result in m_shaftA
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Viewport(0, 0, W, H);
    const glr::Program& asked = Composite((in.fxaa ? 1 : 0) | (bloom ? 2 : 0) | (shafts ? 4 : 0));
    // If the wanted variant failed to link, the one with FXAA alone is used, so the frame is still
    // drawn without the effects.
    const glr::Program& composite = asked.id ? asked : Composite(1);
    gl::UseProgram(composite.id);
    bindTex(0, in.sceneColor);
    // An absent effect gets the black texture, so its sampler has something valid bound and adds
    // nothing.
    bindTex(1, bloom ? m_bloomC.color : m_black);
    bindTex(2, shafts ? m_shaftA.color : m_black);
    gl::Uniform1i(composite.Loc("uScene"), 0);
    gl::Uniform1i(composite.Loc("uBloom"), 1);
    gl::Uniform1i(composite.Loc("uShafts"), 2);
    gl::Uniform2f(composite.Loc("uTexel"), 1.0f / W, 1.0f / H);
    gl::Uniform1f(composite.Loc("uBloomIntensity"), bloom ? std::clamp(bloom->intensity, 0.0f, 4.0f) : 0.0f);
    const float si = shafts ? std::clamp(shafts->sunShaftIntensity, 0.0f, 4.0f) : 0.0f;
    const Color sc = shafts ? shafts->sunColor : Color::black();
    gl::Uniform3f(composite.Loc("uShaftColor"), sc.r * si, sc.g * si, sc.b * si);
    draw();
    // bindTex left unit 2 active; later code that binds a texture without choosing a unit would
    // otherwise change that one.
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(0);
}

} // namespace eng
