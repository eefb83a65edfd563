/*
 * Turns pointer positions on a UI graphic into a signed wheel angle. Start hooks the three
 * handlers to the graphic's trigger and takes the centre, which every angle is measured from. A
 * press stores a reference angle, and each drag step adds the change since the previous one.
 * Update brings a released wheel back to 0 and rotates the graphic to match.
 */
#include "vehicle/SteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/RectTransform.h"

namespace game {

REGISTER_COMPONENT(SteeringWheel)

void SteeringWheel::Fields(eng::FieldVisitor& v) {
    v("UI_Element", UI_Element);
    v("maximumSteeringAngle", maximumSteeringAngle);
    v("wheelReleasedSpeed", wheelReleasedSpeed);
}

void SteeringWheel::Start() {
    eng::Graphic& image = *UI_Element;
    rectT = image.rectTransform();
    eng::GameObject& target = image.gameObject();
    eng::Ref<eng::EventTrigger> trigger = target.GetComponent<eng::EventTrigger>();
    if (!trigger) trigger = &target.AddComponent<eng::EventTrigger>();
    // The wheel is destroyed with its scene; the trigger may be on another object, so hold a handle.
    eng::Ref<SteeringWheel> self(this);
    trigger->AddEntry(eng::EventTriggerType::PointerDown, [self](eng::PointerEventData& e) {
        if (self) self->PressEvent(e);
    });
    trigger->AddEntry(eng::EventTriggerType::Drag, [self](eng::PointerEventData& e) {
        if (self) self->DragEvent(e);
    });
    trigger->AddEntry(eng::EventTriggerType::PointerUp, [self](eng::PointerEventData& e) {
        if (self) self->ReleaseEvent(e);
    });

    TakeCenter();
}

// Fetches the rectangle itself when Start has not done so yet, so it can be called first. Corners
// at (100, 50) and (300, 250) give the centre (200, 150).
void SteeringWheel::TakeCenter() {
    if (!rectT && UI_Element) rectT = UI_Element->rectTransform();
    if (!rectT) return;                            // not a UI object: the centre stays at the origin
    const auto corners = rectT->GetWorldCorners(); // bottom-left, top-left, top-right, bottom-right
    const eng::Vector2 bottomLeft = eng::WorldToScreenPoint(corners[0]);
    const eng::Vector2 topRight = eng::WorldToScreenPoint(corners[2]);
    const float width = topRight.x - bottomLeft.x;
    const float height = topRight.y - bottomLeft.y;
    centerPoint = {bottomLeft.x + width / 2, topRight.y - height / 2};
}

float SteeringWheel::GetClampedValue() const {
    if (maximumSteeringAngle == 0) return 0; // an unset maximum steers nothing rather than dividing by 0
    return wheelAngle / maximumSteeringAngle;
}

float SteeringWheel::PointerAngle(eng::Vector2 p) const {
    const eng::Vector2 d = p - centerPoint;
    const float len = d.magnitude();
    if (len < 1e-5f) return 0;
    // Rounding can push the ratio just past 1, where acos would return NaN.
    const float c = std::clamp(d.y / len, -1.0f, 1.0f); // dot with (0, 1)
    return std::acos(c) * eng::kRad2Deg;
}

// Only the reference angle is taken, so touching the wheel does not turn it.
void SteeringWheel::PressEvent(eng::PointerEventData& e) {
    wheelBeingHeld = true;
    wheelPrevAngle = PointerAngle(e.position);
}

void SteeringWheel::DragEvent(eng::PointerEventData& e) {
    const float a = PointerAngle(e.position);
    if (eng::Vector2::Distance(e.position, centerPoint) > kDeadZonePixels) {
        // PointerAngle has no sign, so the side decides it. Clockwise on the right, 30 to 45 adds
        // 15; clockwise on the left, 45 to 30 is a change of -15, which is subtracted and also
        // adds 15.
        if (e.position.x > centerPoint.x)
            wheelAngle += a - wheelPrevAngle;
        else
            wheelAngle -= a - wheelPrevAngle;
    }
    // The absolute value keeps the lower bound below the upper one, as std::clamp requires, even
    // for a negative maximum.
    const float limit = std::abs(maximumSteeringAngle);
    wheelAngle = std::clamp(wheelAngle, -limit, limit);
    // Updated inside the dead zone too, so the wheel does not jump when the pointer leaves it.
    wheelPrevAngle = a;
}

void SteeringWheel::ReleaseEvent(eng::PointerEventData& e) {
    // Counts the movement between the last drag step and the release.
    DragEvent(e);
    wheelBeingHeld = false;
}

void SteeringWheel::Update() {
    if (!wheelBeingHeld && wheelAngle != 0) {
        const float d = wheelReleasedSpeed * eng::Time::deltaTime();
        // A step larger than the remaining angle would overshoot and swing around 0. At 200
        // degrees per second and 0.02 s the step is 4: an angle of 10 becomes 6, and 3 becomes 0.
        if (d > std::abs(wheelAngle))
            wheelAngle = 0;
        else
            wheelAngle -= wheelAngle > 0 ? d : -d;
    }
    if (UI_Element) UI_Element->transform().SetLocalEulerAngles({0, 0, -wheelAngle});
}

} // namespace game
