/*
 * Turns the object by frame time, so its rate ignores the frame rate.
 */
#include "garage/RotateProgressbar.h"

#include "platform/core/Time.h"

namespace game {

REGISTER_COMPONENT(RotateProgressbar)

void RotateProgressbar::Update() {
    transform().Rotate({0, 0, -static_cast<float>(speed) * eng::Time::deltaTime()});
}

} // namespace game
