#pragma once
// A spinning booster pick-up: the car collects it for one more boost. Every pick-up resets the
// run's boost stock when the scene starts (4, plus the extra boosts a video granted).
//
// What it expects of the scene: a trigger collider (isTrigger) on the same object; the car's colliders
// on objects tagged "Player"; optionally a UI text object tagged "BoosterText" showing the stock as
// "X " + number (without it the boosts still count; nothing is shown).
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class BoosterRotation : public eng::Behaviour {
    COMPONENT(BoosterRotation)
  public:
    // ---- run-time state ----
    int no = 0;                     ///< the stock last shown (boosts, >= 0)
    eng::Ref<eng::GameObject> text; ///< the object tagged "BoosterText"

    /// The pick-up that started last; the driver controls show the stock on its `text`.
    static inline eng::Ref<BoosterRotation> Instant;

    /// Boosts every level run starts with, before the extra ones from a video.
    static constexpr int kBoostsPerRun = 4;
    /// Spin about the pick-up's own z axis, degrees per second (scaled time).
    static constexpr float kSpinDegreesPerSecond = -100.0f;

    /// Shows `stock` on `text` as "X " + stock, when there is a text to show it on.
    void ShowStock(int stock);

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider& other) override;

  private:
    eng::KeptTurn m_turn; ///< a frame's turn about the own z axis
};

} // namespace game
