#pragma once
// Spins a loading indicator about its own z axis.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class RotateProgressbar : public eng::Behaviour {
    COMPONENT(RotateProgressbar)
  public:
    int speed = 180; ///< degrees per second (clockwise on screen)

    void Fields(eng::FieldVisitor& v) override { v("speed", speed); }
    void Update() override;
};

} // namespace game
