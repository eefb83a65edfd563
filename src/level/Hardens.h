#pragma once
// An obstacle that pushes the car back on contact. Tagged "Stc", it also respawns: every 10 s a fresh
// copy takes its place at its parent's position and rotation.
//
// What it expects of the scene: a (non-trigger) collider on the same object (a Rigidbody if it is to
// move); named exactly "box" it pushes back by 10 m/s, under any other name by 12 m/s. A respawning
// ("Stc") obstacle sits under a parent object that marks its start point. Touching the "Finish" zone
// removes it. An obstacle with a Rigidbody starts asleep, standing where it was placed until something
// runs into it.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class Hardens : public eng::Behaviour {
    COMPONENT(Hardens)
  public:
    // ---- set in the scene ----
    float timer = 10.0f; ///< s (scaled) until the next respawn

    // ---- run-time state ----
    eng::Ref<eng::GameObject> tem; ///< the copy made at the last respawn

    static constexpr float kRespawnInterval = 10.0f; ///< s
    static constexpr float kBoxPush = -10.0f;        ///< m/s along this object's forward ("box")
    static constexpr float kPush = -12.0f;           ///< m/s along this object's forward (others)

    void Fields(eng::FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;
    void OnCollisionEnter(eng::Collision& collision) override;

  private:
    bool m_fallAsleep = false; ///< its Rigidbody is put to sleep at the next Update
};

} // namespace game
