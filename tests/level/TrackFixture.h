#pragma once
// Level-play tests of the car spawn, checkpoints, track objects and cameras: a headless run on a
// real store file, with the small scenes under tests/fixtures/track/.
#include "core/CoreFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"

namespace testing_track {

/// A fixture file with "@FIXTURES@" turned into the fixture folder (prefab paths).
inline std::string ReadTrackFixture(const std::string& name) {
    std::ifstream in(std::string(STUNTCAR_TEST_FIXTURES "/track/") + name);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    const std::string mark = "@FIXTURES@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), STUNTCAR_TEST_FIXTURES);
    return text;
}

inline void ReplaceAll(std::string& text, const std::string& mark, const std::string& with) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
}

class TrackTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("track_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        store = std::make_unique<eng::PreferenceStore>((dir / "prefs.db").string());
        eng::Prefs::Use(store.get());
        CoreTest::SetUp();
    }
    void TearDown() override {
        CoreTest::TearDown();
        eng::Time::SetTimeScale(1);
        eng::Prefs::Use(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
    /// Runs frames for `seconds` of virtual time (1/60 s a frame).
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    eng::GameObject& Car() {
        auto car = eng::GameObject::FindWithTag("Player");
        if (!car) throw std::runtime_error("no car");
        return *car;
    }
    eng::Rigidbody& Body(eng::GameObject& o) { return *o.GetComponent<eng::Rigidbody>(); }

    std::filesystem::path dir;
    std::unique_ptr<eng::PreferenceStore> store;
};

/// Expects two vectors to agree to `eps` in every axis.
inline void ExpectNear(const eng::Vector3& a, const eng::Vector3& b, float eps,
                       const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

} // namespace testing_track
