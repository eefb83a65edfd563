/*
 * Hands the car's position to the loader before moving the car, so the loader holds the spot from
 * before the lift.
 */
#include "level/ResetCar.h"

#include "level/VehicleLoader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

namespace game {

REGISTER_COMPONENT(ResetCar)

void ResetCar::Fields(eng::FieldVisitor& v) {
    v(FIELD(trans));
}

void ResetCar::OnTriggerEnter(eng::Collider&) {
    eng::Ref<eng::GameObject> car = eng::GameObject::FindWithTag("Player");
    VehicleLoader& loader = *VehicleLoader::Instant;
    loader.pos = car->transform().position();
    loader.flag = true;

    trans = &car->transform();
    trans->SetPosition(trans->position() + eng::Vector3::up() * kLift);
    // Only the z angle changes: (10, 90, 170) becomes (10, 90, 0).
    const eng::Vector3 e = trans->eulerAngles();
    trans->SetEulerAngles({e.x, e.y, 0.0f}); // heading and pitch kept, roll gone
}

} // namespace game
