/*
 * Keeps the enabled cameras in a shared list, picks the one that renders from it, and converts
 * between world space and screen pixels. Both directions use the same clamped field of view and
 * the same aspect, so a ray through a pixel agrees with the projection.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/LiveList.h"
#include "platform/render/Screen.h"

namespace eng {

REGISTER_COMPONENT(Camera)

void Camera::Fields(FieldVisitor& v) {
    v(FIELD(fieldOfView));
    v(FIELD(aspect));
    v(FIELD(nearClipPlane));
    v(FIELD(farClipPlane));
    v(FIELD(depth));
    v(FIELD(clearFlags));
    v(FIELD(backgroundColor));
}

void Camera::OnEnable() {
    LiveList<Camera>::Add(this);
}
void Camera::OnDisable() {
    LiveList<Camera>::Remove(this);
}
// Leaves the list here too, so that destruction without a prior OnDisable leaves no dangling
// pointer in it.
Camera::~Camera() {
    LiveList<Camera>::Remove(this);
}

Camera* Camera::main() {
    Camera* best = nullptr;
    // With >= the later item wins a tie: depths 0, 1, 1 give the third.
    for (Camera* c : LiveList<Camera>::items())
        if (!best || c->depth >= best->depth) best = c;
    return best;
}

float Camera::effectiveAspect() const {
    if (aspect > 0) return aspect;
    return static_cast<float>(std::max(Screen::width(), 1)) /
           static_cast<float>(std::max(Screen::height(), 1));
}

Matrix4x4 Camera::projectionMatrix() const {
    // Keeps near positive and far beyond it: near 0.3 with far 0.1 gives a far of 0.31.
    float n = std::max(nearClipPlane, 1e-3f);
    float f = std::max(farClipPlane, n + 1e-2f);
    return Matrix4x4::Perspective(std::clamp(fieldOfView, 1.0f, 179.0f), effectiveAspect(), n, f);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::View(transform().position(), transform().rotation());
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Matrix4x4 vp = projectionMatrix() * worldToCameraMatrix();
    float w = vp.W(world);
    Vector3 ndc = vp.MultiplyPoint(world);
    if (w < 0) ndc = -ndc; // behind the camera: x and y mirrored back, the negative z says so
    return {(ndc.x * 0.5f + 0.5f) * Screen::width(), (ndc.y * 0.5f + 0.5f) * Screen::height(), w};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    float nx = screen.x / std::max(Screen::width(), 1) * 2.0f - 1.0f;
    float ny = screen.y / std::max(Screen::height(), 1) * 2.0f - 1.0f;
    // Half the view's height at distance 1: at 90 degrees t is 1, and the middle of the top edge
    // gives local (0, 1, 1).
    float t = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    Vector3 local{nx * t * effectiveAspect(), ny * t, 1.0f};
    return {transform().position(), (transform().rotation() * local).normalized()};
}

} // namespace eng
