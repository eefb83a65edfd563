/*
 * Draws each frame into the window with OpenGL. Render() picks the settings, camera and sun, culls
 * meshes into sorted lists, fills one instance buffer, then runs the passes in order: shadow map,
 * opaque, sky, transparent, resolve and post effects, screen-space list, screenshot, present. GL
 * objects live in Impl, which is kept only if the window, the GL loader and the first shaders
 * worked; without it nothing is drawn. Textures and meshes are uploaded when a draw needs them and
 * marked with context and version for reuse. A finished frame may be held and swapped during the
 * next one, before the window's framebuffer is drawn to again.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "platform/core/GameObject.h"
#include "platform/core/Guard.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/image/Texture2D.h"
#include "platform/render/Bloom.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList2D.h"
#include "platform/render/GL.h"
#include "platform/render/GLResources.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshPrograms.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PostEffects.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ScreenshotWriter.h"
#include "platform/render/Shaders.h"
#include "platform/render/SunShafts.h"
#include "platform/render/Window.h"

namespace eng {
namespace {

// The one outstanding screenshot request; a newer one replaces it. `frame` is compared with >=, so
// a number that has already passed is served by the next Render().
struct ScreenshotRequest {
    std::string path;
    int64_t frame = 0;
    bool pending = false;
};
// A function-local static, built on first use, so a screenshot can be requested before a Renderer
// exists.
ScreenshotRequest& Shot() {
    static ScreenshotRequest s;
    return s;
}

// Numbers the renderers that started successfully. The first gets 1, which leaves 0 free to mean
// "no live context" in the texture and mesh statics.
uint32_t g_contextCounter = 0;

// Renderer after the window (900), last of the subsystems.
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(SubsystemOrder::Renderer, [](Runtime& rt) -> std::unique_ptr<Subsystem> {
        // A headless run, or one without a window, gets no renderer at all. A window that exists
        // but failed to open still gets one, which reports the failure in its constructor.
        if (rt.headless()) return nullptr;
        Window* w = rt.subsystem<Window>();
        if (!w) return nullptr;
        return std::make_unique<Renderer>(rt, *w);
    });

/// Per-instance data: model matrix (16) and normal matrix (9), column-major.
struct InstanceData {
    // BindInstances computes attribute offsets from this layout: 16 floats, then 9, with no
    // padding. The normal matrix therefore starts at byte 64, and a change here must be made there
    // too.
    float model[16];
    float normal[9];
};
constexpr int kInstanceStride = sizeof(InstanceData);

// One draw: a whole mesh or a run of its triangles. The mesh and material pointers are borrowed,
// and the lists holding them are cleared before they are refilled for another camera frame.
struct DrawItem {
    Mesh* mesh;
    Material* material;
    float distance;          ///< to the camera (m), for transparent ordering
    // While the lists are being built this points into Impl::instances; after sorting it is
    // rewritten to the item's place in Impl::batchData, which is what the GPU buffer holds.
    uint32_t instance;       ///< index into the instance array
    uint32_t features;       ///< the mesh program's features (meshfx)
    uint32_t firstIndex = 0; ///< a run of a large mesh's triangles; indexCount 0: the whole mesh
    uint32_t indexCount = 0;
};

// Shared by the whole process and independent of any Renderer, so settings made before one exists
// are kept. Render() reads them afresh each frame.
GraphicsSettings& Graphics() {
    static GraphicsSettings g;
    return g;
}

/// A tileable cloud pattern in the red channel: value noise of three octaves, plus the same noise at
/// three times the scale (every third texel, shifted), so the sky gets both scales from one fetch.
std::shared_ptr<Texture2D> MakeCloudTexture() {
    constexpr int kSize = 256;
    // A repeatable hash of a lattice point, 0..1. Wrapping by `period` makes the far edge equal
    // the near one, so the texture tiles; the second modulo handles negatives: with period 8, -1 %
    // 8 is -1, plus 8 is 7. The hash relies on unsigned overflow, which is well defined.
    auto lattice = [](int x, int y, int period) {
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
        uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                     static_cast<uint32_t>(period) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    // Blends the four lattice values round the point. The curve 3f^2 - 2f^3 flattens the blend at
    // the cell borders, so no creases show there: a fraction of 0.25 becomes 0.156, while 0 and 1
    // stay as they are.
    auto noise = [&](float x, float y, int period) {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        float fx = x - x0, fy = y - y0;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const float a = lattice(x0, y0, period), b = lattice(x0 + 1, y0, period);
        const float c = lattice(x0, y0 + 1, period), d = lattice(x0 + 1, y0 + 1, period);
        return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
    };
    std::vector<float> field(static_cast<size_t>(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float v = 0, amp = 0.55f, total = 0;
            for (int period : {8, 16, 32}) {
                // Scales 256 texels to `period` cells, so a cell is 32 texels wide at period 8 and
                // 8 texels at period 32. The pattern meets itself at the edge because the cell
                // count is whole.
                const float f = static_cast<float>(period) / kSize;
                v += noise(x * f, y * f, period) * amp;
                total += amp;
                amp *= 0.5f;
            }
            // The amplitudes are 0.55, 0.275 and 0.1375, together 0.9625; dividing by that sum
            // brings the result back to 0..1.
            field[static_cast<size_t>(y) * kSize + x] = v / total;
        }
    static_assert((kSize & (kSize - 1)) == 0, "the pattern wraps with a mask");
    std::vector<uint8_t> px(static_cast<size_t>(kSize) * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Takes every third texel and wraps with the mask: x = 200 gives 695, which wraps to
            // 183. Three times 256 is a multiple of 256, so this layer tiles as well.
            const int fx = (x * 3 + 95) & (kSize - 1), fy = (y * 3 + 156) & (kSize - 1);
            // The two weights add up to 1, so the mix stays in the range of the field.
            const float v = field[static_cast<size_t>(y) * kSize + x] * 0.62f +
                            field[static_cast<size_t>(fy) * kSize + fx] * 0.38f;
            px[(static_cast<size_t>(y) * kSize + x) * 4] =
                static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255);
        }
    auto t = std::make_shared<Texture2D>(kSize, kSize);
    t->SetPixels(kSize, kSize, px);
    // Repeat lets the sky read past the edge of the tile, and Trilinear makes UploadTexture build
    // the mipmaps.
    t->wrapMode = TextureWrapMode::Repeat;
    t->filterMode = FilterMode::Trilinear;
    return t;
}

} // namespace

// What the renderer owns in one GL context, plus the working lists it reuses from frame to frame.
// The constructor fills it and moves it into m_impl only on success; ~Renderer frees the GL
// objects by hand, so one added here must be added there.
struct Renderer::Impl {
    uint32_t context = 0;
    MeshPrograms meshes;
    MeshFrameValues frameValues;
    glr::Program ui, sky, shadow;
    // Set at the first link attempt, whether or not it works. Without them a program that fails to
    // link would be linked again, and its error logged again, on every frame.
    bool skyTried = false, shadowTried = false;
    GLint uiProj = -1, uiTex = -1;
    GLint uShadowViewProj = -1;
    // One white texel, bound wherever a draw has no texture of its own.
    GLuint whiteTex = 0;
    // A core profile context refuses to draw without a vertex array bound, even when no attributes
    // are read, as for the sky.
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    // The size of the GL buffer's storage, not of this frame's data. It only grows, and the same
    // goes for the two capacities of the screen-space buffers.
    size_t instanceCapacity = 0; // bytes
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiVboCapacity = 0, uiIboCapacity = 0;
    glr::Target scene;
    glr::MultisampleTarget multisample;
    glr::DepthTarget shadowMap;
    PostEffects post;
    std::shared_ptr<Texture2D> clouds;

    // Frame scratch, kept between frames (no allocation in steady frames).
    std::vector<DrawItem> opaque, transparent, casters;
    // One entry for each mesh that passed culling. `batchData` holds copies of them in draw order,
    // one per draw item, so a mesh drawn as several runs appears there several times.
    std::vector<InstanceData> instances;
    std::vector<InstanceData> batchData;
    DrawList2D list2D;
    std::vector<uint8_t> readback;
    // Keyed by mesh name, so meshes that share a name produce one log line between them.
    std::vector<std::string> badMeshesLogged;

    // The sky and the shadow pass are linked when a camera first needs them: a window that shows
    // only screen-space pictures (the splash) never holds them.
    const glr::Program& Sky() {
        // std::exchange returns the old flag and sets it, so the link runs once. After a failure
        // the caller sees a program id of 0 and skips the sky.
        if (!std::exchange(skyTried, true))
            sky = glr::Link(shaders::kSkyVertex, std::string(shaders::kSkyFunctions) + shaders::kSkyFragment,
                            "sky");
        return sky;
    }
    const glr::Program& Shadow() {
        if (!std::exchange(shadowTried, true)) {
            shadow = glr::Link(shaders::kShadowVertex, shaders::kShadowFragment, "shadow depth");
            // The location is looked up together with the link, so Shadow() has to be called
            // before uShadowViewProj is used.
            uShadowViewProj = shadow.Loc("uViewProj");
        }
        return shadow;
    }

    /// `shrink` > 1: a picture from a file goes up at 1/shrink of its size (Texture2D::DecodeRows).
    void UploadTexture(Texture2D& t, int shrink = 1) {
        // Shrinking happens in the decoder, so it applies only while the pixels are still pending;
        // pixels already in memory go up at full size.
        shrink = t.pixelsPending() ? Texture2D::ValidShrink(shrink) : 1;
        if (t.gpuContext() == context && t.gpuId() != 0 && t.uploadedVersion() == t.version() &&
            t.gpuShrink() == shrink)
            return;
        // An id from another context means nothing here and could by chance name a different
        // texture, so a new one is generated instead.
        GLuint id = t.gpuContext() == context ? t.gpuId() : 0;
        if (!id) gl::GenTextures(1, &id);
        gl::BindTexture(GL_TEXTURE_2D, id);
        // Rows are tightly packed. With GL's default alignment of 4, a one-channel row of 5 texels
        // would be read as 8 bytes and the picture would shear.
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const size_t area = static_cast<size_t>(t.width()) * static_cast<size_t>(t.height());
        bool streamed = false;
        if (t.pixelsPending() && area > 0) {
            // A picture from a file goes from its decoder to the GPU a band of rows at a time: no
            // whole copy of it is made in memory.
            const int w = Texture2D::ShrunkSize(t.width(), shrink),
                      h = Texture2D::ShrunkSize(t.height(), shrink);
            // A null pointer only reserves the storage; the bands from DecodeRows then fill it. It
            // also replaces whatever size the id held before.
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            streamed = t.DecodeRows(shrink, [&](int firstRow, int rows, const uint8_t* rgba) {
                gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            });
            // `streamed` stays false after a failed decode, so the branches below decide what is
            // shown, down to the white texel if there are no matching pixels.
            if (!streamed) Log::Error("Renderer: picture '" + t.name + "' can't be decoded: " + t.error());
        }
        if (streamed) {
            const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}; // the id may have held coverage
            for (int i = 0; i < 4; ++i)
                gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + i, identity[i]);
        } else if (t.channels() == 1 && area > 0 && t.pixels().size() == area) {
            // Coverage (font atlases): one channel, read as white with that alpha.
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.width(), t.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                           t.pixels().data());
            const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            // The four swizzle enums are consecutive numbers, so adding i steps through red,
            // green, blue and alpha.
            for (int i = 0; i < 4; ++i)
                gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + i, swizzle[i]);
        } else if (area > 0 && t.pixels().size() == area * 4) {
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           t.pixels().data());
            const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}; // the id may have held coverage
            for (int i = 0; i < 4; ++i)
                gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + i, identity[i]);
        } else {
            // An empty texture, or one whose pixel count does not fit its size, becomes one white
            // texel. With all four channels at 255 it reads as white even if the id still has the
            // coverage swizzle.
            const uint8_t white[4] = {255, 255, 255, 255};
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        }
        GLint mag = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        // Without mipmaps the minifying filter must not ask for them: GL's default does, and the
        // texture would then be incomplete and not sample as intended.
        GLint min = mag;
        if (t.filterMode == FilterMode::Trilinear) {
            // Has to follow the pixel upload, since the smaller levels are computed from level 0.
            gl::GenerateMipmap(GL_TEXTURE_2D);
            min = GL_LINEAR_MIPMAP_LINEAR;
        }
        GLint wrap = t.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // Recorded for the white fallback too, so a broken picture is not decoded again each frame
        // but only once its version changes. The shrink is stored as 1 unless the picture really
        // was streamed.
        t.SetGpu(id, t.version(), context, streamed ? shrink : 1);
    }
    GLuint TextureId(Texture2D* t, int shrink = 1) {
        if (!t) return whiteTex;
        UploadTexture(*t, shrink);
        return t->gpuId();
    }
    /// How far a picture from a file may be shrunk for the screen-space command `cmd` (see
    /// PictureShrink); 1 for anything else, and once a picture had to be drawn at full size.
    int ShrinkFor(const DrawList2D& L, const DrawCommand2D& cmd) const {
        Texture2D* t = cmd.texture.get();
        if (!t || !t->pixelsPending()) return 1;
        const bool uploaded = t->gpuContext() == context && t->gpuId() != 0;
        if (uploaded && t->gpuShrink() == 1) return 1;
        const int s = PictureShrink(L, cmd, t->width(), t->height());
        return uploaded ? std::min(s, t->gpuShrink()) : s;
    }

    /// Builds or refreshes a mesh's buffers; false when the mesh is not drawable.
    bool UploadMesh(Mesh& m) {
        Mesh::Gpu& g = m.gpu();
        // An unchanged mesh stops here, and so does one already found bad, which stays undrawn
        // until its version changes.
        if (g.context == context && g.version == m.version()) return !g.bad && g.indexCount > 0;
        // The old ids belong to another context. They are forgotten, not deleted, because deleting
        // them here could hit this context's own objects.
        if (g.context != context) g = {};
        g.context = context;
        // Stored before the check, so each version of a mesh is validated once and not every
        // frame.
        g.version = m.version();
        std::string why = m.Validate();
        g.bad = !why.empty();
        if (g.bad) {
            if (std::find(badMeshesLogged.begin(), badMeshesLogged.end(), m.name) == badMeshesLogged.end()) {
                badMeshesLogged.push_back(m.name);
                Log::Error("Renderer: mesh '" + m.name + "' not drawn: " + why);
            }
            return false;
        }
        std::vector<float> v;
        // Eight floats per vertex, 32 bytes: position, normal, texture coordinate. The attribute
        // pointers below use the offsets 0, 12 and 24.
        v.reserve(m.vertices.size() * 8);
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const Vector3& p = m.vertices[i];
            // A mesh without normals is lit as if it faced straight up, and one without texture
            // coordinates reads the texture at (0, 0).
            Vector3 n = m.normals.empty() ? Vector3::up() : m.normals[i];
            Vector2 t = m.uv.empty() ? Vector2{} : m.uv[i];
            v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
        }
        if (!g.vao) {
            gl::GenVertexArrays(1, &g.vao);
            gl::GenBuffers(1, &g.vbo);
            gl::GenBuffers(1, &g.ibo);
        }
        gl::BindVertexArray(g.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                       GL_STATIC_DRAW);
        // The index buffer binding is stored in the vertex array, so it must be made while that
        // array is bound; drawing then needs only the array.
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(m.triangles.size() * sizeof(uint32_t)), m.triangles.data(),
                       GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        // Attributes 3 to 6 are the columns of the model matrix and 7 to 9 those of the normal
        // matrix. A divisor of 1 advances them once per instance. Their pointers are left for
        // BindInstances, which drawItems calls before each draw.
        for (GLuint a = 3; a <= 9; ++a) {
            gl::EnableVertexAttribArray(a);
            gl::VertexAttribDivisor(a, 1);
        }
        gl::BindVertexArray(0);
        g.indexCount = static_cast<uint32_t>(m.triangles.size());
        return g.indexCount > 0;
    }

    /// Points the instance attributes of the bound VAO at `firstInstance` of the instance buffer.
    void BindInstances(size_t firstInstance) {
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t base = firstInstance * kInstanceStride;
        for (GLuint c = 0; c < 4; ++c)
            gl::VertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                    reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
        for (GLuint c = 0; c < 3; ++c)
            gl::VertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                                    reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
    }
};

namespace {
// True while a renderer's context can still take GL calls. The two release functions check it, so
// a texture or mesh freed later does not call into a context that is gone.
bool g_liveImpl = false;
void ReleaseTexture(unsigned id) {
    if (g_liveImpl) gl::DeleteTextures(1, &id);
}
void ReleaseMesh(const Mesh::Gpu& g) {
    if (!g_liveImpl) return;
    gl::DeleteVertexArrays(1, &g.vao);
    gl::DeleteBuffers(1, &g.vbo);
    gl::DeleteBuffers(1, &g.ibo);
}
} // namespace

// Only stores the request; Render() writes the file once the frame number is reached, then ends
// the run.
void Renderer::RequestScreenshot(const std::string& path, int64_t frameNumber) {
    Shot() = {path, frameNumber, true};
}
bool Renderer::screenshotPending() {
    return Shot().pending;
}

// Each early return leaves m_impl empty. The Renderer object still exists then, and Render() draws
// nothing.
Renderer::Renderer(Runtime& rt, Window& window) : m_rt(rt), m_window(window) {
    // --screenshot FILE --frames N arrives through the run's options.
    if (!rt.options().screenshotPath.empty())
        RequestScreenshot(rt.options().screenshotPath, static_cast<int64_t>(rt.options().screenshotFrame));
    if (!window.ok()) {
        Log::Error("Renderer: no window or GL context; nothing will be drawn");
        return;
    }
    std::string error;
    // Loads the GL functions, so no other gl:: call may come before it.
    if (!gl::Load(error)) {
        Log::Error("Renderer: " + error + "; nothing will be drawn");
        return;
    }
    auto impl = std::make_unique<Impl>();
    // Only the screen-space program is linked now; the mesh programs, the sky, the shadow pass and
    // the post effects are linked on first use (a failure then is logged and that pass skipped).
    impl->ui = glr::Link(shaders::k2DVertex, shaders::k2DFragment, "2D");
    const bool postOk = impl->post.Init();
    if (!impl->ui.id || !postOk) {
        Log::Error("Renderer: shaders failed; nothing will be drawn");
        // m_impl is not set yet, so ~Renderer would not free these; what has been created so far
        // is released here.
        impl->post.Release();
        impl->meshes.Release();
        for (glr::Program* p : {&impl->ui, &impl->sky, &impl->shadow})
            glr::Delete(*p);
        return;
    }
    if (const GLubyte* r = gl::GetString(GL_RENDERER)) m_deviceName = reinterpret_cast<const char*>(r);
    // Drivers that draw on the CPU are recognised by a part of their name. The flag is the default
    // for latePresent().
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "SWR"})
        if (m_deviceName.find(software) != std::string::npos) m_softwareDriver = true;
    auto& I = *impl;
    I.uiProj = I.ui.Loc("uProj");
    I.uiTex = I.ui.Loc("uTex");

    gl::GenTextures(1, &I.whiteTex);
    gl::BindTexture(GL_TEXTURE_2D, I.whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL_NEAREST needs no mipmaps, so the single level is enough for a complete texture.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::GenVertexArrays(1, &I.emptyVao);
    gl::GenBuffers(1, &I.instanceVbo);
    glr::Resize(I.shadowMap, 1); // a sampler is always bound; real size when shadows are drawn

    gl::GenVertexArrays(1, &I.uiVao);
    gl::GenBuffers(1, &I.uiVbo);
    gl::GenBuffers(1, &I.uiIbo);
    gl::BindVertexArray(I.uiVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, I.uiVbo);
    // Bound while uiVao is, so the array remembers it. Render() relies on that when it fills
    // GL_ELEMENT_ARRAY_BUFFER after binding only the array.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.uiIbo);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                            reinterpret_cast<void*>(2 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    // Four colour bytes after the 16 bytes of position and texture coordinate; GL_TRUE maps 0..255
    // to 0..1.
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                            reinterpret_cast<void*>(4 * sizeof(float)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(Vertex2D), // 0 or 1, as a float
                            reinterpret_cast<void*>(offsetof(Vertex2D, solid)));
    gl::BindVertexArray(0);

    // Drawn only once everything above has worked, so a failed start uses up no number.
    I.context = ++g_contextCounter;
    // From here on textures and meshes can tell whether their GL ids belong to this context and
    // hand them back through the release functions, which act only while g_liveImpl is true.
    Texture2D::s_liveContext = I.context;
    Texture2D::s_releaseGpu = ReleaseTexture;
    Mesh::s_liveContext = I.context;
    Mesh::s_releaseGpu = ReleaseMesh;
    g_liveImpl = true;
    m_impl = std::move(impl);
    s_current = this;
    Log::Info("Renderer: " + m_deviceName + (gl::IsES() ? " (OpenGL ES)" : " (OpenGL core)"));
}

// Frees the GL objects first and clears the shared statics last, because the release functions
// must still work while Impl's own texture goes.
Renderer::~Renderer() {
    if (s_current == this) s_current = nullptr;
    if (!m_impl) return;
    auto& I = *m_impl;
    for (glr::Program* p : {&I.ui, &I.sky, &I.shadow})
        glr::Delete(*p);
    I.meshes.Release();
    I.post.Release();
    glr::Free(I.scene);
    glr::Free(I.multisample);
    glr::Free(I.shadowMap);
    // Dropped while g_liveImpl is still true and the callback still installed, so the cloud
    // texture's id can be deleted.
    I.clouds.reset();
    gl::DeleteTextures(1, &I.whiteTex);
    gl::DeleteVertexArrays(1, &I.emptyVao);
    gl::DeleteVertexArrays(1, &I.uiVao);
    GLuint bufs[3] = {I.instanceVbo, I.uiVbo, I.uiIbo};
    gl::DeleteBuffers(3, bufs);
    // Textures and meshes that outlive this context keep stale ids, which the context number marks.
    g_liveImpl = false;
    // With no live context and no callback, textures and meshes destroyed after this point have
    // nothing to call.
    Texture2D::s_liveContext = 0;
    Texture2D::s_releaseGpu = nullptr;
    Mesh::s_liveContext = 0;
    Mesh::s_releaseGpu = nullptr;
}

namespace {

// Six planes in the form ax + by + cz + d, positive on the inside, used both for the camera's view
// and for the sun's shadow box.
struct Frustum {
    float planes[6][4];
    void From(const Matrix4x4& vp) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float* p = planes[i * 2 + s];
                // A point is in view when -w <= x <= w, and likewise for y and z. That is w + x >=
                // 0 and w - x >= 0, so each plane is the matrix's fourth row plus or minus one of
                // the others.
                float sign = s == 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 4; ++c)
                    p[c] = vp.at(3, c) + sign * vp.at(i, c);
                // Scaling the normal to length 1 turns the plane's value into a distance in
                // metres, which Visible() compares with a radius. A zero normal is left alone to
                // avoid dividing by zero.
                float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (len > 0)
                    for (float& c : std::span<float>(p, 4))
                        c /= len;
            }
    }
    // A sphere is rejected once it lies wholly behind one plane: with radius 2, a distance of -1.5
    // stays and -3 goes. Near a corner a sphere just outside may still pass, which costs a draw
    // but never drops something visible.
    bool Visible(const Vector3& c, float r) const {
        for (const auto& p : planes)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
        return true;
    }
};

void FillInstance(InstanceData& d, const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    std::copy(m.m, m.m + 16, d.model);
    // Normal matrix: R * S^-1 (the inverse transpose of R * S).
    Matrix4x4 r = Matrix4x4::Rotate(rot);
    // A zero scale gives 0 here and not infinity, so a flattened mesh puts no invalid numbers into
    // its normals.
    const float inv[3] = {scale.x != 0 ? 1.0f / scale.x : 0.0f, scale.y != 0 ? 1.0f / scale.y : 0.0f,
                          scale.z != 0 ? 1.0f / scale.z : 0.0f};
    // Column by column, as GL reads it. Dividing each column by its own scale keeps normals at
    // right angles to unevenly scaled surfaces; their length is not restored here.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            d.normal[c * 3 + row] = r.at(row, c) * inv[c];
}

// A bounding sphere has to grow with the largest axis, and a mirrored axis counts by its size:
// (-3, 1, 2) gives 3.
float MaxAbs(const Vector3& s) {
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

} // namespace

const GraphicsSettings& Renderer::graphics() {
    return Graphics();
}

// Stores the settings with the numbers forced into range, so Render() can use them unchecked.
// Shadow taps become 4 or 1: 3 turns into 4, and 0 into 1. The next Render() picks them up.
void Renderer::SetGraphics(const GraphicsSettings& g) {
    GraphicsSettings& c = Graphics();
    c = g;
    c.msaaSamples = std::clamp(c.msaaSamples, 2, 8);
    c.shadowMapSize = std::clamp(c.shadowMapSize, 512, 4096);
    c.shadowTaps = c.shadowTaps > 1 ? 4 : 1;
}

namespace {

/// An orthographic box seen from the sun that holds the first `distance` m of the camera's view,
/// moved only by whole shadow-map texels (so shadow edges do not crawl while the camera moves).
Matrix4x4 SunShadowMatrix(const Camera& cam, const Vector3& sunTravel, float distance, int size) {
    const Vector3 dir = sunTravel.normalized();
    // Within about 8 degrees of vertical the usual up vector is nearly parallel to the light and
    // gives no stable sideways axis, so forward takes its place.
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    // Placed at the world origin, not at the camera, so the view depends on the sun's direction
    // alone and the texel grid below stays fixed while the camera moves.
    const Matrix4x4 view = Matrix4x4::View({0, 0, 0}, Quaternion::LookRotation(dir, up));
    // The clamp keeps the half angle below 90 degrees, where the tangent has no finite value.
    const float tanV = std::tan(std::clamp(cam.fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    const float tanH = tanV * cam.effectiveAspect();
    // The sphere round the view's slice near .. distance (its far corners are the farthest points),
    // its radius in steps of 4 m so a changing field of view does not resize it every frame.
    float radius = distance * std::sqrt(0.25f + tanH * tanH + tanV * tanV);
    // With 50 m, a 60 degree field of view and a 16:9 picture, the tangents are 0.577 and 1.026.
    // The radius comes to 63.97 m and is rounded up to 64.
    radius = std::ceil(radius / 4.0f) * 4.0f;
    const Transform& t = cam.transform();
    const Vector3 centre = t.position() + t.forward() * (distance * 0.5f);
    Vector3 lc = view.MultiplyPoint(centre);
    // The box is 2 * radius wide, so a radius of 64 m and a map of 2048 texels give 0.0625 m per
    // texel. Flooring the centre to multiples of this makes the box move in whole texels.
    const float texel = 2.0f * radius / static_cast<float>(size);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    constexpr float kCastersBehind = 150.0f; // m toward the sun for casters outside the sphere
    // The view looks the way the light travels, so smaller z is nearer the sun. Only the near side
    // gets the extra depth, as something beyond the sphere's far side cannot shade what is in it.
    const float nearZ = lc.z - radius - kCastersBehind, farZ = lc.z + radius;
    Matrix4x4 ortho;
    // Maps x and y from centre -/+ radius to -1..1, and z from nearZ..farZ to -1..1, GL's clip
    // range.
    ortho.at(0, 0) = 1.0f / radius;
    ortho.at(0, 3) = -lc.x / radius;
    ortho.at(1, 1) = 1.0f / radius;
    ortho.at(1, 3) = -lc.y / radius;
    ortho.at(2, 2) = 2.0f / (farZ - nearZ);
    ortho.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return ortho * view;
}

} // namespace

// An empty value hands the choice back to latePresent()'s default, which depends on the driver.
void Renderer::SetLatePresent(std::optional<bool> on) {
    s_latePresent = on;
}

bool Renderer::latePresent() const {
    return s_latePresent.value_or(m_softwareDriver);
}

// Shows the frame held back by the last Render(), if there is one. It has to run before anything
// is drawn into framebuffer 0, or the swap would show the new drawing in place of the held frame.
// Clearing the flag first makes further calls in the same frame harmless.
void Renderer::PresentPending() {
    if (!m_presentPending) return;
    m_presentPending = false;
    m_window.Swap();
}

void Renderer::BeginFrame() {
    // Without this the last frame of the old scene would stay unseen until the next Render(),
    // after the switch.
    if (m_rt.sceneSwitchArmed()) PresentPending();
}

// The passes share GL state, so their order matters: each sets what it needs, and the later ones
// rely on depth writes being on, scissoring off and texture unit 0 active.
void Renderer::Render() {
    m_stats = {};
    // User and kernel time of all the process's threads, in milliseconds. It can therefore exceed
    // the wall time of a pass when several threads are busy.
    auto processCpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
    };
    auto passStart = std::chrono::steady_clock::now();
    double passCpuStart = s_passTiming ? processCpu() : 0.0;
    // Closes the pass that began at the previous call and starts the next, so these calls must
    // follow the order of the passes. Without timing it returns at once.
    auto passDone = [&](RenderStats::Pass pass) {
        if (!s_passTiming) return;
        // GL queues its work. Waiting for it here charges a pass with its own drawing and not with
        // what was left over from the one before.
        gl::Finish();
        const auto now = std::chrono::steady_clock::now();
        const double cpu = processCpu();
        m_stats.passMs[pass] += std::chrono::duration<float, std::milli>(now - passStart).count();
        m_stats.passCpuMs[pass] += static_cast<float>(cpu - passCpuStart);
        passStart = now;
        passCpuStart = cpu;
    };
    auto& shot = Shot();
    // Decided once at the start, so this frame is drawn in full before it is read back at the end.
    const bool shotDue = shot.pending && static_cast<int64_t>(Time::frameCount()) >= shot.frame;
    if (!m_impl) {
        if (shotDue) {
            shot.pending = false;
            Log::Error("Screenshot: no frame can be drawn (no GL context); " + shot.path + " not written");
            // Ends the run with a failure code; otherwise a run waiting for its screenshot would
            // go on forever.
            m_rt.Quit(1);
        }
        return;
    }
    auto& I = *m_impl;
    // A window of zero size would give empty render targets, so each side is at least 1.
    const int W = std::max(m_window.width(), 1), H = std::max(m_window.height(), 1);
    const GraphicsSettings& gs = Graphics();

    RenderSettings* settings = RenderSettings::current();
    const RenderSettings defaults;
    const RenderSettings& rs = settings ? *settings : defaults;
    Camera* cam = Camera::main();

    Bloom* bloom = nullptr;
    SunShafts* shafts = nullptr;
    if (cam) {
        if (auto b = cam->gameObject().GetComponent<Bloom>(); b && b->isActiveAndEnabled()) bloom = b.get();
        if (auto s = cam->gameObject().GetComponent<SunShafts>(); s && s->isActiveAndEnabled())
            shafts = s.get();
    }

    // The sun: the brightest directional light.
    const Light* sunLight = nullptr;
    // The comparison is strict, so of several equally bright lights the first in the list stays
    // the sun.
    for (const Light* l : Light::allLights())
        if (l->type == LightType::Directional && (!sunLight || l->intensity > sunLight->intensity))
            sunLight = l;
    Vector2 sunUV;
    if (shafts && cam) {
        // The light shafts need a point to come from: the given transform, or else one placed
        // against the sun's direction at 0.9 of the far plane, just inside the view's depth. With
        // neither, the effect is off for this frame.
        Vector3 sunPos;
        if (shafts->sunTransform)
            sunPos = shafts->sunTransform->position();
        else if (sunLight)
            sunPos =
                cam->transform().position() - sunLight->transform().forward() * (cam->farClipPlane * 0.9f);
        else
            shafts = nullptr;
        if (shafts) {
            Matrix4x4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
            // w <= 0 means the point is behind the camera. Dividing by it would mirror the sun
            // onto the picture in front.
            if (vp.W(sunPos) <= 0)
                shafts = nullptr;
            else {
                Vector3 ndc = vp.MultiplyPoint(sunPos);
                // From -1..1 to 0..1 across the picture, so a sun in the middle has (0.5, 0.5).
                sunUV = {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f};
            }
        }
    }
    const bool fxaa = cam && gs.antiAliasing == AntiAliasing::Fxaa;
    // If the multisampled target cannot be made, the frame goes on without antialiasing instead of
    // failing.
    const bool msaa =
        cam && gs.antiAliasing == AntiAliasing::Msaa && glr::Resize(I.multisample, W, H, gs.msaaSamples);
    // Any of the three effects reads the scene as a texture, so the scene then has to be drawn
    // offscreen.
    bool post = cam && (bloom || shafts || fxaa);
    if (post && !glr::Resize(I.scene, W, H, true)) {
        Log::Error("Renderer: offscreen target incomplete; post effects off");
        // Clearing `post` also switches FXAA off, since that runs inside the post pass. The scene
        // then goes directly into the window, or through the multisampled target.
        bloom = nullptr;
        shafts = nullptr;
        post = false;
    }

    if (cam) {
        const Vector3 camPos = cam->transform().position();
        const Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
        Frustum frustum;
        frustum.From(viewProj);
        // Fully fogged surfaces look like the sky behind them: leave them out.
        const float fogCull = rs.fog ? std::max(rs.fogEndDistance, rs.fogStartDistance + 1.0f) : 1e30f;

        const bool shadowsOn = gs.shadows && sunLight && sunLight->intensity > 0 && rs.shadowStrength > 0;
        Matrix4x4 lightViewProj;
        Frustum lightFrustum;
        if (shadowsOn) {
            lightViewProj = SunShadowMatrix(*cam, sunLight->transform().forward(),
                                            std::clamp(rs.shadowDistance, 5.0f, 400.0f), gs.shadowMapSize);
            // Serves two tests below: which meshes can cast a shadow into the box, and which can
            // receive one.
            lightFrustum.From(lightViewProj);
        }
        // At least 1, so that the texel size 1 / shadowSize stays finite without shadows.
        const int shadowSize = shadowsOn ? gs.shadowMapSize : 1;

        // ---- the values every mesh program shares this frame ----
        MeshFrameValues& fv = I.frameValues;
        // Counts and colours are built up from zero, so nothing of the last frame's lights stays
        // behind.
        fv = {};
        fv.viewProj = viewProj;
        fv.lightViewProj = lightViewProj;
        fv.camPos = camPos;
        fv.ambient = rs.ambientLight;
        fv.skyZenith = rs.skyColor;
        fv.skyHorizon = rs.fogColor;
        if (sunLight) {
            // A light shines along its forward axis, so the way to the sun is the opposite. The
            // fourth value is set to 1 only here, when there is a sun.
            const Vector3 sunTo = -sunLight->transform().forward().normalized();
            const float in = std::clamp(sunLight->intensity, 0.0f, 2.0f);
            fv.sunColor = Color(sunLight->color.r * in, sunLight->color.g * in, sunLight->color.b * in);
            fv.sunDir[0] = sunTo.x, fv.sunDir[1] = sunTo.y, fv.sunDir[2] = sunTo.z, fv.sunDir[3] = 1;
        }
        fv.shadow[0] = 1.0f / static_cast<float>(shadowSize);
        fv.shadow[1] = std::clamp(rs.shadowStrength, 0.0f, 1.0f);
        // Keeps the division finite when the fog's end is not past its start. With the default 50
        // and 400 the range is 350.
        const float fogRange = std::max(rs.fogEndDistance - rs.fogStartDistance, 1e-3f);
        fv.fog[0] = rs.fogStartDistance;
        fv.fog[1] = 1.0f / fogRange;
        // Nearest point lights, chosen without allocating; the sun first among directional lights
        // (it casts the shadow).
        const Light* points[Light::kMaxPoint];
        float pointDist[Light::kMaxPoint];
        // Appends at dirCount without checking for room. The sun goes in first, while the list is
        // empty, and the loop below tests the limit before each further call.
        auto addDirectional = [&](const Light* l) {
            const float in = std::max(l->intensity, 0.0f);
            Vector3 d = l->transform().forward();
            float* p = fv.dirDir + fv.dirCount * 4;
            p[0] = d.x, p[1] = d.y, p[2] = d.z;
            float* c = fv.dirColor + fv.dirCount * 4;
            c[0] = l->color.r * in, c[1] = l->color.g * in, c[2] = l->color.b * in;
            ++fv.dirCount;
        };
        if (sunLight) addDirectional(sunLight);
        for (const Light* l : Light::allLights()) {
            if (l->type == LightType::Directional) {
                if (l != sunLight && fv.dirCount < Light::kMaxDirectional) addDirectional(l);
                continue;
            }
            if (l->intensity <= 0 || l->range <= 0) continue; // a light switched off adds nothing
            // The distance from the camera to the edge of the light's reach, negative inside it. A
            // light of range 20 at 25 m scores 5 and so beats one of range 2 at 10 m, which scores
            // 8.
            float dist = Vector3::Distance(l->transform().position(), camPos) - l->range;
            int slot = fv.pointCount < Light::kMaxPoint ? fv.pointCount++ : -1;
            // With the table full, a new light replaces the one with the largest score, but only
            // if its own is smaller; on a tie the earlier light stays.
            if (slot < 0) {
                int worst = 0;
                for (int i = 1; i < Light::kMaxPoint; ++i)
                    if (pointDist[i] > pointDist[worst]) worst = i;
                if (pointDist[worst] <= dist) continue;
                slot = worst;
            }
            points[slot] = l;
            pointDist[slot] = dist;
        }
        for (int i = 0; i < fv.pointCount; ++i) {
            const Light* l = points[i];
            Vector3 p = l->transform().position();
            float in = std::max(l->intensity, 0.0f);
            float* pp = fv.pointPos + i * 4;
            pp[0] = p.x, pp[1] = p.y, pp[2] = p.z, pp[3] = std::max(l->range, 0.01f);
            float* c = fv.pointColor + i * 4;
            c[0] = l->color.r * in, c[1] = l->color.g * in, c[2] = l->color.b * in;
        }
        for (int i = fv.pointCount; i < Light::kMaxPoint; ++i) { // the slots a program adds in vain
            float* pp = fv.pointPos + i * 4;
            // A million metres down with a range of 1 m, where it reaches nothing in an ordinary
            // scene.
            pp[0] = 0, pp[1] = -1e6f, pp[2] = 0, pp[3] = 1;
        }
        I.meshes.BeginFrame(fv);
        // What this frame adds to every material's own features.
        const uint32_t frameAll = rs.fog ? meshfx::kFog : 0;
        // The four-tap bit is set only together with shadows, so it never picks a program variant
        // on its own.
        const uint32_t frameLit =
            (shadowsOn ? meshfx::kShadows : 0) | (shadowsOn && gs.shadowTaps > 1 ? meshfx::kShadowTaps4 : 0);
        // Chooses the program for a material at one place. An unlit material takes only the fog
        // from the frame, so shadows and lights do not split it into more variants.
        auto featuresOf = [&](const Material& m, bool receives, bool nearPoints) {
            const uint32_t own = MeshPrograms::FeaturesOf(m);
            if (own & meshfx::kUnlit) return own | frameAll;
            uint32_t lit = frameLit;
            if (!receives) lit &= ~(meshfx::kShadows | meshfx::kShadowTaps4);
            if (nearPoints) lit |= meshfx::kPoints | meshfx::PointCountBits(fv.pointCount);
            return own | frameAll | lit;
        };
        // Point lights reach only what lies within their range: the rest gets a program without them.
        auto reachedByPoints = [&](const Vector3& c, float r) {
            // Two spheres touch when their centres are closer than the sum of their radii. Squares
            // are compared to save the root: radius 2 and range 10 reach 12, so 11 m counts, as
            // 121 < 144.
            for (int i = 0; i < fv.pointCount; ++i) {
                const float* p = fv.pointPos + i * 4;
                const float dx = c.x - p[0], dy = c.y - p[1], dz = c.z - p[2], reach = r + p[3];
                if (dx * dx + dy * dy + dz * dz < reach * reach) return true;
            }
            return false;
        };

        // clear() keeps the vectors' storage, which is why they live in Impl and not on the stack.
        I.opaque.clear();
        I.transparent.clear();
        I.casters.clear();
        I.instances.clear();
        for (MeshRenderer* r : MeshRenderer::allRenderers()) {
            Mesh* mesh = r->mesh.get();
            if (!mesh) continue;
            Material* mat = r->sharedMaterial().get();
            const Transform& t = r->transform();
            const Vector3 pos = t.position();
            const Quaternion rot = t.rotation();
            const Vector3 scale = t.lossyScale();
            const float sMax = MaxAbs(scale);
            // The bounds may be centred away from the mesh's pivot, so the offset is scaled and
            // rotated like the mesh itself.
            const Vector3 centre = pos + rot * Vector3::Scale(mesh->boundsCenter(), scale);
            const float radius = mesh->boundsRadius() * sMax;
            const float dist = Vector3::Distance(centre, camPos);
            // The nearest point of the sphere decides, so a large mesh that is only partly in the
            // fog stays.
            const bool seen = dist - radius < fogCull && frustum.Visible(centre, radius);
            // Tested against the sun's box and not the view, because something behind the camera
            // can still throw its shadow into the picture.
            const bool casts =
                shadowsOn && r->castShadows && !mat->transparent && lightFrustum.Visible(centre, radius);
            if (seen)
                ++m_stats.meshesDrawn;
            else
                ++m_stats.meshesCulled;
            if (!seen && !casts) continue;
            I.instances.emplace_back();
            FillInstance(I.instances.back(), pos, rot, scale);
            // Kept as an index and not a pointer, because the vector may move its contents as it
            // grows.
            const auto inst = static_cast<uint32_t>(I.instances.size() - 1);
            auto& list = mat->transparent ? I.transparent : I.opaque;
            // Only what lies in the sun's box can be shadowed: the rest gets a program without the
            // shadow map (a mesh outside it would sample the map only to find itself lit).
            const bool receives = r->receiveShadows && shadowsOn;
            const uint32_t features = featuresOf(*mat, receives && lightFrustum.Visible(centre, radius),
                                                 reachedByPoints(centre, radius));
            const auto& chunks = mesh->chunks();
            if (chunks.empty()) {
                if (seen) list.push_back({mesh, mat, dist, inst, features});
                // Casters carry no features: the shadow pass draws them all with one program.
                if (casts) I.casters.push_back({mesh, mat, dist, inst, 0});
                continue;
            }
            // A large mesh: the runs of its parts that are in view (and in the sun's box); a run also
            // ends where the parts' program changes (shadowed near the camera, not beyond).
            auto addRuns = [&](std::vector<DrawItem>& out, const Frustum& f, bool view) {
                // Neighbouring parts are joined into one draw. With parts of 300 indices at 0,
                // 300, 600 and 900 of which the third is out of view, the result is a run of 600
                // from 0 and one of 300 from 900. runEnd == 0 marks that no run has begun.
                uint32_t runFirst = 0, runEnd = 0, runFeatures = 0;
                for (const Mesh::Chunk& c : chunks) {
                    const Vector3 cc = pos + rot * Vector3::Scale(c.center, scale);
                    const float cr = c.radius * sMax;
                    bool in = f.Visible(cc, cr);
                    if (view) in = in && Vector3::Distance(cc, camPos) - cr < fogCull;
                    if (!in) {
                        // Counted for the camera only, so a part tested for both view and shadow
                        // is not counted twice.
                        if (view) ++m_stats.chunksCulled;
                        continue;
                    }
                    const uint32_t chunkFeatures =
                        !view ? 0
                              : featuresOf(*mat, receives && lightFrustum.Visible(cc, cr),
                                           reachedByPoints(cc, cr));
                    // A gap, the first visible part or a change of program starts a new run; the
                    // one before it, if any, is stored first.
                    if (runEnd != c.firstIndex || runEnd == 0 || chunkFeatures != runFeatures) {
                        if (runEnd > runFirst)
                            out.push_back({mesh, mat, dist, inst, runFeatures, runFirst, runEnd - runFirst});
                        runFirst = c.firstIndex;
                        runFeatures = chunkFeatures;
                    }
                    runEnd = c.firstIndex + c.indexCount;
                }
                // The last run has nothing after it to close it, so it is stored here.
                if (runEnd > runFirst)
                    out.push_back({mesh, mat, dist, inst, runFeatures, runFirst, runEnd - runFirst});
            };
            if (seen) addRuns(list, frustum, true);
            if (casts) addRuns(I.casters, lightFrustum, false);
        }
        // The queue comes first because it sets the wanted order. The rest only puts equal
        // programs, materials and meshes side by side, for fewer state changes and larger batches;
        // pointer order has no meaning beyond that grouping.
        auto byState = [](const DrawItem& a, const DrawItem& b) {
            if (a.material->renderQueue != b.material->renderQueue)
                return a.material->renderQueue < b.material->renderQueue;
            if (a.features != b.features) return a.features < b.features;
            if (a.material != b.material) return a.material < b.material;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.firstIndex < b.firstIndex;
        };
        std::sort(I.opaque.begin(), I.opaque.end(), byState);
        std::sort(I.casters.begin(), I.casters.end(), [](const DrawItem& a, const DrawItem& b) {
            // Single-sided casters come first, so face culling changes at most once within the
            // list.
            if (a.material->doubleSided != b.material->doubleSided) return b.material->doubleSided;
            return a.mesh != b.mesh ? a.mesh < b.mesh : a.firstIndex < b.firstIndex;
        });
        // Farthest first, since blending mixes with what is already there. The distance is that of
        // the whole mesh, so runs of one mesh compare as equal.
        std::sort(I.transparent.begin(), I.transparent.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

        // Instances in draw order, so each batch is one contiguous run.
        I.batchData.resize(I.opaque.size() + I.transparent.size() + I.casters.size());
        size_t k = 0;
        for (auto* list : {&I.opaque, &I.transparent, &I.casters})
            for (auto& it : *list) {
                // Each item gets its own copy, because one mesh can be in the view list and among
                // the casters at once. With 3 opaque, 1 transparent and 2 caster items, the
                // casters start at index 4.
                I.batchData[k] = I.instances[it.instance];
                it.instance = static_cast<uint32_t>(k++);
            }
        const size_t bytes = I.batchData.size() * kInstanceStride;
        gl::BindBuffer(GL_ARRAY_BUFFER, I.instanceVbo);
        if (bytes > I.instanceCapacity) {
            // At least doubles, so a slowly growing scene does not reallocate each frame: from
            // 1000 bytes, a need of 1100 gives 2000.
            I.instanceCapacity = std::max(bytes, I.instanceCapacity * 2);
            gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.instanceCapacity), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), I.batchData.data());

        // Draws a sorted list: runs of one mesh and material (whole meshes) in one instanced draw.
        // With `bindMaterials` each run binds its program and material; else (shadow casters) only
        // the geometry counts.
        auto drawItems = [&](std::vector<DrawItem>& list, bool merge, bool bindMaterials) {
            const Material* boundMat = nullptr;
            // A value that stands for "no program yet", so the first item binds one.
            uint32_t boundFeatures = ~0u;
            bool programOk = true;
            for (size_t i = 0; i < list.size();) {
                size_t j = i + 1;
                // Extends the batch over neighbours that differ only in their instance. Casters
                // may even differ in material as long as both are single- or double-sided. Runs of
                // a large mesh have their own index ranges and are drawn one by one.
                if (merge && list[i].indexCount == 0)
                    while (j < list.size() && list[j].mesh == list[i].mesh && list[j].indexCount == 0 &&
                           (bindMaterials
                                ? list[j].material == list[i].material && list[j].features == list[i].features
                                : list[j].material->doubleSided == list[i].material->doubleSided))
                        ++j;
                Mesh& mesh = *list[i].mesh;
                const Material& mat = *list[i].material;
                // Must come before gpu() is read. The whole batch shares this mesh, so it is
                // skipped as a whole.
                if (!I.UploadMesh(mesh)) {
                    i = j;
                    continue;
                }
                if (bindMaterials && list[i].features != boundFeatures) {
                    boundFeatures = list[i].features;
                    programOk = I.meshes.Use(boundFeatures);
                    // Material values belong to the program they were set in, so a new program
                    // needs them again even if the material stays the same.
                    boundMat = nullptr;
                }
                // A program that could not be used drops its items only; the next set of features
                // tries its own.
                if (!programOk) {
                    i = j;
                    continue;
                }
                if (!bindMaterials && (!boundMat || mat.doubleSided != boundMat->doubleSided)) {
                    // Casters: only the faces toward the sun (a closed mesh's far side is hidden
                    // behind them); both faces of a double-sided one.
                    boundMat = &mat;
                    if (mat.doubleSided)
                        gl::Disable(GL_CULL_FACE);
                    else
                        gl::Enable(GL_CULL_FACE);
                }
                if (bindMaterials && &mat != boundMat) {
                    boundMat = &mat;
                    I.meshes.SetMaterial(mat);
                    // TextureId runs first, as an argument, so a binding made during an upload is
                    // replaced by this one.
                    gl::BindTexture(GL_TEXTURE_2D, I.TextureId(mat.mainTexture.get()));
                    if (mat.doubleSided)
                        gl::Disable(GL_CULL_FACE);
                    else
                        gl::Enable(GL_CULL_FACE);
                }
                // A run past the mesh's indices (its data changed since the chunks were cut) is skipped.
                const uint32_t total = mesh.gpu().indexCount;
                const DrawItem& it = list[i];
                const uint32_t first = it.indexCount ? it.firstIndex : 0;
                const uint32_t count = it.indexCount ? it.indexCount : total;
                // Written as a subtraction so it cannot overflow. With 900 indices in the mesh, a
                // run of 400 from 600 fails because only 300 are left.
                if (first > total || count > total - first) {
                    i = j;
                    continue;
                }
                gl::BindVertexArray(mesh.gpu().vao);
                // The batch's instances lie next to each other in the buffer, so pointing at the
                // first is enough for all j - i of them.
                I.BindInstances(it.instance);
                const auto instances = static_cast<GLsizei>(j - i);
                gl::DrawElementsInstanced(
                    GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)), instances);
                ++m_stats.drawCalls;
                ++m_stats.batches;
                if (bindMaterials) {
                    m_stats.triangles += static_cast<uint64_t>(count / 3) * instances;
                } else {
                    m_stats.shadowCasters += instances;
                    m_stats.shadowTriangles += static_cast<uint64_t>(count / 3) * instances;
                }
                i = j;
            }
        };

        passDone(RenderStats::kPreparePass);
        // ---- the sun's shadow map ----
        if (shadowsOn && glr::Resize(I.shadowMap, shadowSize)) {
            gl::BindFramebuffer(GL_FRAMEBUFFER, I.shadowMap.fbo);
            gl::Viewport(0, 0, shadowSize, shadowSize);
            // Clearing obeys the scissor box and the depth mask, so both are reset before the
            // clear.
            gl::Disable(GL_SCISSOR_TEST);
            gl::Disable(GL_BLEND);
            gl::DepthMask(GL_TRUE);
            gl::Enable(GL_DEPTH_TEST);
            gl::DepthFunc(GL_LEQUAL);
            gl::Clear(GL_DEPTH_BUFFER_BIT);
            gl::FrontFace(GL_CW);
            gl::CullFace(GL_BACK);
            gl::Enable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depths a little away from the sun, more on steep slopes, so a lit
            // surface does not shade itself in specks.
            gl::PolygonOffset(1.5f, 2.0f);
            gl::UseProgram(I.Shadow().id);
            gl::UniformMatrix4fv(I.uShadowViewProj, 1, GL_FALSE, lightViewProj.m);
            // Materials do not matter for depth, so casters are merged across them. If the program
            // failed to link, the map stays cleared.
            if (I.shadow.id) drawItems(I.casters, true, false);
            gl::Disable(GL_POLYGON_OFFSET_FILL);
            gl::BindVertexArray(0);
        }

        passDone(RenderStats::kShadowPass);
        // ---- the scene ----
        if (!msaa && !post) PresentPending(); // drawn straight into the window
        // Multisampling takes precedence: with post effects on as well, the scene is drawn there
        // first and resolved into I.scene afterwards.
        gl::BindFramebuffer(GL_FRAMEBUFFER, msaa ? I.multisample.fbo : post ? I.scene.fbo : 0);
        gl::Viewport(0, 0, W, H);
        gl::Disable(GL_SCISSOR_TEST);
        gl::DepthMask(GL_TRUE);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const Color clear =
            cam->clearFlags == CameraClearFlags::SolidColor ? cam->backgroundColor : rs.skyColor;
        gl::ClearColor(clear.r, clear.g, clear.b, 1.0f);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        // The shadow map stays on unit 1 for all mesh programs. Unit 0 is made active again
        // because the material textures are bound without choosing a unit.
        gl::ActiveTexture(GL_TEXTURE1);
        gl::BindTexture(GL_TEXTURE_2D, I.shadowMap.depth);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
        gl::FrontFace(GL_CW); // our fronts: Cross(b - a, c - a) toward the viewer, clockwise on screen
        gl::CullFace(GL_BACK);
        gl::Disable(GL_BLEND);
        // The shadow pass may have put its own GL program in place directly, so the mesh programs
        // start afresh here. The sky does the same below.
        I.meshes.Unbind();
        drawItems(I.opaque, true, true);
        passDone(RenderStats::kOpaquePass);

        // The sky where nothing was drawn (a camera clearing to a solid colour keeps it).
        if (cam->clearFlags == CameraClearFlags::Skybox && I.Sky().id) {
            // Built once, for the first sky, and kept for the renderer's lifetime.
            if (!I.clouds) I.clouds = MakeCloudTexture();
            // The sky leaves the depth buffer as the opaque meshes made it, so transparent ones
            // are tested against those meshes alone.
            gl::DepthMask(GL_FALSE);
            gl::Disable(GL_CULL_FACE);
            gl::UseProgram(I.sky.id);
            I.meshes.Unbind();
            const glr::Program& p = I.sky;
            gl::Uniform3f(p.Loc("uSkyZenith"), fv.skyZenith.r, fv.skyZenith.g, fv.skyZenith.b);
            gl::Uniform3f(p.Loc("uSkyHorizon"), fv.skyHorizon.r, fv.skyHorizon.g, fv.skyHorizon.b);
            gl::Uniform4f(p.Loc("uSunDir"), fv.sunDir[0], fv.sunDir[1], fv.sunDir[2], fv.sunDir[3]);
            gl::Uniform3f(p.Loc("uSunColor"), fv.sunColor.r, fv.sunColor.g, fv.sunColor.b);
            const Transform& ct = cam->transform();
            const float tanV = std::tan(std::clamp(cam->fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
            const float tanH = tanV * cam->effectiveAspect();
            // The axes are scaled by the view's half width and height at 1 m. Forward plus or
            // minus them gives the directions to the picture's edges, with the same clamped angle
            // as the shadow box.
            const Vector3 r = ct.right() * tanH, u = ct.up() * tanV, f = ct.forward();
            gl::Uniform3f(p.Loc("uCamRight"), r.x, r.y, r.z);
            gl::Uniform3f(p.Loc("uCamUp"), u.x, u.y, u.z);
            gl::Uniform3f(p.Loc("uCamForward"), f.x, f.y, f.z);
            gl::Uniform1i(p.Loc("uClouds"), 0);
            gl::BindTexture(GL_TEXTURE_2D, I.TextureId(I.clouds.get()));
            // Wrapped to 0..1, which it runs through in 250 s, so the value keeps its precision in
            // a long session.
            const float drift = std::fmod(Time::realtimeSinceStartup() * 0.004f, 1.0f);
            gl::Uniform4f(p.Loc("uCloudParams"), std::clamp(rs.cloudCover, 0.0f, 1.0f), drift, drift * 0.37f,
                          std::clamp(rs.sunSize, 0.0f, 8.0f));
            gl::BindVertexArray(I.emptyVao);
            // One triangle with no vertex data; the empty vertex array satisfies GL.
            gl::DrawArrays(GL_TRIANGLES, 0, 3);
            ++m_stats.drawCalls;
            gl::DepthMask(GL_TRUE);
        }
        passDone(RenderStats::kSkyPass);

        if (!I.transparent.empty()) {
            gl::Enable(GL_BLEND);
            gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent surfaces are still hidden by opaque ones but write no depth, so one does
            // not cut out another behind it.
            gl::DepthMask(GL_FALSE);
            // No merging, and the list keeps its far-to-near order.
            drawItems(I.transparent, false, true);
            gl::DepthMask(GL_TRUE);
        }
        gl::BindVertexArray(0);
        passDone(RenderStats::kTransparentPass);
    } else {
        // Without a camera the window itself is cleared to black for the screen-space list, so a
        // held frame has to leave first.
        PresentPending();
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::Viewport(0, 0, W, H);
        gl::Disable(GL_SCISSOR_TEST);
        gl::DepthMask(GL_TRUE);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::ClearColor(0, 0, 0, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // ---- resolve and post effects ----
    // The last frame leaves the window now: this frame's draws so far went to offscreen targets.
    PresentPending();
    if (msaa) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, I.multisample.fbo);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, post ? I.scene.fbo : 0);
        // Copying from the multisampled target averages the samples; source and destination must
        // have the same size for that.
        gl::BlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Only the light shafts need the scene's depth, so it is resolved for them alone.
        if (post && shafts) gl::BlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (post) {
        PostInput in;
        in.sceneColor = I.scene.color;
        in.sceneDepth = I.scene.depth;
        in.width = W;
        in.height = H;
        in.bloom = bloom;
        in.shafts = shafts;
        in.sunUV = sunUV;
        in.fxaa = fxaa;
        I.post.Apply(in, m_stats);
    }
    passDone(RenderStats::kPostPass);

    // ---- screen-space list ----
    I.list2D.SetCullBounds({0, 0, W, H});
    Guarded("Renderer", "BuildDraw2D", [&] { BuildDraw2D(I.list2D); });
    const DrawList2D& L = I.list2D;
    if (!L.commands.empty() && !L.vertices.empty()) {
        // The commands are painted in list order, each over the one before, without depth or
        // facing.
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::Enable(GL_BLEND);
        gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl::UseProgram(I.ui.id);
        Matrix4x4 proj = Matrix4x4::ScreenOrtho(static_cast<float>(W), static_cast<float>(H));
        gl::UniformMatrix4fv(I.uiProj, 1, GL_FALSE, proj.m);
        gl::Uniform1i(I.uiTex, 0);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindVertexArray(I.uiVao);
        const size_t vb = L.vertices.size() * sizeof(Vertex2D), ib = L.indices.size() * sizeof(uint32_t);
        gl::BindBuffer(GL_ARRAY_BUFFER, I.uiVbo);
        // Grows as the instance buffer does, and the same holds for the indices below. The binding
        // of the index buffer comes with uiVao.
        if (vb > I.uiVboCapacity) {
            I.uiVboCapacity = std::max(vb, I.uiVboCapacity * 2);
            gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.uiVboCapacity), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), L.vertices.data());
        if (ib > I.uiIboCapacity) {
            I.uiIboCapacity = std::max(ib, I.uiIboCapacity * 2);
            gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.uiIboCapacity), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), L.indices.data());
        const uint32_t maxIndex = static_cast<uint32_t>(L.indices.size());
        const uint32_t nVerts = static_cast<uint32_t>(L.vertices.size());
        bool badLogged = false;
        for (const auto& cmd : L.commands) {
            // Skips empty commands and those that reach past the index list, again by subtraction
            // so that a huge count cannot wrap round.
            if (cmd.indexCount == 0 || cmd.firstIndex > maxIndex ||
                cmd.indexCount > maxIndex - cmd.firstIndex)
                continue;
            // Indices past the vertices would read outside the buffer: refuse the command.
            bool bad = false;
            for (uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; ++i)
                if (L.indices[i] >= nVerts) {
                    bad = true;
                    break;
                }
            if (bad) {
                // Once per frame, however many commands are bad.
                if (!badLogged)
                    Log::Error("Renderer: screen-space command with indices past its vertices skipped");
                badLogged = true;
                continue;
            }
            if (cmd.scissor) {
                gl::Enable(GL_SCISSOR_TEST);
                // GL counts from the bottom edge and the list from the top. In a window 720 high,
                // y = 10 and height 100 give 720 - 110 = 610. Negative sizes are an error in GL
                // and become 0, which draws nothing.
                gl::Scissor(cmd.scissorRect.x, H - (cmd.scissorRect.y + cmd.scissorRect.height),
                            std::max(cmd.scissorRect.width, 0), std::max(cmd.scissorRect.height, 0));
            } else {
                gl::Disable(GL_SCISSOR_TEST);
            }
            // ShrinkFor and TextureId run before the bind, so a picture is uploaded at the size
            // this command needs, or kept if the copy it has is fine enough.
            gl::BindTexture(GL_TEXTURE_2D, I.TextureId(cmd.texture.get(), I.ShrinkFor(L, cmd)));
            gl::DrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
            ++m_stats.drawCalls;
        }
        // Left on, the last command's box would also limit later clears.
        gl::Disable(GL_SCISSOR_TEST);
        gl::Disable(GL_BLEND);
        gl::BindVertexArray(0);
    }

    passDone(RenderStats::k2DPass);

    // ---- screenshot (the finished frame, before it is presented) ----
    if (shotDue) {
        shot.pending = false;
        I.readback.resize(static_cast<size_t>(W) * H * 4);
        // The back buffer has to be read before the swap, after which its contents are undefined.
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        // Rows are packed without padding, to match the W * H * 4 bytes of the buffer.
        gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl::ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, I.readback.data());
        std::string error;
        if (WriteScreenshotPng(shot.path, W, H, I.readback, error)) {
            Log::Info("Screenshot: frame " + std::to_string(Time::frameCount()) + " (" + std::to_string(W) +
                      "x" + std::to_string(H) + ") written to " + shot.path);
            m_rt.Quit(0);
        } else {
            Log::Error("Screenshot: " + shot.path + " not written: " + error);
            m_rt.Quit(1);
        }
    }

    // Holding a frame back needs one already on screen, so the first is shown at once. Pass timing
    // also presents at once, so that the present is measured.
    if (latePresent() && !s_passTiming && m_window.framesPresented() > 0) {
        // Sends the queued commands on their way, so the drawing can proceed while the program
        // works on the next frame. PresentPending() does the swap later.
        gl::Flush();
        m_presentPending = true;
    } else {
        m_window.Swap();
        passDone(RenderStats::kPresentPass);
    }
}

} // namespace eng
