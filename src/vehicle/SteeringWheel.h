#pragma once
// The on-screen steering wheel: a UI image the player turns with one finger (or the mouse). It
// returns to centre when let go.
//
// Scene expectations:
//   - `UI_Element` is the wheel's graphic (an Image, raycast target on) under a screen-space Canvas.
//     The wheel adds an EventTrigger to that object at start when it has none, and appends three
//     entries (pointer down, drag, pointer up), so the scene needs no trigger entries of its own.
//   - The wheel's centre is taken at start from the graphic's rectangle, and again by the level's
//     control layout right after it has moved the wheel (whichever of the two starts runs first);
//     it is not recomputed while playing.
//   - `maximumSteeringAngle` is set on the scene (degrees each way, > 0).
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"

namespace game {

class SteeringWheel : public eng::Behaviour {
    COMPONENT(SteeringWheel)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Graphic> UI_Element; ///< the wheel image that is touched and rotated
    float maximumSteeringAngle = 0;    ///< largest wheel rotation, degrees each way (> 0)
    float wheelReleasedSpeed = 200;    ///< degrees per second at which a released wheel returns to 0

    /// Pointer moves closer than this to the centre (screen pixels) do not turn the wheel.
    static constexpr float kDeadZonePixels = 20.0f;

    /// The wheel's rotation as a steer value: wheelAngle / maximumSteeringAngle, -1 (left) .. 1 (right).
    float GetClampedValue() const;
    /// The wheel's rotation in degrees; positive is clockwise on screen (a turn to the right).
    float GetAngle() const { return wheelAngle; }

    /// Pointer handlers, registered by the wheel itself on its image's EventTrigger.
    void PressEvent(eng::PointerEventData& e);
    void DragEvent(eng::PointerEventData& e);
    void ReleaseEvent(eng::PointerEventData& e);

    /// Takes the wheel's centre from the graphic's current rectangle.
    void TakeCenter();

    bool held() const { return wheelBeingHeld; }
    eng::Vector2 center() const { return centerPoint; }

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;

  private:
    /// Unsigned angle in degrees (0 .. 180) between straight up and `p` - centre; 0 at the centre.
    float PointerAngle(eng::Vector2 p) const;

    // ---- run-time state ----
    eng::Ref<eng::RectTransform> rectT; ///< the image's rectangle
    eng::Vector2 centerPoint;           ///< the wheel's centre, screen pixels from the bottom-left
    float wheelAngle = 0;               ///< degrees, -maximumSteeringAngle .. maximumSteeringAngle
    float wheelPrevAngle = 0;           ///< pointer angle (0 .. 180) at the last press or drag step
    bool wheelBeingHeld = false;        ///< a finger holds the wheel
};

} // namespace game
