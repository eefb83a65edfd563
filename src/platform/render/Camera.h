#pragma once
// Camera: renders the scene from its object's pose, looking along its +Z. Of the enabled cameras the
// one with the highest `depth` renders (a tie: the one enabled last), so cameras are switched by
// enabling and disabling them. Post effects (Bloom, SunShafts) ride on the camera's object.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Matrix4x4.h"

namespace eng {

enum class CameraClearFlags { Skybox, SolidColor };
template <>
struct EnumNames<CameraClearFlags> {
    static constexpr const char* names[] = {"Skybox", "SolidColor"};
};

struct Ray {
    Vector3 origin;
    Vector3 direction; ///< unit length
};

class Camera : public Behaviour {
    COMPONENT(Camera)
  public:
    // Scene-set.
    float fieldOfView = 60.0f;    ///< vertical field of view, degrees (1..179)
    float aspect = 0.0f;          ///< width / height; 0 follows the screen
    float nearClipPlane = 0.3f;   ///< m, > 0
    float farClipPlane = 1000.0f; ///< m, > near
    float depth = 0.0f;           ///< the enabled camera with the highest depth renders
    CameraClearFlags clearFlags = CameraClearFlags::Skybox; ///< Skybox: RenderSettings' sky colour
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};       ///< used with SolidColor

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

    /// The camera that renders now (highest depth among enabled ones), or null.
    static Camera* main();

    /// Aspect in use: `aspect`, or Screen width / height when 0.
    float effectiveAspect() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    /// World point -> screen pixels (x right, y up from the bottom-left as designers expect, z =
    /// metres in front of the camera; negative behind).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// A ray from the camera through screen pixel (x right, y up from the bottom-left).
    Ray ScreenPointToRay(const Vector2& screen) const;
};

} // namespace eng
