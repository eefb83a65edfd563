#pragma once
// Level-play tests of the car spawn, checkpoints, track objects and cameras: a headless run on a
// real store file, with the small scenes under tests/fixtures/track/.
#include "core/StoreFixture.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"

namespace testing_track {

/// A fixture file with "@FIXTURES@" turned into the fixture folder (prefab paths).
inline std::string ReadTrackFixture(const std::string& name) {
    std::string text = testing_core::ReadFile(std::string(STUNTCAR_TEST_FIXTURES "/track/") + name);
    const std::string mark = "@FIXTURES@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), STUNTCAR_TEST_FIXTURES);
    return text;
}

inline void ReplaceAll(std::string& text, const std::string& mark, const std::string& with) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
}

class TrackTest : public testing_core::StoreTest {
  protected:
    void TearDown() override {
        CoreTest::TearDown();
        eng::Time::SetTimeScale(1);
        CloseStore();
    }
    eng::GameObject& Car() {
        auto car = eng::GameObject::FindWithTag("Player");
        if (!car) throw std::runtime_error("no car");
        return *car;
    }
    eng::Rigidbody& Body(eng::GameObject& o) { return *o.GetComponent<eng::Rigidbody>(); }
};

/// Expects two vectors to agree to `eps` in every axis.
inline void ExpectNear(const eng::Vector3& a, const eng::Vector3& b, float eps,
                       const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

} // namespace testing_track
