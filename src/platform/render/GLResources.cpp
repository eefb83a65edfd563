/*
 * Turns groups of GL calls into single steps that build, resize and free shader programs and
 * offscreen targets. Link sends both stages through Compile and returns a program whose id is 0
 * after a logged failure. Each Resize keeps the GL names and the size in the caller's struct and
 * returns early when the request already matches. A rebuild leaves framebuffer 0 bound, so callers
 * bind their target afterwards. Free deletes the names and resets the struct, ready for another
 * Resize.
 */
#include "platform/render/GLResources.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/render/Shaders.h"

namespace eng::glr {

namespace {

GLuint Compile(GLenum type, const std::string& body, std::string& error) {
    // GLSL wants the version directive ahead of other code, so it goes first, then the fragment
    // header, then the body.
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
        // The buffer starts zeroed and GL is told it is one byte shorter, so the text stays
        // terminated even for a cut or empty log.
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        error = log;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

Program Link(const std::string& vs, const std::string& fs, const char* what) {
    std::string error;
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    // The fragment stage is skipped once the vertex stage fails, so `error` holds the first
    // failing stage's log and only v can need deleting below.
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
    // A shader still attached to a program is only marked for deletion and goes away with that
    // program, so neither id has to be kept.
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

void Delete(Program& p) {
    if (p.id) gl::DeleteProgram(p.id);
    p.id = 0;
}

// Allocates storage without pixels and leaves `tex` bound; the DepthTarget Resize relies on that
// binding to add its compare settings.
void MakeTexture(GLuint& tex, GLint internal, GLenum format, GLenum type, int w, int h, GLint filter) {
    if (!tex) gl::GenTextures(1, &tex);
    gl::BindTexture(GL_TEXTURE_2D, tex);
    gl::TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, nullptr);
    // GL's default minifying filter reads mipmaps, but only level 0 is defined here, so the filter
    // must be set for the texture to be complete.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool Resize(Target& t, int w, int h, bool withDepth) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    // A target without a depth texture is rebuilt when depth is now asked for, even if its size
    // already matches.
    if (t.fbo && t.w == w && t.h == h && (!withDepth || t.depth)) return true;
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

bool Resize(MultisampleTarget& t, int w, int h, int samples) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (t.fbo && t.w == w && t.h == h && t.samples == samples) return true;
    // Renderbuffers and framebuffer are recreated rather than redefined. Free also clears the
    // struct, so the new size and sample count must be stored after it.
    Free(t);
    gl::GenFramebuffers(1, &t.fbo);
    gl::GenRenderbuffers(1, &t.color);
    gl::GenRenderbuffers(1, &t.depth);
    t.w = w;
    t.h = h;
    t.samples = samples;
    gl::BindRenderbuffer(GL_RENDERBUFFER, t.color);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    gl::BindRenderbuffer(GL_RENDERBUFFER, t.depth);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void Free(MultisampleTarget& t) {
    if (t.color) gl::DeleteRenderbuffers(1, &t.color);
    if (t.depth) gl::DeleteRenderbuffers(1, &t.depth);
    if (t.fbo) gl::DeleteFramebuffers(1, &t.fbo);
    t = {};
}

bool Resize(DepthTarget& t, int size) {
    size = std::max(size, 1);
    if (t.fbo && t.size == size) return true;
    if (!t.fbo) gl::GenFramebuffers(1, &t.fbo);
    t.size = size;
    MakeTexture(t.depth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, size, size, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
    // With no colour attachment, colour drawing and reading are switched off; some GL versions
    // report the framebuffer incomplete otherwise. Both settings belong to the bound framebuffer,
    // so they must follow the bind.
    const GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void Free(DepthTarget& t) {
    if (t.depth) gl::DeleteTextures(1, &t.depth);
    if (t.fbo) gl::DeleteFramebuffers(1, &t.fbo);
    t = {};
}

} // namespace eng::glr
