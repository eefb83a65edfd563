#pragma once
// A simpler chase camera: eases its position toward a point fixed to the car and turns toward it.
//
// What it expects of the scene: the car tagged "Player", present one frame after the scene starts.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class SmoothFollow2 : public eng::Behaviour {
    COMPONENT(SmoothFollow2)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Transform> target; ///< what is followed (the "Player" object)
    float distance = 3.0f;           ///< m behind (or ahead of) the car, in the car's frame
    float height = 3.0f;             ///< m above the car, in the car's frame
    float damping = 5.0f;            ///< 1/s, rate of easing the position
    bool smoothRotation = true;      ///< turn toward the car gradually (else look at it at once)
    bool followBehind = true;        ///< false: sit `distance` ahead of the car
    float rotationDamping = 10.0f;   ///< 1/s, rate of turning toward the car
    float offset = 0.0f;             ///< (unused)

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void LateUpdate() override;

  private:
    eng::Routine FindCar();
};

} // namespace game
