/*
 * Runs a pushing obstacle: Update uses force as a countdown in seconds and kicks its own body
 * forward when that drops below zero, while OnCollisionEnter throws a car that touches it.
 */
#include "level/AddForce.h"

#include "level/TrackContact.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace game {

REGISTER_COMPONENT(AddForce)

void AddForce::Fields(eng::FieldVisitor& v) {
    v(FIELD(force));
}

void AddForce::Update() {
    if (force < 0) {
        force = kInterval; // first, so an object without a body logs once per interval, not every frame
        GetComponent<eng::Rigidbody>()->AddForce(transform().forward() * kSelfPush,
                                                 eng::ForceMode::VelocityChange);
    } else {
        force -= eng::Time::deltaTime();
    }
}

void AddForce::OnCollisionEnter(eng::Collision& collision) {
    if (!ContactObject(collision).CompareTag("Player")) return;
    eng::Rigidbody& car = ContactBody(collision);
    // The two pushes add up: 50 m/s right and 50 m/s up make about 71 m/s along the diagonal.
    car.AddForce(transform().right() * kThrow, eng::ForceMode::VelocityChange);
    car.AddForce(transform().up() * kThrow, eng::ForceMode::VelocityChange);
}

} // namespace game
