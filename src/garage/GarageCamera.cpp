/*
 * Moves the garage camera towards currentTarget a little each frame while the customisation menu
 * is shown. SwitchTarget only changes that viewpoint and leaves the gliding to Update, whereas
 * BackSwitchTarget also places the camera there at once.
 */
#include "garage/GarageCamera.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace game {

REGISTER_COMPONENT(GarageCamera)

void GarageCamera::Fields(eng::FieldVisitor& v) {
    v("target", target);
    v("points", points);
    v("smoothTime", smoothTime);
    v("custom_menu", custom_menu);
    v(FIELD(yawOffset));
}

void GarageCamera::Operations(eng::OperationTable<GarageCamera>& ops) {
    ops.Add("SwitchTarget", &GarageCamera::SwitchTarget);
    ops.Add("BackSwitchTarget", &GarageCamera::BackSwitchTarget);
}

void GarageCamera::Awake() {
    if (!points.empty()) currentTarget = points.front();
}

void GarageCamera::Update() {
    if (!custom_menu || !custom_menu->activeInHierarchy() || !currentTarget) return;
    // At 60 frames per second a smoothTime of 2 covers 1/30 of the remaining way. The clamp keeps
    // a frame longer than half a second from overshooting the viewpoint.
    const float t = std::clamp(smoothTime * eng::Time::deltaTime(), 0.0f, 1.0f);
    eng::Transform& me = transform();
    const eng::Vector3 p = me.position();
    me.SetPosition(p + (currentTarget->transform().position() - p) * t);
    if (target) {
        me.LookAt(target->transform());
        // Must follow LookAt, which sets the rotation anew; otherwise the turn would be lost.
        me.Rotate(eng::Vector3::up(), yawOffset, eng::Space::World);
    }
}

void GarageCamera::SwitchTarget(int index) {
    currentTarget = points.at(static_cast<size_t>(index));
}

void GarageCamera::BackSwitchTarget(int index) {
    currentTarget = points.at(static_cast<size_t>(index));
    if (!currentTarget) return;
    transform().SetPosition(currentTarget->transform().position());
    if (target) transform().LookAt(target->transform());
}

} // namespace game
