/*
 * Orbits this object's transform around the object tagged "Player" while a finger drags. The two
 * panel operations only set and clear a flag; Update does the turning and leaves early while the
 * flag is off, a blocking object is shown or the first touch is not moving.
 */
#include "garage/RotateObject.h"

#include "garage/MainUtility.h"
#include "platform/input/Input.h"

namespace game {

REGISTER_COMPONENT(RotateObject)

namespace {

// An unassigned reference counts as not shown, so it blocks nothing.
bool Shown(const eng::Ref<eng::GameObject>& r) {
    return r && r->activeInHierarchy();
}

} // namespace

void RotateObject::Fields(eng::FieldVisitor& v) {
    v("rotateSpeed", rotateSpeed);
    v("customPanel", customPanel);
    v("rewardDialog", rewardDialog);
    v("exitDialog", exitDialog);
    v("outerTouchObject", outerTouchObject);
    v("mainUtility", mainUtility);
}

void RotateObject::Operations(eng::OperationTable<RotateObject>& ops) {
    ops.Add("touchPaneldown", &RotateObject::touchPaneldown);
    ops.Add("touchPanelup", &RotateObject::touchPanelup);
}

void RotateObject::touchPaneldown() {
    flag = true;
}

void RotateObject::touchPanelup() {
    flag = false;
}

void RotateObject::Update() {
    if (!flag || Shown(customPanel) || Shown(rewardDialog) || Shown(exitDialog) || Shown(outerTouchObject))
        return;
    if (eng::Input::touchCount() < 1) return;
    if (eng::Input::GetTouch(0).phase != eng::TouchPhase::Moved) return;
    const float dx = eng::Input::GetAxis("Mouse X");
    auto car = eng::GameObject::FindWithTag("Player");
    if (!car) return;
    // An axis reading of 2 at speed 1.5 turns 3 degrees.
    transform().RotateAround(car->transform().position(), eng::Vector3::up(), dx * rotateSpeed);
}

} // namespace game
