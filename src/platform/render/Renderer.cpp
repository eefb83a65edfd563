#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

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
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Shaders.h"
#include "platform/render/SunShafts.h"
#include "platform/render/Window.h"

namespace eng {

namespace {

struct ScreenshotRequest {
    std::string path;
    int64_t frame = 0;
    bool pending = false;
};
ScreenshotRequest& Shot() {
    static ScreenshotRequest s;
    return s;
}

uint32_t g_contextCounter = 0;

// Renderer after the window (900), last of the subsystems.
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(950, [](Runtime& rt) -> std::unique_ptr<Subsystem> {
        if (rt.headless()) return nullptr;
        Window* w = rt.subsystem<Window>();
        if (!w) return nullptr;
        return std::make_unique<Renderer>(rt, *w);
    });

/// Per-instance data: model matrix (16) and normal matrix (9), column-major.
struct InstanceData {
    float model[16];
    float normal[9];
};
constexpr int kInstanceStride = sizeof(InstanceData);

struct Program {
    GLuint id = 0;
    GLint Loc(const char* name) const { return gl::GetUniformLocation(id, name); }
};

GLuint Compile(GLenum type, const char* body, std::string& error) {
    std::string src = gl::VersionLine();
    if (type == GL_FRAGMENT_SHADER) src += shaders::kCommonFragmentHeader;
    src += body;
    GLuint s = gl::CreateShader(type);
    const char* p = src.c_str();
    gl::ShaderSource(s, 1, &p, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        error = log;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

Program Link(const char* vs, const char* fs, const char* what) {
    std::string error;
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    Program p;
    if (!v || !f) {
        Log::Error(std::string("Renderer: shader ") + what + " does not compile: " + error);
        if (v) gl::DeleteShader(v);
        return p;
    }
    p.id = gl::CreateProgram();
    gl::AttachShader(p.id, v);
    gl::AttachShader(p.id, f);
    gl::LinkProgram(p.id);
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint ok = 0;
    gl::GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
        Log::Error(std::string("Renderer: shader ") + what + " does not link: " + log);
        gl::DeleteProgram(p.id);
        p.id = 0;
    }
    return p;
}

/// A colour target (and optional depth texture) of one size.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
};

void MakeTexture(GLuint& tex, GLint internal, GLenum format, GLenum type, int w, int h, GLint filter) {
    if (!tex) gl::GenTextures(1, &tex);
    gl::BindTexture(GL_TEXTURE_2D, tex);
    gl::TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool Resize(Target& t, int w, int h, bool withDepth) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (t.fbo && t.w == w && t.h == h) return true;
    if (!t.fbo) gl::GenFramebuffers(1, &t.fbo);
    t.w = w;
    t.h = h;
    MakeTexture(t.color, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h, GL_LINEAR);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (withDepth) {
        MakeTexture(t.depth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, w, h, GL_NEAREST);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
    }
    bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void Free(Target& t) {
    if (t.color) gl::DeleteTextures(1, &t.color);
    if (t.depth) gl::DeleteTextures(1, &t.depth);
    if (t.fbo) gl::DeleteFramebuffers(1, &t.fbo);
    t = {};
}

struct DrawItem {
    Mesh* mesh;
    Material* material;
    float distance;    ///< to the camera (m), for transparent ordering
    uint32_t instance; ///< index into the instance array
};

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot open " + tmp;
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "cannot rename to " + path + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

struct Renderer::Impl {
    uint32_t context = 0;
    Program mesh, ui, bright, blur, shaftMask, shaftBlur, composite;
    // Uniform locations of the mesh program.
    GLint uViewProj = -1, uUVTransform = -1, uTex = -1, uColor = -1, uEmission = -1, uUnlit = -1,
          uAmbient = -1, uCamPos = -1, uDirCount = -1, uDirDir = -1, uDirColor = -1, uPointCount = -1,
          uPointPos = -1, uPointColor = -1, uFog = -1, uFogColor = -1;
    GLint uiProj = -1, uiTex = -1;
    GLuint whiteTex = 0;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0; // bytes
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiVboCapacity = 0, uiIboCapacity = 0;
    Target scene, bloomA, bloomB, shaftA, shaftB;

    // Frame scratch, kept between frames (no allocation in steady frames).
    std::vector<DrawItem> opaque, transparent;
    std::vector<InstanceData> instances;
    std::vector<InstanceData> batchData;
    DrawList2D list2D;
    std::vector<uint8_t> readback;
    std::vector<std::string> badMeshesLogged;

    void UploadTexture(Texture2D& t) {
        if (t.gpuContext() == context && t.gpuId() != 0 && t.uploadedVersion() == t.version()) return;
        GLuint id = t.gpuContext() == context ? t.gpuId() : 0;
        if (!id) gl::GenTextures(1, &id);
        gl::BindTexture(GL_TEXTURE_2D, id);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (t.width() > 0 && t.height() > 0 &&
            t.pixels().size() == static_cast<size_t>(t.width()) * t.height() * 4) {
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           t.pixels().data());
        } else {
            const uint8_t white[4] = {255, 255, 255, 255};
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        }
        GLint mag = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        GLint min = mag;
        if (t.filterMode == FilterMode::Trilinear) {
            gl::GenerateMipmap(GL_TEXTURE_2D);
            min = GL_LINEAR_MIPMAP_LINEAR;
        }
        GLint wrap = t.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t.SetGpu(id, t.version(), context);
    }
    GLuint TextureId(Texture2D* t) {
        if (!t) return whiteTex;
        UploadTexture(*t);
        return t->gpuId();
    }

    /// Builds or refreshes a mesh's buffers; false when the mesh is not drawable.
    bool UploadMesh(Mesh& m) {
        Mesh::Gpu& g = m.gpu();
        if (g.context == context && g.version == m.version()) return !g.bad && g.indexCount > 0;
        if (g.context != context) g = {};
        g.context = context;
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
        v.reserve(m.vertices.size() * 8);
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const Vector3& p = m.vertices[i];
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

void Renderer::RequestScreenshot(const std::string& path, int64_t frameNumber) {
    Shot() = {path, frameNumber, true};
}
bool Renderer::screenshotPending() {
    return Shot().pending;
}

Renderer::Renderer(Runtime& rt, Window& window) : m_rt(rt), m_window(window) {
    // --screenshot FILE --frames N arrives through the run's options.
    if (!rt.options().screenshotPath.empty())
        RequestScreenshot(rt.options().screenshotPath, static_cast<int64_t>(rt.options().screenshotFrame));
    if (!window.ok()) {
        Log::Error("Renderer: no window or GL context; nothing will be drawn");
        return;
    }
    std::string error;
    if (!gl::Load(error)) {
        Log::Error("Renderer: " + error + "; nothing will be drawn");
        return;
    }
    auto impl = std::make_unique<Impl>();
    impl->mesh = Link(shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
    impl->ui = Link(shaders::k2DVertex, shaders::k2DFragment, "2D");
    impl->bright = Link(shaders::kFullscreenVertex, shaders::kBrightFragment, "bright pass");
    impl->blur = Link(shaders::kFullscreenVertex, shaders::kBlurFragment, "blur");
    impl->shaftMask = Link(shaders::kFullscreenVertex, shaders::kShaftMaskFragment, "sun shaft mask");
    impl->shaftBlur = Link(shaders::kFullscreenVertex, shaders::kShaftBlurFragment, "sun shaft blur");
    impl->composite = Link(shaders::kFullscreenVertex, shaders::kCompositeFragment, "composite");
    if (!impl->mesh.id || !impl->ui.id || !impl->bright.id || !impl->blur.id || !impl->shaftMask.id ||
        !impl->shaftBlur.id || !impl->composite.id) {
        Log::Error("Renderer: shaders failed; nothing will be drawn");
        return;
    }
    if (const GLubyte* r = gl::GetString(GL_RENDERER)) m_deviceName = reinterpret_cast<const char*>(r);
    auto& I = *impl;
    const Program& p = I.mesh;
    I.uViewProj = p.Loc("uViewProj");
    I.uUVTransform = p.Loc("uUVTransform");
    I.uTex = p.Loc("uTex");
    I.uColor = p.Loc("uColor");
    I.uEmission = p.Loc("uEmission");
    I.uUnlit = p.Loc("uUnlit");
    I.uAmbient = p.Loc("uAmbient");
    I.uCamPos = p.Loc("uCamPos");
    I.uDirCount = p.Loc("uDirCount");
    I.uDirDir = p.Loc("uDirDir");
    I.uDirColor = p.Loc("uDirColor");
    I.uPointCount = p.Loc("uPointCount");
    I.uPointPos = p.Loc("uPointPos");
    I.uPointColor = p.Loc("uPointColor");
    I.uFog = p.Loc("uFog");
    I.uFogColor = p.Loc("uFogColor");
    I.uiProj = I.ui.Loc("uProj");
    I.uiTex = I.ui.Loc("uTex");

    gl::GenTextures(1, &I.whiteTex);
    gl::BindTexture(GL_TEXTURE_2D, I.whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::GenVertexArrays(1, &I.emptyVao);
    gl::GenBuffers(1, &I.instanceVbo);

    gl::GenVertexArrays(1, &I.uiVao);
    gl::GenBuffers(1, &I.uiVbo);
    gl::GenBuffers(1, &I.uiIbo);
    gl::BindVertexArray(I.uiVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, I.uiVbo);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.uiIbo);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                            reinterpret_cast<void*>(2 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                            reinterpret_cast<void*>(4 * sizeof(float)));
    gl::BindVertexArray(0);

    I.context = ++g_contextCounter;
    Texture2D::s_liveContext = I.context;
    Texture2D::s_releaseGpu = ReleaseTexture;
    Mesh::s_liveContext = I.context;
    Mesh::s_releaseGpu = ReleaseMesh;
    g_liveImpl = true;
    m_impl = std::move(impl);
    s_current = this;
    Log::Info("Renderer: " + m_deviceName + (gl::IsES() ? " (OpenGL ES)" : " (OpenGL core)"));
}

Renderer::~Renderer() {
    if (s_current == this) s_current = nullptr;
    if (!m_impl) return;
    auto& I = *m_impl;
    for (Program* p : {&I.mesh, &I.ui, &I.bright, &I.blur, &I.shaftMask, &I.shaftBlur, &I.composite})
        if (p->id) gl::DeleteProgram(p->id);
    for (Target* t : {&I.scene, &I.bloomA, &I.bloomB, &I.shaftA, &I.shaftB})
        Free(*t);
    gl::DeleteTextures(1, &I.whiteTex);
    gl::DeleteVertexArrays(1, &I.emptyVao);
    gl::DeleteVertexArrays(1, &I.uiVao);
    GLuint bufs[3] = {I.instanceVbo, I.uiVbo, I.uiIbo};
    gl::DeleteBuffers(3, bufs);
    // Textures and meshes that outlive this context keep stale ids, which the context number marks.
    g_liveImpl = false;
    Texture2D::s_liveContext = 0;
    Texture2D::s_releaseGpu = nullptr;
    Mesh::s_liveContext = 0;
    Mesh::s_releaseGpu = nullptr;
}

namespace {

struct Frustum {
    float planes[6][4];
    void From(const Matrix4x4& vp) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float* p = planes[i * 2 + s];
                float sign = s == 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 4; ++c)
                    p[c] = vp.at(3, c) + sign * vp.at(i, c);
                float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (len > 0)
                    for (float& c : std::span<float>(p, 4))
                        c /= len;
            }
    }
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
    const float inv[3] = {scale.x != 0 ? 1.0f / scale.x : 0.0f, scale.y != 0 ? 1.0f / scale.y : 0.0f,
                          scale.z != 0 ? 1.0f / scale.z : 0.0f};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            d.normal[c * 3 + row] = r.at(row, c) * inv[c];
}

float MaxAbs(const Vector3& s) {
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

} // namespace

void Renderer::Render() {
    m_stats = {};
    auto& shot = Shot();
    const bool shotDue = shot.pending && static_cast<int64_t>(Time::frameCount()) >= shot.frame;
    if (!m_impl) {
        if (shotDue) {
            shot.pending = false;
            Log::Error("Screenshot: no frame can be drawn (no GL context); " + shot.path + " not written");
            m_rt.Quit(1);
        }
        return;
    }
    auto& I = *m_impl;
    const int W = std::max(m_window.width(), 1), H = std::max(m_window.height(), 1);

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

    // Sun for the shafts: screen position, or none when behind the camera.
    const Light* sunLight = nullptr;
    for (const Light* l : Light::allLights())
        if (l->type == LightType::Directional && (!sunLight || l->intensity > sunLight->intensity))
            sunLight = l;
    Vector2 sunUV;
    if (shafts && cam) {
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
            if (vp.W(sunPos) <= 0)
                shafts = nullptr;
            else {
                Vector3 ndc = vp.MultiplyPoint(sunPos);
                sunUV = {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f};
            }
        }
    }
    const bool post = cam && (bloom || shafts);
    if (post && !Resize(I.scene, W, H, true)) {
        Log::Error("Renderer: offscreen target incomplete; post effects off");
        bloom = nullptr;
        shafts = nullptr;
    }
    const bool usePost = cam && (bloom || shafts);

    // ---- 3D scene ----
    gl::BindFramebuffer(GL_FRAMEBUFFER, usePost ? I.scene.fbo : 0);
    gl::Viewport(0, 0, W, H);
    gl::Disable(GL_SCISSOR_TEST);
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Color clear = Color::black();
    if (cam) clear = cam->clearFlags == CameraClearFlags::SolidColor ? cam->backgroundColor : rs.skyColor;
    gl::ClearColor(clear.r, clear.g, clear.b, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (cam) {
        const Vector3 camPos = cam->transform().position();
        const Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
        Frustum frustum;
        frustum.From(viewProj);

        I.opaque.clear();
        I.transparent.clear();
        I.instances.clear();
        for (MeshRenderer* r : MeshRenderer::allRenderers()) {
            Mesh* mesh = r->mesh.get();
            if (!mesh) continue;
            Material* mat = r->sharedMaterial().get();
            const Transform& t = r->transform();
            const Vector3 pos = t.position();
            const Quaternion rot = t.rotation();
            const Vector3 scale = t.lossyScale();
            const Vector3 centre = pos + rot * Vector3::Scale(mesh->boundsCenter(), scale);
            if (!frustum.Visible(centre, mesh->boundsRadius() * MaxAbs(scale))) {
                ++m_stats.meshesCulled;
                continue;
            }
            I.instances.emplace_back();
            FillInstance(I.instances.back(), pos, rot, scale);
            DrawItem item{mesh, mat, Vector3::Distance(centre, camPos),
                          static_cast<uint32_t>(I.instances.size() - 1)};
            (mat->transparent ? I.transparent : I.opaque).push_back(item);
        }
        std::sort(I.opaque.begin(), I.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.material != b.material ? a.material < b.material : a.mesh < b.mesh;
        });
        std::sort(I.transparent.begin(), I.transparent.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

        // Instances in draw order, so each batch is one contiguous run.
        I.batchData.resize(I.instances.size());
        size_t k = 0;
        for (auto* list : {&I.opaque, &I.transparent})
            for (auto& it : *list) {
                I.batchData[k] = I.instances[it.instance];
                it.instance = static_cast<uint32_t>(k++);
            }
        const size_t bytes = I.batchData.size() * kInstanceStride;
        gl::BindBuffer(GL_ARRAY_BUFFER, I.instanceVbo);
        if (bytes > I.instanceCapacity) {
            I.instanceCapacity = std::max(bytes, I.instanceCapacity * 2);
            gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.instanceCapacity), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), I.batchData.data());

        // Frame uniforms.
        gl::UseProgram(I.mesh.id);
        gl::UniformMatrix4fv(I.uViewProj, 1, GL_FALSE, viewProj.m);
        gl::Uniform3f(I.uAmbient, rs.ambientLight.r, rs.ambientLight.g, rs.ambientLight.b);
        gl::Uniform3f(I.uCamPos, camPos.x, camPos.y, camPos.z);
        gl::Uniform1i(I.uTex, 0);
        float dirDir[Light::kMaxDirectional * 4] = {}, dirCol[Light::kMaxDirectional * 4] = {};
        float ptPos[Light::kMaxPoint * 4] = {}, ptCol[Light::kMaxPoint * 4] = {};
        int nDir = 0, nPoint = 0;
        // Nearest point lights, chosen without allocating.
        const Light* points[Light::kMaxPoint];
        float pointDist[Light::kMaxPoint];
        for (const Light* l : Light::allLights()) {
            float in = std::max(l->intensity, 0.0f);
            if (l->type == LightType::Directional) {
                if (nDir == Light::kMaxDirectional) continue;
                Vector3 d = l->transform().forward();
                float* p = dirDir + nDir * 4;
                p[0] = d.x, p[1] = d.y, p[2] = d.z;
                float* c = dirCol + nDir * 4;
                c[0] = l->color.r * in, c[1] = l->color.g * in, c[2] = l->color.b * in;
                ++nDir;
            } else {
                float dist = Vector3::Distance(l->transform().position(), camPos) - l->range;
                int slot = nPoint < Light::kMaxPoint ? nPoint++ : -1;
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
        }
        for (int i = 0; i < nPoint; ++i) {
            const Light* l = points[i];
            Vector3 p = l->transform().position();
            float in = std::max(l->intensity, 0.0f);
            float* pp = ptPos + i * 4;
            pp[0] = p.x, pp[1] = p.y, pp[2] = p.z, pp[3] = std::max(l->range, 0.01f);
            float* c = ptCol + i * 4;
            c[0] = l->color.r * in, c[1] = l->color.g * in, c[2] = l->color.b * in;
        }
        gl::Uniform1i(I.uDirCount, nDir);
        if (nDir) {
            gl::Uniform4fv(I.uDirDir, nDir, dirDir);
            gl::Uniform4fv(I.uDirColor, nDir, dirCol);
        }
        gl::Uniform1i(I.uPointCount, nPoint);
        if (nPoint) {
            gl::Uniform4fv(I.uPointPos, nPoint, ptPos);
            gl::Uniform4fv(I.uPointColor, nPoint, ptCol);
        }
        const float fogRange = std::max(rs.fogEndDistance - rs.fogStartDistance, 1e-3f);
        gl::Uniform4f(I.uFog, rs.fogStartDistance, 1.0f / fogRange, rs.fog ? 1.0f : 0.0f, 0.0f);
        gl::Uniform3f(I.uFogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);

        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
        gl::FrontFace(GL_CW); // our fronts: Cross(b - a, c - a) toward the viewer, clockwise on screen
        gl::CullFace(GL_BACK);
        gl::ActiveTexture(GL_TEXTURE0);

        auto drawList = [&](std::vector<DrawItem>& list, bool merge) {
            const Material* boundMat = nullptr;
            for (size_t i = 0; i < list.size();) {
                size_t j = i + 1;
                if (merge)
                    while (j < list.size() && list[j].mesh == list[i].mesh &&
                           list[j].material == list[i].material)
                        ++j;
                Mesh& mesh = *list[i].mesh;
                const Material& mat = *list[i].material;
                if (!I.UploadMesh(mesh)) {
                    i = j;
                    continue;
                }
                if (&mat != boundMat) {
                    boundMat = &mat;
                    gl::Uniform4f(I.uColor, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
                    gl::Uniform3f(I.uEmission, mat.emissionColor.r, mat.emissionColor.g, mat.emissionColor.b);
                    gl::Uniform1i(I.uUnlit, mat.unlit ? 1 : 0);
                    gl::Uniform4f(I.uUVTransform, mat.mainTextureScale.x, mat.mainTextureScale.y,
                                  mat.mainTextureOffset.x, mat.mainTextureOffset.y);
                    gl::BindTexture(GL_TEXTURE_2D, I.TextureId(mat.mainTexture.get()));
                    if (mat.doubleSided)
                        gl::Disable(GL_CULL_FACE);
                    else
                        gl::Enable(GL_CULL_FACE);
                }
                gl::BindVertexArray(mesh.gpu().vao);
                I.BindInstances(list[i].instance);
                const auto count = static_cast<GLsizei>(j - i);
                gl::DrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.gpu().indexCount),
                                          GL_UNSIGNED_INT, nullptr, count);
                ++m_stats.drawCalls;
                ++m_stats.batches;
                m_stats.meshesDrawn += count;
                m_stats.triangles += static_cast<uint64_t>(mesh.gpu().indexCount / 3) * count;
                i = j;
            }
        };
        gl::Disable(GL_BLEND);
        drawList(I.opaque, true);
        if (!I.transparent.empty()) {
            gl::Enable(GL_BLEND);
            gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl::DepthMask(GL_FALSE);
            drawList(I.transparent, false);
            gl::DepthMask(GL_TRUE);
        }
        gl::BindVertexArray(0);
    }

    // ---- post effects ----
    if (usePost) {
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::Disable(GL_BLEND);
        gl::BindVertexArray(I.emptyVao);
        const int qw = std::max(W / 4, 1), qh = std::max(H / 4, 1);
        auto pass = [&](Target& dst, const Program& prog) {
            gl::BindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
            gl::Viewport(0, 0, dst.w, dst.h);
            gl::UseProgram(prog.id);
        };
        auto draw = [&] {
            gl::DrawArrays(GL_TRIANGLES, 0, 3);
            ++m_stats.drawCalls;
            ++m_stats.postPasses;
        };
        auto bindTex = [&](int unit, GLuint tex) {
            gl::ActiveTexture(GL_TEXTURE0 + unit);
            gl::BindTexture(GL_TEXTURE_2D, tex);
        };
        if (bloom) {
            Resize(I.bloomA, qw, qh, false);
            Resize(I.bloomB, qw, qh, false);
            pass(I.bloomA, I.bright);
            bindTex(0, I.scene.color);
            gl::Uniform1i(I.bright.Loc("uTex"), 0);
            gl::Uniform2f(I.bright.Loc("uTexel"), 1.0f / W, 1.0f / H);
            gl::Uniform1f(I.bright.Loc("uThreshold"), std::clamp(bloom->threshold, 0.0f, 0.99f));
            draw();
            const float spread = std::clamp(bloom->blurSize, 0.5f, 4.0f);
            for (int it = 0; it < std::clamp(bloom->iterations, 1, 4); ++it) {
                pass(I.bloomB, I.blur);
                bindTex(0, I.bloomA.color);
                gl::Uniform1i(I.blur.Loc("uTex"), 0);
                gl::Uniform2f(I.blur.Loc("uStep"), spread / qw, 0.0f);
                draw();
                pass(I.bloomA, I.blur);
                bindTex(0, I.bloomB.color);
                gl::Uniform2f(I.blur.Loc("uStep"), 0.0f, spread / qh);
                draw();
            }
        }
        if (shafts) {
            Resize(I.shaftA, qw, qh, false);
            Resize(I.shaftB, qw, qh, false);
            pass(I.shaftA, I.shaftMask);
            bindTex(0, I.scene.color);
            bindTex(1, I.scene.depth);
            gl::Uniform1i(I.shaftMask.Loc("uTex"), 0);
            gl::Uniform1i(I.shaftMask.Loc("uDepth"), 1);
            gl::Uniform2f(I.shaftMask.Loc("uSun"), sunUV.x, sunUV.y);
            gl::Uniform1f(I.shaftMask.Loc("uAspect"), static_cast<float>(W) / H);
            gl::Uniform1f(I.shaftMask.Loc("uRadius"), std::max(shafts->maxRadius, 0.01f));
            draw();
            const float len = std::clamp(shafts->sunShaftBlurRadius, 0.0f, 1.0f);
            Target* src = &I.shaftA;
            Target* dst = &I.shaftB;
            for (float f : {1.0f, 0.35f, 0.12f}) {
                pass(*dst, I.shaftBlur);
                bindTex(0, src->color);
                gl::Uniform1i(I.shaftBlur.Loc("uTex"), 0);
                gl::Uniform2f(I.shaftBlur.Loc("uSun"), sunUV.x, sunUV.y);
                gl::Uniform1f(I.shaftBlur.Loc("uLength"), len * f);
                draw();
                std::swap(src, dst);
            }
            if (src != &I.shaftA) std::swap(I.shaftA, I.shaftB); // result in shaftA
        }
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::Viewport(0, 0, W, H);
        gl::UseProgram(I.composite.id);
        bindTex(0, I.scene.color);
        bindTex(1, bloom ? I.bloomA.color : I.whiteTex);
        bindTex(2, shafts ? I.shaftA.color : I.whiteTex);
        gl::Uniform1i(I.composite.Loc("uScene"), 0);
        gl::Uniform1i(I.composite.Loc("uBloom"), 1);
        gl::Uniform1i(I.composite.Loc("uShafts"), 2);
        gl::Uniform1f(I.composite.Loc("uBloomIntensity"),
                      bloom ? std::clamp(bloom->intensity, 0.0f, 4.0f) : 0.0f);
        const float si = shafts ? std::clamp(shafts->sunShaftIntensity, 0.0f, 4.0f) : 0.0f;
        const Color sc = shafts ? shafts->sunColor : Color::black();
        gl::Uniform3f(I.composite.Loc("uShaftColor"), sc.r * si, sc.g * si, sc.b * si);
        draw();
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindVertexArray(0);
    }

    // ---- screen-space list ----
    Guarded("Renderer", "BuildDraw2D", [&] { BuildDraw2D(I.list2D); });
    const DrawList2D& L = I.list2D;
    if (!L.commands.empty() && !L.vertices.empty()) {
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
                if (!badLogged)
                    Log::Error("Renderer: screen-space command with indices past its vertices skipped");
                badLogged = true;
                continue;
            }
            if (cmd.scissor) {
                gl::Enable(GL_SCISSOR_TEST);
                gl::Scissor(cmd.scissorRect.x, H - (cmd.scissorRect.y + cmd.scissorRect.height),
                            std::max(cmd.scissorRect.width, 0), std::max(cmd.scissorRect.height, 0));
            } else {
                gl::Disable(GL_SCISSOR_TEST);
            }
            gl::BindTexture(GL_TEXTURE_2D, I.TextureId(cmd.texture.get()));
            gl::DrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
            ++m_stats.drawCalls;
        }
        gl::Disable(GL_SCISSOR_TEST);
        gl::Disable(GL_BLEND);
        gl::BindVertexArray(0);
    }

    // ---- screenshot (the finished frame, before it is presented) ----
    if (shotDue) {
        shot.pending = false;
        I.readback.resize(static_cast<size_t>(W) * H * 4);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl::ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, I.readback.data());
        std::vector<uint8_t> flipped(I.readback.size());
        const size_t row = static_cast<size_t>(W) * 4;
        for (int y = 0; y < H; ++y)
            std::copy_n(&I.readback[static_cast<size_t>(H - 1 - y) * row], row,
                        &flipped[static_cast<size_t>(y) * row]);
        for (size_t i = 3; i < flipped.size(); i += 4)
            flipped[i] = 255;
        Texture2D img;
        std::string error;
        bool ok = W <= Texture2D::kMaxSize && H <= Texture2D::kMaxSize && img.SetPixels(W, H, flipped);
        if (!ok) error = "frame larger than an image may be";
        ok = ok && WriteFileAtomically(shot.path, img.EncodeToPNG(), error);
        if (ok) {
            Log::Info("Screenshot: frame " + std::to_string(Time::frameCount()) + " (" + std::to_string(W) +
                      "x" + std::to_string(H) + ") written to " + shot.path);
            m_rt.Quit(0);
        } else {
            Log::Error("Screenshot: " + shot.path + " not written: " + error);
            m_rt.Quit(1);
        }
    }

    m_window.Swap();
}

} // namespace eng
