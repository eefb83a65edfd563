/*
 * Eases a camera toward a point fixed in the target's frame and turns it to face the target. A
 * coroutine looks up the tagged car after the first frame, and LateUpdate does nothing while no
 * target is set.
 */
#include "level/SmoothFollow2.h"

#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace game {

REGISTER_COMPONENT(SmoothFollow2)

void SmoothFollow2::Fields(eng::FieldVisitor& v) {
    v(FIELD(target));
    v(FIELD(distance));
    v(FIELD(height));
    v(FIELD(damping));
    v(FIELD(smoothRotation));
    v(FIELD(followBehind));
    v(FIELD(rotationDamping));
    v(FIELD(offset));
}

void SmoothFollow2::Start() {
    StartCoroutine(FindCar(), "FindCar");
}

eng::Routine SmoothFollow2::FindCar() {
    co_await eng::EndOfFrame();
    if (auto car = eng::GameObject::FindWithTag("Player")) target = &car->transform();
}

void SmoothFollow2::LateUpdate() {
    if (!target) return;
    const float t = eng::Time::deltaTime();
    eng::Transform& cam = transform();
    const eng::Vector3 wanted = target->TransformPoint({0.0f, height, followBehind ? -distance : distance});
    // With damping 5, a frame of 0.02 s closes 0.1 of the remaining gap. The move comes first
    // because the look direction below is taken from the new position.
    cam.SetPosition(eng::Vector3::Lerp(cam.position(), wanted, t * damping));
    if (smoothRotation) {
        const eng::Quaternion look =
            eng::Quaternion::LookRotation(target->position() - cam.position(), target->up());
        cam.SetRotation(eng::Quaternion::Slerp(cam.rotation(), look, t * rotationDamping));
    } else {
        cam.LookAt(target->position(), target->up());
    }
}

} // namespace game
