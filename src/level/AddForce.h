#pragma once
// A pusher obstacle: shoves itself forward at intervals, and throws the car sideways and up on contact.
//
// What it expects of the scene: a Rigidbody and a (non-trigger) collider on the same object; the car
// tagged "Player" with its Rigidbody. Pushes are instant velocity changes, whatever the mass.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class AddForce : public eng::Behaviour {
    COMPONENT(AddForce)
  public:
    // ---- set in the scene ----
    /// Seconds (scaled) until the next forward push; reset to kInterval after each push.
    float force = 20.0f;

    static constexpr float kInterval = 20.0f; ///< s between forward pushes
    static constexpr float kSelfPush = 12.0f; ///< m/s along this object's forward
    static constexpr float kThrow = 50.0f;    ///< m/s given to the car along right, then along up

    void Fields(eng::FieldVisitor& v) override;
    void Update() override;
    void OnCollisionEnter(eng::Collision& collision) override;
};

} // namespace game
