#pragma once
// Shader bodies of the renderer. They start after the version line (gl::VersionLine) and keep to the
// GLSL that both "#version 330 core" and "#version 300 es" accept: explicit attribute locations, one
// fragment output at location 0, texture(), loops with uniform bounds, no derivatives, and an explicit
// precision on shadow samplers.
namespace eng::shaders {

inline constexpr const char* kCommonFragmentHeader = "precision highp float;\nprecision highp int;\n";

// ---- lit / unlit meshes, instanced: per-instance model matrix (3..6) and normal matrix (7..9) ----
// One source, compiled once per set of features a draw needs (the renderer puts "#define NAME" lines
// in front: MeshFeature in Renderer.cpp). A software rasteriser runs both sides of every branch, so
// what a surface does not use is left out of its program, not skipped at run time:
//   TEXTURED   the material has a texture (else its colour alone)
//   UNLIT      colour × texture + emission, no lights
//   SHADOWS    the sun's shadow map (SHADOW_TAPS4: four filtered taps, else one)
//   FOG        distance fog into the sky colour
//   POINTS     point lights
//   SPECULAR   a glossy surface: the sun's highlight and the sky reflected (paint, chrome, glass)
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
#if defined(SPECULAR) || defined(POINTS)
out vec3 vWorldPos;
#endif
#ifndef UNLIT
out vec3 vNormal;
#endif
#ifdef FOG
// Fog by vertex: its colour (the sky behind the vertex) and amount change slowly across a surface
// (fog starts a long way off, where triangles are small against their distance), so a fragment only
// blends. a: the amount before clamping, so it interpolates as the distance does.
uniform vec3 uCamPos;
uniform vec4 uFog; // start, 1 / (end - start)
out vec4 vFog;
#endif
#ifdef TEXTURED
uniform vec4 uUVTransform; // scale.xy, offset.zw
out vec2 vUV;
#endif
#ifdef SHADOWS
uniform mat4 uLightViewProj;
out vec3 vShadow; // the surface in the shadow map (0..1), moved a little off it along its normal
#endif
void main() {
    vec4 wp = mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0);
#if defined(SPECULAR) || defined(POINTS)
    vWorldPos = wp.xyz;
#endif
#ifdef FOG
    vec3 toVertex = wp.xyz - uCamPos;
    float dist = length(toVertex);
    vFog = vec4(SkyGradient(toVertex / max(dist, 1e-4)), (dist - uFog.x) * uFog.y);
#endif
#ifndef UNLIT
    vNormal = mat3(aN0, aN1, aN2) * aNormal;
#endif
#ifdef TEXTURED
    vec2 uv = aUV * uUVTransform.xy + uUVTransform.zw;
    vUV = vec2(uv.x, 1.0 - uv.y); // uv (0,0) is the picture's bottom-left; rows are stored top first
#endif
#ifdef SHADOWS
    // Normal offset: a receiver samples a little off its surface, so it never shadows itself.
    vShadow = (uLightViewProj * vec4(wp.xyz + normalize(vNormal) * 0.08, 1.0)).xyz * 0.5 + 0.5;
#endif
    gl_Position = uViewProj * wp;
}
)";

// The sky's colour by view direction (gradient from the horizon, which is the fog colour, to the
// zenith, and the glow around the sun). Shared by the sky pass and the fog of meshes, so a far
// surface fades into exactly the sky behind it.
inline constexpr const char* kSkyFunctions = R"(
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec4 uSunDir; // xyz toward the sun (unit), w: 1 with a sun, 0 without
uniform vec3 uSunColor;
vec3 SkyGradient(vec3 d) {
    float h = d.y;
    vec3 c = mix(uSkyHorizon, uSkyZenith, sqrt(clamp(h, 0.0, 1.0)));
    c = mix(c, uSkyHorizon * 0.88, clamp(-h * 3.0, 0.0, 1.0));
    float s = max(dot(d, uSunDir.xyz), 0.0) * uSunDir.w;
    float s2 = s * s;
    float s4 = s2 * s2;
    return c + uSunColor * (s4 * s4 * s2 * 0.3); // s^10: the glow round the sun
}
)";

inline constexpr const char* kMeshFragment = R"(
#if defined(SPECULAR) || defined(POINTS)
in vec3 vWorldPos;
#endif
#ifndef UNLIT
in vec3 vNormal;
#endif
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTex;
#endif
uniform vec4 uColor;
uniform vec3 uEmission;
#ifdef SPECULAR
uniform vec3 uCamPos;
#endif
#ifndef UNLIT
uniform vec3 uAmbient;
uniform vec4 uDirDir[2];   // direction the light travels; light 0 is the sun (it casts the shadow)
uniform vec4 uDirColor[2]; // colour * intensity (black when there is no second light)
#endif
#ifdef SHADOWS
in vec3 vShadow;
uniform highp sampler2DShadow uShadow;
uniform vec4 uShadowParams; // texel size, strength 0..1, 0, 0
#endif
#ifdef POINTS
uniform vec4 uPointPos[8]; // xyz, w = range; POINT_COUNT of them are added (the unused reach nothing)
uniform vec4 uPointColor[8];
#endif
#ifdef SPECULAR
uniform vec4 uSpecular;    // reflectance head-on 0..1, highlight exponent, highlight scale, reflection 0..1
uniform vec3 uSpecularTint; // colour of what the surface mirrors (white; a metal's own colour)
#endif
#ifdef FOG
in vec4 vFog;
#endif
layout(location = 0) out vec4 fragColor;

#ifdef SHADOWS
float SunVisibility() {
    vec2 edge = abs(vShadow.xy * 2.0 - 1.0);
    float fade = clamp((max(edge.x, edge.y) - 0.85) / 0.15, 0.0, 1.0);
    if (vShadow.z >= 1.0) fade = 1.0;
#ifdef SHADOW_TAPS4
    float texel = uShadowParams.x;
    float lit = texture(uShadow, vec3(vShadow.xy + vec2(-0.5, -0.5) * texel, vShadow.z));
    lit += texture(uShadow, vec3(vShadow.xy + vec2(0.5, -0.5) * texel, vShadow.z));
    lit += texture(uShadow, vec3(vShadow.xy + vec2(-0.5, 0.5) * texel, vShadow.z));
    lit += texture(uShadow, vec3(vShadow.xy + vec2(0.5, 0.5) * texel, vShadow.z));
    lit *= 0.25;
#else
    float lit = texture(uShadow, vShadow);
#endif
    return mix(1.0 - uShadowParams.y * (1.0 - lit), 1.0, fade);
}
#endif

void main() {
#ifdef TEXTURED
    vec4 base = texture(uTex, vUV) * uColor;
#else
    vec4 base = uColor;
#endif
    vec3 c = base.rgb;
#ifndef UNLIT
    vec3 n = normalize(vNormal);
    float sun = max(dot(n, -uDirDir[0].xyz), 0.0);
#ifdef SHADOWS
    sun *= SunVisibility();
#endif
    vec3 light = uAmbient + uDirColor[0].rgb * sun + uDirColor[1].rgb * max(dot(n, -uDirDir[1].xyz), 0.0);
#ifdef SPECULAR
    // The sky (and, below the horizon, its horizon colour) mirrored in the surface, stronger at grazing
    // angles, and the highlights of the sun (where its light reaches) and of the point lights.
    vec3 v = normalize(uCamPos - vWorldPos);
    float nv = max(dot(n, v), 0.0);
    float f = 1.0 - nv;
    float f2 = f * f;
    float fresnel = uSpecular.x + (1.0 - uSpecular.x) * (f2 * f2 * f);
    float nh = max(dot(n, normalize(v - uDirDir[0].xyz)), 0.0);
    vec3 highlight = uDirColor[0].rgb * (pow(nh, uSpecular.y) * sun);
#endif
#ifdef POINTS
    for (int i = 0; i < POINT_COUNT; ++i) { // a fixed count: the loop unrolls
        vec3 d = uPointPos[i].xyz - vWorldPos;
        float dist = length(d);
        vec3 l = d / max(dist, 1e-4);
        float k = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        light += uPointColor[i].rgb * (k * k) * max(dot(n, l), 0.0);
#ifdef SPECULAR
        highlight += uPointColor[i].rgb * (k * pow(max(dot(n, normalize(v + l)), 0.0), uSpecular.y));
#endif
    }
#endif
    c *= light;
#ifdef SPECULAR
    c = mix(c, SkyGradient(reflect(-v, n)) * uSpecularTint, fresnel * uSpecular.w);
    c += highlight * (uSpecular.z * fresnel);
#endif
#endif
    c += uEmission;
#ifdef FOG
    c = mix(c, vFog.rgb, clamp(vFog.a, 0.0, 1.0));
#endif
    fragColor = vec4(c, base.a);
}
)";

// ---- depth of shadow casters from the sun, instanced like the meshes ----
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0)); }
)";

inline constexpr const char* kShadowFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// ---- the sky: a full-screen triangle at the far plane, drawn after the opaque meshes so only the
// pixels nothing covered are shaded ----
inline constexpr const char* kSkyVertex = R"(
uniform vec3 uCamRight;   // camera right * tan(fov / 2) * aspect
uniform vec3 uCamUp;      // camera up * tan(fov / 2)
uniform vec3 uCamForward;
out vec3 vDir; // the view ray (not unit: it is linear across the screen, so it interpolates exactly)
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vec2 ndc = p * 2.0 - 1.0;
    vDir = uCamForward + uCamRight * ndc.x + uCamUp * ndc.y;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

// The clouds: one fetch of a pattern that holds both of its scales (see MakeCloudTexture).
inline constexpr const char* kSkyFragment = R"(
in vec3 vDir;
uniform sampler2D uClouds;
uniform vec4 uCloudParams; // cover 0..1, drift x, drift y, sun disc size (0: none)
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 d = normalize(vDir);
    vec3 c = SkyGradient(d);
    float s = max(dot(d, uSunDir.xyz), 0.0) * uSunDir.w;
    // No branches (a software rasteriser would run both sides): without a disc its term is scaled to
    // 0; below the horizon and without cover the clouds' weight k is 0 by itself.
    float disc = 1.0 - 0.00012 * uCloudParams.w * uCloudParams.w;
    float discOn = uCloudParams.w > 0.0 ? 1.2 : 0.0;
    c += uSunColor * (smoothstep(disc, mix(disc, 1.0, 0.35) + 1e-5, s) * discOn);
    vec2 p = d.xz / max(d.y + 0.1, 0.1) * 0.09 + uCloudParams.yz;
    float n = texture(uClouds, p).r;
    float cover = clamp(uCloudParams.x, 0.0, 1.0);
    float k = smoothstep(1.0 - cover, 1.0 - cover + 0.22, n) * smoothstep(0.0, 0.2, d.y);
    vec3 cloud = min(uSkyHorizon * 0.45 + uSunColor * 0.62, vec3(1.0)) * (0.82 + 0.18 * n);
    c = mix(c, cloud, k * 0.92);
    fragColor = vec4(c, 1.0);
}
)";

// ---- screen-space triangles (DrawList2D) ----
inline constexpr const char* k2DVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSolid;
uniform mat4 uProj;
out vec2 vUV;
out vec4 vColor;
flat out float vSolid;
void main() {
    vUV = aUV;
    vColor = aColor;
    vSolid = aSolid;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// A plain-colour vertex (vSolid 1) ignores the texture: a blend, not a branch.
inline constexpr const char* k2DFragment = R"(
in vec2 vUV;
in vec4 vColor;
flat in float vSolid;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = mix(texture(uTex, vUV), vec4(1.0), vSolid) * vColor; }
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

// The bloom's blur along one axis in one pass (BloomBlur.h): the centre texel, then pairs of texels
// on both sides, each pair one filtered fetch. The kernel is compiled in (PAIRS, CENTRE and TAPS,
// "vec2(texels out, weight), ..." defined in front): llvmpipe runs a loop over uniforms several times
// slower than the same fetches unrolled.
inline constexpr const char* kBlurFragment = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uAxis; // one texel along the axis, in uv
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = texture(uTex, vUV).rgb * CENTRE;
#if PAIRS > 0
    const vec2 taps[PAIRS] = vec2[PAIRS](TAPS);
    for (int i = 0; i < PAIRS; ++i) {
        vec2 d = uAxis * taps[i].x;
        c += (texture(uTex, vUV + d).rgb + texture(uTex, vUV - d).rgb) * taps[i].y;
    }
#endif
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

// Bright pass straight to a quarter of the frame's size: 4 bilinear taps, each the mean of 2 × 2
// texels, so each output pixel is the mean of the 4 × 4 it covers; then only what is brighter than
// the threshold is kept.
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
    c *= max(b - uThreshold, 0.0) / max(1.0 - uThreshold, 1e-3);
    fragColor = vec4(c, 1.0);
}
)";

// The last full-screen pass: the scene (through FXAA with FXAA defined) plus bloom (BLOOM) and light
// shafts (SHAFTS); one program per combination, so a frame samples only what it uses.
inline constexpr const char* kCompositeFragment = R"(
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform sampler2D uShafts;
uniform float uBloomIntensity;  // with BLOOM
uniform vec3 uShaftColor;       // colour * intensity, with SHAFTS
layout(location = 0) out vec4 fragColor;

#ifdef FXAA
uniform vec2 uTexel; // scene texel size
vec3 Fxaa(vec2 uv) {
    // The neighbourhood from the texels themselves (no filtering), clamped to the frame.
    const vec3 toLuma = vec3(0.299, 0.587, 0.114);
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 hi = textureSize(uScene, 0) - 1;
    vec3 rgbM = texelFetch(uScene, p, 0).rgb;
    float lNW = dot(texelFetch(uScene, clamp(p + ivec2(-1, -1), ivec2(0), hi), 0).rgb, toLuma);
    float lNE = dot(texelFetch(uScene, clamp(p + ivec2(1, -1), ivec2(0), hi), 0).rgb, toLuma);
    float lSW = dot(texelFetch(uScene, clamp(p + ivec2(-1, 1), ivec2(0), hi), 0).rgb, toLuma);
    float lSE = dot(texelFetch(uScene, clamp(p + ivec2(1, 1), ivec2(0), hi), 0).rgb, toLuma);
    float lM = dot(rgbM, toLuma);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    // Along the edge: two filtered taps (the low-cost form; a software rasteriser pays for every tap
    // whether or not the pixel is on an edge).
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
    float rcpMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcpMin, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    return lMax - lMin >= max(0.0312, lMax * 0.125) ? a : rgbM;
}
#endif

void main() {
#ifdef FXAA
    vec3 c = Fxaa(vUV);
#else
    vec3 c = texture(uScene, vUV).rgb;
#endif
#ifdef BLOOM
    c += texture(uBloom, vUV).rgb * uBloomIntensity;
#endif
#ifdef SHAFTS
    c += texture(uShafts, vUV).rgb * uShaftColor;
#endif
    fragColor = vec4(c, 1.0);
}
)";

} // namespace eng::shaders
