#pragma once
// Turn indicators: with a target set (SetTarget) and `isActive`, the indicator on the side nearer the
// target blinks (`flashTime` seconds on, `flashTime` off, scaled time) and the other is dark; equal
// distances stop both ("Cancel"). With no target it stays idle.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Light.h"

namespace game {

class FlashLight : public eng::Behaviour {
    COMPONENT(FlashLight)
  public:
    std::vector<eng::Ref<eng::Light>> flashLights; ///< 0 the left indicator, 1 the right one

  private:
    float distanceRight = 0; ///< m from the right light to the target
    float distanceLeft = 0;  ///< m from the left light to the target
    eng::Ref<eng::Transform> tLeft, tRight, tTarget;

  public:
    float flashTime = 0.47f; ///< s of each on and each off phase
    bool isActive = false;   ///< the indicator logic runs only while set

  private:
    bool fRight = false, fLeft = false;

  public:
    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void SetTarget(eng::Ref<eng::Transform> newTarget) { tTarget = newTarget; }
    bool blinkingRight() const { return fRight; }
    bool blinkingLeft() const { return fLeft; }

  private:
    eng::Routine TakeLights();
    eng::Routine RightFlashing();
    eng::Routine LeftFlashing();
    eng::Light& LightAt(size_t i) const;
};

} // namespace game
