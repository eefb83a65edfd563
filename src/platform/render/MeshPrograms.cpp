/*
 * Keeps one shader program per combination of mesh features, links each when a draw first asks for
 * it, and feeds it the frame's and the material's values. The feature bits index m_programs
 * directly, so choosing a program is an array lookup. BeginFrame stores a pointer to the frame's
 * values; Use binds a program and uploads those values if it has not had them this frame;
 * SetMaterial then writes to the program Use bound last.
 */
#include "platform/render/MeshPrograms.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/Material.h"
#include "platform/render/Shaders.h"

namespace eng {

namespace {
/// Below this gloss a surface shows no highlight worth its cost (tyres, rubber, bare ground).
constexpr float kMinGloss = 0.25f;
} // namespace

// An unlit material returns early, so it gets no kSpecular whatever its gloss. A textured one with
// gloss 0.5 gives 1 | 64 = 65.
uint32_t MeshPrograms::FeaturesOf(const Material& m) {
    uint32_t f = m.mainTexture ? meshfx::kTextured : 0;
    if (m.unlit) return f | meshfx::kUnlit;
    if (m.glossiness() >= kMinGloss) f |= meshfx::kSpecular;
    return f;
}

bool MeshPrograms::Init() {
    return Use(0);
}

void MeshPrograms::Release() {
    for (Program& p : m_programs) {
        glr::Delete(p.gl);
        // Resetting the slot clears tried as well, so a later Use links the program anew.
        p = {};
    }
    m_bound = nullptr;
    m_compiled = 0;
}

bool MeshPrograms::Compile(Program& p, uint32_t f) {
    // Set before linking, so a program that fails is tried once; after that Use refuses it by its
    // zero id.
    p.tried = true;
    std::string defines;
    if (f & meshfx::kTextured) defines += "#define TEXTURED\n";
    if (f & meshfx::kUnlit) defines += "#define UNLIT\n";
    if (f & meshfx::kShadows) defines += "#define SHADOWS\n";
    if (f & meshfx::kShadowTaps4) defines += "#define SHADOW_TAPS4\n";
    if (f & meshfx::kFog) defines += "#define FOG\n";
    // Three lights give count bits 2, so PointSlots yields 1 << 2 = 4 slots.
    if (f & meshfx::kPoints)
        defines += "#define POINTS\n#define POINT_COUNT " + std::to_string(meshfx::PointSlots(f)) + "\n";
    if (f & meshfx::kSpecular) defines += "#define SPECULAR\n";
    const std::string what = "mesh (features " + std::to_string(f) + ")";
    // The sky's colours: in the vertex stage for fog, in the fragment stage for reflections.
    const std::string vertexSky = (f & meshfx::kFog) ? shaders::kSkyFunctions : "";
    const std::string fragmentSky = (f & meshfx::kSpecular) ? shaders::kSkyFunctions : "";
    p.gl = glr::Link(defines + vertexSky + shaders::kMeshVertex,
                     defines + fragmentSky + shaders::kMeshFragment, what.c_str());
    if (!p.gl.id) return false;
    ++m_compiled;
    const glr::Program& g = p.gl;
    // A uniform the chosen defines leave out has location -1, and GL ignores writes to it, so
    // values can be set later without testing for the feature.
    p.uViewProj = g.Loc("uViewProj");
    p.uUVTransform = g.Loc("uUVTransform");
    p.uTex = g.Loc("uTex");
    p.uColor = g.Loc("uColor");
    p.uEmission = g.Loc("uEmission");
    p.uAmbient = g.Loc("uAmbient");
    p.uCamPos = g.Loc("uCamPos");
    p.uDirDir = g.Loc("uDirDir");
    p.uDirColor = g.Loc("uDirColor");
    p.uPointPos = g.Loc("uPointPos");
    p.uPointColor = g.Loc("uPointColor");
    p.uFog = g.Loc("uFog");
    p.uShadow = g.Loc("uShadow");
    p.uLightViewProj = g.Loc("uLightViewProj");
    p.uShadowParams = g.Loc("uShadowParams");
    p.uSpecular = g.Loc("uSpecular");
    p.uSpecularTint = g.Loc("uSpecularTint");
    p.uSkyZenith = g.Loc("uSkyZenith");
    p.uSkyHorizon = g.Loc("uSkyHorizon");
    p.uSunDir = g.Loc("uSunDir");
    p.uSunColor = g.Loc("uSunColor");
    // Uniform1i acts on the current program, hence the bind. Sampler units are program state, so
    // setting them once lasts until Release.
    gl::UseProgram(g.id);
    gl::Uniform1i(p.uTex, 0);
    gl::Uniform1i(p.uShadow, 1);
    return true;
}

void MeshPrograms::BeginFrame(const MeshFrameValues& values) {
    m_values = &values;
    ++m_frame;
    // Forces the next Use past its early return, where the new frame number makes it upload the
    // new values.
    m_bound = nullptr;
}

void MeshPrograms::SetFrameValues(Program& p) {
    p.frame = m_frame;
    if (!m_values) return;
    const MeshFrameValues& v = *m_values;
    gl::UniformMatrix4fv(p.uViewProj, 1, GL_FALSE, v.viewProj.m);
    gl::UniformMatrix4fv(p.uLightViewProj, 1, GL_FALSE, v.lightViewProj.m);
    gl::Uniform3f(p.uCamPos, v.camPos.x, v.camPos.y, v.camPos.z);
    gl::Uniform3f(p.uAmbient, v.ambient.r, v.ambient.g, v.ambient.b);
    gl::Uniform4fv(p.uDirDir, 2, v.dirDir);
    gl::Uniform4fv(p.uDirColor, 2, v.dirColor);
    if (p.uPointPos >= 0) { // every slot: those past the lights in use reach nothing
        // Programs with fewer than 8 slots get the full arrays too: GL ignores elements past the
        // end of the uniform.
        gl::Uniform4fv(p.uPointPos, 8, v.pointPos);
        gl::Uniform4fv(p.uPointColor, 8, v.pointColor);
    }
    gl::Uniform4f(p.uFog, v.fog[0], v.fog[1], v.fog[2], v.fog[3]);
    gl::Uniform4f(p.uShadowParams, v.shadow[0], v.shadow[1], v.shadow[2], v.shadow[3]);
    gl::Uniform3f(p.uSkyZenith, v.skyZenith.r, v.skyZenith.g, v.skyZenith.b);
    gl::Uniform3f(p.uSkyHorizon, v.skyHorizon.r, v.skyHorizon.g, v.skyHorizon.b);
    gl::Uniform4f(p.uSunDir, v.sunDir[0], v.sunDir[1], v.sunDir[2], v.sunDir[3]);
    gl::Uniform3f(p.uSunColor, v.sunColor.r, v.sunColor.g, v.sunColor.b);
}

bool MeshPrograms::Use(uint32_t features) {
    features &= meshfx::kCount - 1;
    Program& p = m_programs[features];
    if (m_bound == &p) return true;
    if (!p.tried && !Compile(p, features)) return false;
    // Reached when an earlier link failed. m_bound keeps its old value, so the caller must skip
    // the draw.
    if (!p.gl.id) return false;
    gl::UseProgram(p.gl.id);
    m_bound = &p;
    m_boundFeatures = features;
    if (p.frame != m_frame) SetFrameValues(p);
    return true;
}

void MeshPrograms::SetMaterial(const Material& m) {
    if (!m_bound) return;
    const Program& p = *m_bound;
    gl::Uniform4f(p.uColor, m.color.r, m.color.g, m.color.b, m.color.a);
    const float boost = m.emissionBoost();
    gl::Uniform3f(p.uEmission, m.emissionColor.r * boost, m.emissionColor.g * boost,
                  m.emissionColor.b * boost);
    if (m_boundFeatures & meshfx::kTextured)
        gl::Uniform4f(p.uUVTransform, m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                      m.mainTextureOffset.y);
    if (m_boundFeatures & meshfx::kSpecular) {
        // Smoothness sets the highlight's tightness (exponent 8 .. 1024) and how clearly the sky
        // mirrors; a metal reflects more head-on, in its own colour.
        const float gloss = m.glossiness(), metal = m.metallic();
        // Gloss 0.5 gives 2^6.5, about 90.5, and a scale of 98.5 / 25 = 3.94; from an exponent of
        // 142 upward the scale stays at 6.
        const float exponent = std::exp2(3.0f + gloss * 7.0f);
        const float scale = std::min((exponent + 8.0f) / 25.0f, 6.0f);
        // Runs from 0.04 for a non-metal to 0.65 for full metal; metal 0.5 gives 0.345. The tint
        // goes from white to the material's colour in the same way.
        const float f0 = 0.04f + (0.65f - 0.04f) * metal;
        gl::Uniform4f(p.uSpecular, f0, exponent, scale, gloss * gloss);
        gl::Uniform3f(p.uSpecularTint, 1.0f + (m.color.r - 1.0f) * metal, 1.0f + (m.color.g - 1.0f) * metal,
                      1.0f + (m.color.b - 1.0f) * metal);
    }
}

} // namespace eng
