#pragma once
// The test track scene with the test car, the stand-in driver switched off so tests drive the car
// through VehicleController2017::Move themselves.
#include "../core/CoreFixture.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/VehicleController2017.h"

namespace testing_vehicle {

class CarTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        runtime->LoadSceneNow("TestTrack", eng::SceneManager::BuildIndexOf("TestTrack"));
        Obj("TestDriver").SetActive(false);
        carObject = &Obj("TestCar");
        car = carObject->GetComponent<game::VehicleController2017>().get();
        body = carObject->GetComponent<eng::Rigidbody>().get();
        ASSERT_TRUE(car && body);
        Frames(30); // settle on the springs
    }
    eng::WheelCollider& wheel(size_t i) { return *car->Wheel_Colliders.at(i); }
    float forwardSpeed() { return eng::Vector3::Dot(body->velocity(), carObject->transform().forward()); }
    /// Runs frames while `fn` returns true, at most `seconds` of game time.
    template <class F>
    void RunWhile(float seconds, F fn) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && fn(); ++i)
            Frames(1);
    }

    eng::GameObject* carObject = nullptr;
    game::VehicleController2017* car = nullptr;
    eng::Rigidbody* body = nullptr;
};

} // namespace testing_vehicle
