/*
 * Blinks the indicator on the target's side. Start launches a routine that takes the two light
 * transforms at the end of the frame, and Update stays idle until they are there. Update then
 * compares the distances and starts the blinking routine of the nearer side, which first stops the
 * other side's routine.
 */
#include "vehicle/FlashLight.h"

#include "platform/core/Log.h"

namespace game {

REGISTER_COMPONENT(FlashLight)

void FlashLight::Fields(eng::FieldVisitor& v) {
    v("flashLights", flashLights);
    v("distanceRight", distanceRight);
    v("distanceLeft", distanceLeft);
    v("flashTime", flashTime);
    v("isActive", isActive);
}

eng::Light& FlashLight::LightAt(size_t i) const {
    // Checked here because indexing a vector past its end is undefined; a list with fewer than two
    // lights ends in this exception.
    if (i >= flashLights.size())
        throw eng::IndexOutOfRange("FlashLight: flashLights has no entry " + std::to_string(i));
    return *flashLights[i]; // an empty entry throws MissingReference
}

void FlashLight::Start() {
    StartCoroutine(TakeLights(), "TakeLights");
}

eng::Routine FlashLight::TakeLights() {
    co_await eng::EndOfFrame();
    tLeft = &LightAt(0).transform();
    tRight = &LightAt(1).transform();
}

void FlashLight::Update() {
    if (!tTarget || !isActive || !tLeft || !tRight) return;
    const eng::Vector3 target = tTarget->position();
    distanceLeft = (tLeft->position() - target).magnitude();
    distanceRight = (tRight->position() - target).magnitude();
    if (distanceLeft > distanceRight) {
        // With 3 m on the left and 2 m on the right, the right side blinks. The routine sets this
        // flag itself, so it is not started again every frame.
        if (!fRight) StartCoroutine(RightFlashing(), "RightFlashing");
    } else if (distanceLeft < distanceRight) {
        if (!fLeft) StartCoroutine(LeftFlashing(), "LeftFlashing");
    } else {
        StopCoroutine("RightFlashing");
        StopCoroutine("LeftFlashing");
        eng::Log::Info("Cancel");
    }
}

eng::Routine FlashLight::RightFlashing() {
    StopCoroutine("LeftFlashing");
    fRight = true;
    fLeft = false;
    LightAt(0).intensity = 0;
    for (;;) {
        LightAt(1).intensity = 0;
        co_await eng::WaitForSeconds(flashTime);
        LightAt(1).intensity = 1;
        co_await eng::WaitForSeconds(flashTime);
    }
}

eng::Routine FlashLight::LeftFlashing() {
    StopCoroutine("RightFlashing");
    fLeft = true;
    fRight = false;
    // The stopped routine may have left its light on, so it is darkened here.
    LightAt(1).intensity = 0;
    for (;;) {
        LightAt(0).intensity = 0;
        co_await eng::WaitForSeconds(flashTime);
        LightAt(0).intensity = 1;
        co_await eng::WaitForSeconds(flashTime);
    }
}

} // namespace game
