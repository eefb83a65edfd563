#pragma once
// Who a collision was with, as the track objects see it.
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace game {

/// The object a collision was with: the other side's Rigidbody object when it has one (the car's
/// root), else the collider's own object.
inline eng::GameObject& ContactObject(const eng::Collision& c) {
    if (eng::Rigidbody* body = c.rigidbody()) return body->gameObject();
    return c.gameObject();
}

/// The other side's car body; throws MissingReference when it has none.
inline eng::Rigidbody& ContactBody(const eng::Collision& c) {
    eng::Rigidbody* body = c.rigidbody();
    if (!body) throw eng::MissingReference("'" + c.gameObject().name() + "' has no Rigidbody");
    return *body;
}

} // namespace game
