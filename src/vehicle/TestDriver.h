#pragma once
// A stand-in driver for scripts and benchmarks until the real driver controls exist: holds a throttle,
// a steer and a handbrake set through bindable operations, hands them to the car every frame, and logs
// a telemetry line once a second:
//   "speed 104.2 mph gear 3 rear slip 0.012"
// and, above markSpeed, "over 100 mph in gear 3"; while a rear wheel slides sideways past 0.07 rad,
// "rear slip above 0.07".
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class VehicleController2017;

class TestDriver : public eng::Behaviour {
    COMPONENT(TestDriver)
  public:
    eng::Ref<VehicleController2017> car; ///< empty: the controller on this object, else on the "Player"
    float logInterval = 1.0f;            ///< s of game time between telemetry lines (0: none)
    float markSpeed = 100.0f;            ///< mph: above it the telemetry adds "over 100 mph in gear 3"

    void Fields(eng::FieldVisitor& v) override;
    void Update() override;
    static void Operations(eng::OperationTable<TestDriver>& ops);

    void Throttle(float value); ///< −1 .. 1
    void Steer(float value);    ///< −1 .. 1, + right
    void HandBrake(bool on);
    void Boost(bool on);

    /// Largest |sideways slip| of the rear wheels this frame (rad).
    float rearSlip() const { return m_rearSlip; }

  private:
    float m_throttle = 0, m_steer = 0;
    bool m_hand = false, m_boost = false;
    float m_nextLog = 0;
    float m_rearSlip = 0;
};

} // namespace game
