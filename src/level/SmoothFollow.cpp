#include "level/SmoothFollow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(SmoothFollow)

namespace {
/// a + (b − a) × clamp01(r × t).
float Ease(float a, float b, float rate, float t) {
    return a + (b - a) * eng::mathf::Clamp01(rate * t);
}
float EaseAngle(float a, float b, float rate, float t) {
    return a + eng::mathf::DeltaAngle(a, b) * eng::mathf::Clamp01(rate * t);
}
} // namespace

void SmoothFollow::Fields(eng::FieldVisitor& v) {
    v(FIELD(currentCamera));
    v(FIELD(target));
    v(FIELD(carRigidBody));
    v(FIELD(distance));
    v(FIELD(height));
    v(FIELD(heightDamping));
    v(FIELD(rotationDamping));
    v(FIELD(offset));
    v(FIELD(minFov));
    v(FIELD(maxFov));
    v(FIELD(speedDamp));
    v(FIELD(speed));
    v(FIELD(brakeFov));
    v(FIELD(isBraking));
}

void SmoothFollow::Awake() {
    Instance = this;
}

void SmoothFollow::Start() {
    StartCoroutine(FindCar(), "FindCar");
}

eng::Routine SmoothFollow::FindCar() {
    currentCamera = GetComponent<eng::Camera>();
    co_await eng::EndOfFrame();
    auto car = eng::GameObject::FindWithTag("Player");
    if (!car) co_return; // no car: the camera stays idle
    target = &car->transform();
    carRigidBody = car->GetComponent<eng::Rigidbody>();
    PlaceBehindWhenFar();

    const int resolution = eng::Prefs::GetInt(keys::Resolution);
    int w = 0, h = 0;
    if (resolution == 506)
        w = 900, h = 506;
    else if (resolution == 720)
        w = 1280, h = 720;
    else if (resolution == 1080)
        w = 1920, h = 1080;
    if (w > 0) {
        eng::Screen::SetResolution(w, h, true);
        if (currentCamera) currentCamera->aspect = 1.7777778f;
    }
}

void SmoothFollow::PlaceBehindWhenFar() {
    // A car that starts far from where the scene put the camera (a checkpoint further down the
    // course, a start pad high above it) would be seen from afar, or from below its deck, while the
    // camera eases over: start behind it instead. Near the car the camera eases from where it is.
    eng::Transform& cam = transform();
    const eng::Vector3 carPos = target->position();
    if (eng::Vector3::Distance(cam.position(), carPos) <= kFarFactor * std::max(1.0f, distance + height))
        return;
    const float heading = target->rotation().heading();
    const eng::Vector3 o = eng::Quaternion::AngleAxis(heading, eng::Vector3::up()) * offset;
    const eng::Vector3 lookPoint = carPos + o;
    eng::Vector3 p = lookPoint - eng::Quaternion::AngleAxis(heading, eng::Vector3::up()) *
                                     eng::Vector3::forward() * distance;
    p.y = height + carPos.y + o.y;
    m_shake = {};
    cam.SetPosition(p);
    cam.LookAt(lookPoint);
}

float SmoothFollow::WantedFov(float mph) const {
    return minFov + std::fabs(mph / 5.0f);
}

float SmoothFollow::RotationDampingFor(float metresPerSecond) {
    return 3.0f * eng::mathf::Clamp01(metresPerSecond * 3.0f / 40.0f);
}

void SmoothFollow::Kick(float metres, float seconds) {
    m_kickMetres = std::clamp(metres, 0.0f, 2.0f);
    m_kickSeconds = m_kickLeft = std::clamp(seconds, 0.0f, 3.0f);
    m_kickTime = 0;
}

void SmoothFollow::LateUpdate() {
    if (!target || !carRigidBody) return;
    const float t = eng::Time::deltaTime();
    // Last frame's shake off first: the follow eases from where the camera would be without it.
    eng::Transform& cam = transform();
    if (m_shake.sqrMagnitude() > 0) {
        cam.SetPosition(cam.position() - m_shake);
        m_shake = {};
    }
    const float v = carRigidBody->velocity().magnitude();
    speed = v * eng::kMsToMph;

    if (currentCamera) {
        float fov = Ease(currentCamera->fieldOfView, WantedFov(speed), speedDamp, t);
        currentCamera->fieldOfView = std::clamp(fov, minFov, std::max(minFov, maxFov));
    }

    const eng::Vector3 carPos = target->position();
    const float wantedHeading = target->rotation().heading();
    const eng::Vector3 o = eng::Quaternion::AngleAxis(wantedHeading, eng::Vector3::up()) * offset;
    const eng::Vector3 lookPoint = carPos + o;
    const float wantedHeight = height + carPos.y + o.y;

    rotationDamping = RotationDampingFor(v);
    const float heading = EaseAngle(cam.rotation().heading(), wantedHeading, rotationDamping, t);
    const float camHeight = Ease(cam.position().y, wantedHeight, heightDamping, t);

    eng::Vector3 p = lookPoint - eng::Quaternion::AngleAxis(heading, eng::Vector3::up()) *
                                     eng::Vector3::forward() * distance;
    p.y = camHeight;
    cam.SetPosition(p);
    cam.LookAt(lookPoint);

    if (m_kickLeft > 0 && t > 0) {
        m_kickLeft = std::max(0.0f, m_kickLeft - t);
        m_kickTime += t;
        // Two unrelated wobbles across and up, dying away with the square of the time left, and a
        // jolt back along the view at the start.
        const float k = m_kickSeconds > 0 ? m_kickLeft / m_kickSeconds : 0.0f;
        const float a = m_kickMetres * k * k;
        const float across = std::sin(m_kickTime * 61.0f) * a;
        const float up = std::sin(m_kickTime * 47.0f + 1.3f) * a * 0.6f;
        const float back = a * k * 1.5f;
        m_shake = cam.right() * across + cam.up() * up - cam.forward() * back;
        cam.SetPosition(p + m_shake);
    }
}

} // namespace game
