#pragma once
// Shader bodies of the renderer. They start after the version line (gl::VersionLine) and keep to the
// GLSL that both "#version 330 core" and "#version 300 es" accept: explicit attribute locations, one
// fragment output at location 0, texture(), loops with uniform bounds, no derivatives.
namespace eng::shaders {

inline constexpr const char* kCommonFragmentHeader = "precision highp float;\nprecision highp int;\n";

// ---- lit / unlit meshes, instanced: per-instance model matrix (3..6) and normal matrix (7..9) ----
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
layout(location = 7) in vec3 aN0;
layout(location = 8) in vec3 aN1;
layout(location = 9) in vec3 aN2;
uniform mat4 uViewProj;
uniform vec4 uUVTransform; // scale.xy, offset.zw
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
void main() {
    vec4 wp = mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0);
    vWorldPos = wp.xyz;
    vNormal = mat3(aN0, aN1, aN2) * aNormal;
    vec2 uv = aUV * uUVTransform.xy + uUVTransform.zw;
    vUV = vec2(uv.x, 1.0 - uv.y); // uv (0,0) is the picture's bottom-left; rows are stored top first
    gl_Position = uViewProj * wp;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUnlit;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform int uDirCount;
uniform vec4 uDirDir[2];   // direction the light travels
uniform vec4 uDirColor[2]; // colour * intensity
uniform int uPointCount;
uniform vec4 uPointPos[8]; // xyz, w = range
uniform vec4 uPointColor[8];
uniform vec4 uFog; // start, 1 / (end - start), on (0/1), 0
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 base = texture(uTex, vUV) * uColor;
    vec3 c = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        vec3 light = uAmbient;
        for (int i = 0; i < uDirCount; ++i)
            light += uDirColor[i].rgb * max(dot(n, -uDirDir[i].xyz), 0.0);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPos[i].xyz - vWorldPos;
            float dist = length(d);
            float k = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
            light += uPointColor[i].rgb * (k * k) * max(dot(n, d / max(dist, 1e-4)), 0.0);
        }
        c *= light;
    }
    c += uEmission;
    if (uFog.z > 0.5) {
        float f = clamp((length(vWorldPos - uCamPos) - uFog.x) * uFog.y, 0.0, 1.0);
        c = mix(c, uFogColor, f);
    }
    fragColor = vec4(c, base.a);
}
)";

// ---- screen-space triangles (DrawList2D) ----
inline constexpr const char* k2DVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

inline constexpr const char* k2DFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; }
)";

// ---- post effects: a full-screen triangle from gl_VertexID ----
inline constexpr const char* kFullscreenVertex = R"(
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Bright pass with a 4-tap box filter (downsampling).
inline constexpr const char* kBrightFragment = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uTexel; // source texel size
uniform float uThreshold;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = texture(uTex, vUV + uTexel * vec2(-1.0, -1.0)).rgb + texture(uTex, vUV + uTexel * vec2(1.0, -1.0)).rgb +
             texture(uTex, vUV + uTexel * vec2(-1.0, 1.0)).rgb + texture(uTex, vUV + uTexel * vec2(1.0, 1.0)).rgb;
    c *= 0.25;
    float b = max(c.r, max(c.g, c.b));
    float k = max(b - uThreshold, 0.0) / max(1.0 - uThreshold, 1e-3);
    fragColor = vec4(c * k, 1.0);
}
)";

// Separable blur: 9 taps folded into 5 bilinear fetches.
inline constexpr const char* kBlurFragment = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uStep; // texel size * direction * spread
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = texture(uTex, vUV).rgb * 0.2270270;
    c += texture(uTex, vUV + uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uTex, vUV - uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uTex, vUV + uStep * 3.2307692).rgb * 0.0702703;
    c += texture(uTex, vUV - uStep * 3.2307692).rgb * 0.0702703;
    fragColor = vec4(c, 1.0);
}
)";

// Sky near the sun: where nothing was drawn (depth at the far plane), brightest at the sun.
inline constexpr const char* kShaftMaskFragment = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform sampler2D uDepth;
uniform vec2 uSun;     // sun position, 0..1 screen
uniform float uAspect; // width / height
uniform float uRadius; // screen heights
layout(location = 0) out vec4 fragColor;
void main() {
    float sky = texture(uDepth, vUV).r >= 0.99999 ? 1.0 : 0.0;
    vec2 d = (vUV - uSun) * vec2(uAspect, 1.0);
    float k = clamp(1.0 - length(d) / max(uRadius, 1e-3), 0.0, 1.0);
    vec3 c = texture(uTex, vUV).rgb;
    fragColor = vec4(c * sky * k * k, 1.0);
}
)";

// Radial blur toward the sun.
inline constexpr const char* kShaftBlurFragment = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uSun;
uniform float uLength; // fraction of the way to the sun covered by this pass
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 stepUV = (uSun - vUV) * uLength / 8.0;
    vec2 uv = vUV;
    vec3 c = vec3(0.0);
    float w = 1.0;
    float total = 0.0;
    for (int i = 0; i < 8; ++i) {
        c += texture(uTex, uv).rgb * w;
        total += w;
        w *= 0.9;
        uv += stepUV;
    }
    fragColor = vec4(c / total, 1.0);
}
)";

inline constexpr const char* kCompositeFragment = R"(
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform sampler2D uShafts;
uniform float uBloomIntensity;  // 0: no bloom
uniform vec3 uShaftColor;       // colour * intensity; 0: no shafts
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUV).rgb;
    c += texture(uBloom, vUV).rgb * uBloomIntensity;
    c += texture(uShafts, vUV).rgb * uShaftColor;
    fragColor = vec4(c, 1.0);
}
)";

} // namespace eng::shaders
