#pragma once
// The programs that draw meshes: one source (shaders::kMeshVertex / kMeshFragment) compiled once per
// set of features a draw needs, when a draw first needs it. A software rasteriser (llvmpipe) runs both
// sides of every branch for every pixel, so a surface pays only for what its program holds: a plain
// coloured prop has no texture fetch, no shadow taps when shadows are off, no specular term.
//
// Per frame: BeginFrame(values) once; then Use(features) before each run of draws (it binds the
// program and, on its first use in the frame, sets the frame's values on it) and SetMaterial(m).
#include <array>
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/render/GLResources.h"
#include "platform/render/Matrix4x4.h"

namespace eng {

class Material;

/// Feature bits of a mesh program (the shader's #defines of the same names).
namespace meshfx {
inline constexpr uint32_t kTextured = 1;    ///< the material has a texture
inline constexpr uint32_t kUnlit = 2;       ///< no lights
inline constexpr uint32_t kShadows = 4;     ///< the sun's shadow map
inline constexpr uint32_t kShadowTaps4 = 8; ///< four filtered shadow taps (else one)
inline constexpr uint32_t kFog = 16;        ///< distance fog
inline constexpr uint32_t kPoints = 32;     ///< point lights (as many as kPointSlots say)
inline constexpr uint32_t kSpecular = 64;   ///< highlights and sky reflection (glossy materials)
/// With kPoints: the point lights the program adds, 1, 2, 4 or 8 (these two bits: 0 .. 3 as a power
/// of two). A fixed count lets the shader's loop unroll: a loop to a uniform's count costs a software
/// rasteriser several times the lights' own sums. Unused slots hold a light that reaches nothing.
inline constexpr uint32_t kPointCountShift = 7;
inline constexpr uint32_t kPointCountBits = 3u << kPointCountShift;
inline constexpr uint32_t kCount = 512;
/// The count bits for `lights` point lights (1 .. 8).
constexpr uint32_t PointCountBits(int lights) {
    return (lights <= 1 ? 0u : lights <= 2 ? 1u : lights <= 4 ? 2u : 3u) << kPointCountShift;
}
/// The point lights a program with `features` adds.
constexpr int PointSlots(uint32_t features) {
    return 1 << ((features & kPointCountBits) >> kPointCountShift);
}
} // namespace meshfx

/// Values every mesh program shares in one frame.
struct MeshFrameValues {
    Matrix4x4 viewProj;
    Matrix4x4 lightViewProj;
    Vector3 camPos;
    Color ambient = Color::black();
    int dirCount = 0;          ///< directional lights, 0..2 (the first is the sun)
    float dirDir[8] = {};      ///< direction each travels (xyz, w unused)
    float dirColor[8] = {};    ///< colour × intensity
    int pointCount = 0;        ///< 0..8
    float pointPos[32] = {};   ///< xyz, w = range (m); past pointCount a light far away of range 1
    float pointColor[32] = {}; ///< colour × intensity; past pointCount black
    float fog[4] = {};         ///< start (m), 1 / (end - start)
    float shadow[4] = {};      ///< shadow-map texel size (0..1), strength 0..1
    Color skyZenith = Color::black(), skyHorizon = Color::black(), sunColor = Color::black();
    float sunDir[4] = {}; ///< toward the sun (unit), w: 1 with a sun
};

class MeshPrograms {
  public:
    /// The features a material asks for by itself (texture, unlit, glossy).
    static uint32_t FeaturesOf(const Material& m);

    /// Compiles the plain lit program (so a broken shader shows at start); false, logged, when it fails.
    bool Init();
    void Release();

    /// Starts a frame with `values` (kept by pointer until the next BeginFrame).
    void BeginFrame(const MeshFrameValues& values);
    /// Binds the program of `features`, compiled on first use; false when it does not compile (then
    /// the draw is skipped; the failure is logged once).
    bool Use(uint32_t features);
    /// Sets the material's colour, emission, texture placement and gloss on the bound program; the
    /// caller binds the texture to unit 0.
    void SetMaterial(const Material& m);
    /// To call after binding another program, so the next Use binds its own again.
    void Unbind() { m_bound = nullptr; }
    /// Programs compiled so far.
    int compiled() const { return m_compiled; }

  private:
    struct Program {
        glr::Program gl;
        bool tried = false;
        uint64_t frame = 0; ///< the frame whose values it holds
        GLint uViewProj = -1, uUVTransform = -1, uTex = -1, uColor = -1, uEmission = -1, uAmbient = -1,
              uCamPos = -1, uDirDir = -1, uDirColor = -1, uPointPos = -1, uPointColor = -1, uFog = -1,
              uShadow = -1, uLightViewProj = -1, uShadowParams = -1, uSpecular = -1, uSpecularTint = -1,
              uSkyZenith = -1, uSkyHorizon = -1, uSunDir = -1, uSunColor = -1;
    };
    bool Compile(Program& p, uint32_t features);
    void SetFrameValues(Program& p);

    std::array<Program, meshfx::kCount> m_programs;
    const MeshFrameValues* m_values = nullptr;
    uint64_t m_frame = 0;
    Program* m_bound = nullptr;
    uint32_t m_boundFeatures = 0;
    int m_compiled = 0;
};

} // namespace eng
