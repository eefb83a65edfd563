#pragma once
// Small GL helpers shared by the renderer's passes: shader programs and offscreen targets.
#include <string>

#include "platform/render/GL.h"

namespace eng::glr {

struct Program {
    GLuint id = 0;
    GLint Loc(const char* name) const { return gl::GetUniformLocation(id, name); }
};

/// Compiles and links a program (the version line and, for fragments, the precision header are
/// prepended). An empty program (id 0) with a logged error when a stage fails.
Program Link(const std::string& vertex, const std::string& fragment, const char* what);
void Delete(Program& p);

/// A colour texture target and optional depth texture of one size.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
};

/// (Re)defines `tex` as a w × h texture with clamped edges.
void MakeTexture(GLuint& tex, GLint internal, GLenum format, GLenum type, int w, int h, GLint filter);
/// Makes `t` w × h (no-op when it already is); false when the framebuffer is incomplete.
bool Resize(Target& t, int w, int h, bool withDepth);
void Free(Target& t);

/// A multisampled colour + depth target (renderbuffers), resolved by blitting into a Target.
struct MultisampleTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = 0;
};
bool Resize(MultisampleTarget& t, int w, int h, int samples);
void Free(MultisampleTarget& t);

/// A depth-only target whose texture compares (sampler2DShadow, filtered 2 × 2 by the hardware).
struct DepthTarget {
    GLuint fbo = 0, depth = 0;
    int size = 0;
};
bool Resize(DepthTarget& t, int size);
void Free(DepthTarget& t);

} // namespace eng::glr
