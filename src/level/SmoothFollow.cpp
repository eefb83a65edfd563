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
    const float heading = target->eulerAngles().y;
    const eng::Vector3 o = eng::Quaternion::AngleAxis(heading, eng::Vector3::up()) * offset;
    const eng::Vector3 lookPoint = carPos + o;
    eng::Vector3 p = lookPoint - eng::Quaternion::AngleAxis(heading, eng::Vector3::up()) *
                                     eng::Vector3::forward() * distance;
    p.y = height + carPos.y + o.y;
    cam.SetPosition(p);
    cam.LookAt(lookPoint);
}

float SmoothFollow::WantedFov(float mph) const {
    return minFov + std::fabs(mph / 5.0f);
}

float SmoothFollow::RotationDampingFor(float metresPerSecond) {
    return 3.0f * eng::mathf::Clamp01(metresPerSecond * 3.0f / 40.0f);
}

void SmoothFollow::LateUpdate() {
    if (!target || !carRigidBody) return;
    const float t = eng::Time::deltaTime();
    const float v = carRigidBody->velocity().magnitude();
    speed = v * eng::kMsToMph;

    if (currentCamera) {
        float fov = Ease(currentCamera->fieldOfView, WantedFov(speed), speedDamp, t);
        currentCamera->fieldOfView = std::clamp(fov, minFov, std::max(minFov, maxFov));
    }

    const eng::Vector3 carPos = target->position();
    const float wantedHeading = target->eulerAngles().y;
    const eng::Vector3 o = eng::Quaternion::AngleAxis(wantedHeading, eng::Vector3::up()) * offset;
    const eng::Vector3 lookPoint = carPos + o;
    const float wantedHeight = height + carPos.y + o.y;

    rotationDamping = RotationDampingFor(v);
    eng::Transform& cam = transform();
    const float heading = EaseAngle(cam.eulerAngles().y, wantedHeading, rotationDamping, t);
    const float camHeight = Ease(cam.position().y, wantedHeight, heightDamping, t);

    eng::Vector3 p = lookPoint - eng::Quaternion::AngleAxis(heading, eng::Vector3::up()) *
                                     eng::Vector3::forward() * distance;
    p.y = camHeight;
    cam.SetPosition(p);
    cam.LookAt(lookPoint);
}

} // namespace game
