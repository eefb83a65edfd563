/*
 * Drives a car from held inputs instead of live controls. The bound operations only store values;
 * Update passes them to the controller each frame, so an input lasts until another call changes
 * it. Update then measures the rear slip and, when the log interval has run out, writes the
 * telemetry.
 */
#include "vehicle/TestDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "vehicle/VehicleController2017.h"

namespace game {

using namespace eng;

REGISTER_COMPONENT(TestDriver)

void TestDriver::Fields(FieldVisitor& v) {
    v("car", car);
    v("logInterval", logInterval);
    v("markSpeed", markSpeed);
}

void TestDriver::Operations(OperationTable<TestDriver>& ops) {
    ops.Add("Throttle", &TestDriver::Throttle);
    ops.Add("Steer", &TestDriver::Steer);
    ops.Add("HandBrake", &TestDriver::HandBrake);
    ops.Add("Boost", &TestDriver::Boost);
}

void TestDriver::Throttle(float value) {
    m_throttle = std::clamp(value, -1.0f, 1.0f);
}
void TestDriver::Steer(float value) {
    m_steer = std::clamp(value, -1.0f, 1.0f);
}
void TestDriver::HandBrake(bool on) {
    m_hand = on;
}
void TestDriver::Boost(bool on) {
    m_boost = on;
}

void TestDriver::Update() {
    // A car once found is kept; the lookup runs again only while the reference is empty.
    if (!car) car = GetComponent<VehicleController2017>();
    if (!car)
        if (auto player = GameObject::FindWithTag("Player"))
            car = player->GetComponent<VehicleController2017>();
    VehicleController2017& c = *car;
    c.Move(m_throttle, m_steer, m_hand);
    c.Booster(m_boost);

    // Starts from zero each frame, so a rear wheel off the ground adds nothing and an old peak
    // does not linger.
    m_rearSlip = 0;
    for (size_t i = 2; i < 4 && i < c.Wheel_Colliders.size(); ++i) {
        WheelHit hit;
        if (c.Wheel_Colliders[i] && c.Wheel_Colliders[i]->GetGroundHit(hit))
            m_rearSlip = std::max(m_rearSlip, std::fabs(hit.sidewaysSlip));
    }
    if (logInterval <= 0 || Time::time() < m_nextLog) return;
    // Counted from now, not from the missed due time: with a 1 s interval, a line due at 5.0 but
    // written at 5.3 puts the next at 6.3, with no burst to catch up.
    m_nextLog = Time::time() + logInterval;
    char line[160];
    Vector3 p = c.transform().position();
    std::snprintf(line, sizeof line, "speed %.1f mph gear %d rear slip %.3f at %.0f %.1f %.0f", c.speedMph(),
                  c.gear(), m_rearSlip, p.x, p.y, p.z);
    Log::Info(line);
    if (c.speedMph() > markSpeed) {
        std::snprintf(line, sizeof line, "over %.0f mph in gear %d", markSpeed, c.gear());
        Log::Info(line);
    }
    if (m_rearSlip > 0.07f) Log::Info("rear slip above 0.07");
}

} // namespace game
