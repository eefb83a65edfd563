// The run's feedback canvas on a real level scene: the speed readout follows the car, a fall below
// the road says so before the game-over zone is reached, a hard hit says "CRASH!", and the boost
// effect widens the chase camera's view, shakes it as it starts, and streams pooled flames.
#include "core/StoreFixture.h"

#include "garage/UpgradeSystem.h"
#include "level/BoostTrail.h"
#include "level/SmoothFollow.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "vehicle/InputSystem.h"

namespace {

class RunFeedbackTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        game::UpgradeSystem::lastPriceListLengths = {10, 10, 10};
        StoreTest::SetUp();
        eng::Prefs::SetInt("LevelID", 0);
        eng::Prefs::SetString("From", "Home");
        runtime->LoadSceneNow("BeginnerLevels", eng::SceneManager::BuildIndexOf("BeginnerLevels"));
        Frames(3);
        car = eng::GameObject::FindWithTag("Player");
        ASSERT_TRUE(car);
        body = car->GetComponent<eng::Rigidbody>();
        ASSERT_TRUE(body);
    }
    std::string Message() { return Obj("FeedbackCanvas/Message/Text").GetComponent<eng::Text>()->text; }
    bool MessageShown() { return Obj("FeedbackCanvas").FindChild("Message")->activeSelf(); }

    eng::Ref<eng::GameObject> car;
    eng::Ref<eng::Rigidbody> body;
};

} // namespace

TEST_F(RunFeedbackTest, SpeedFallAndCrashAreShown) {
    EXPECT_FALSE(MessageShown());
    body->SetVelocity({0, 0, 20});
    Frames(1);
    const int mph = std::stoi(Obj("FeedbackCanvas/SpeedPanel/SpeedTXT").GetComponent<eng::Text>()->text);
    EXPECT_NEAR(mph, 20 * 2.2369363, 3);

    // A sudden stop: a crash.
    body->SetVelocity({0, 0, 0});
    Frames(1);
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(Message(), "CRASH!");

    // Falling well below the deck, still above the game-over zone: told at once.
    car->transform().SetPosition(car->transform().position() + eng::Vector3{0, -6, 0});
    body->SetVelocity({0, -8, 0});
    Frames(1);
    EXPECT_EQ(Message(), "FELL OFF!");
    // The game-over zone reloads the level; the new run says what it cost, then the message goes.
    Frames(80);
    EXPECT_TRUE(MessageShown());
    EXPECT_NE(Message().find("-1 LIFE"), std::string::npos) << Message();
    Frames(120);
    EXPECT_FALSE(MessageShown());
}

TEST_F(RunFeedbackTest, BoostingWidensTheChaseCameraAndShowsStreaks) {
    auto follow = Obj("Main Camera").GetComponent<game::SmoothFollow>();
    ASSERT_TRUE(follow);
    const float base = follow->maxFov;
    auto controls = eng::FindObjectOfType<game::InputSystem>();
    ASSERT_TRUE(controls);
    eng::Prefs::SetInt("BoosterNo", 3);
    controls->Throttle();
    Frames(60);
    auto trail = eng::FindObjectOfType<game::BoostTrail>();
    ASSERT_TRUE(trail) << "no flames for the boost";
    EXPECT_EQ(trail->alive(), 0);
    controls->boost(true);
    Frames(3);
    ASSERT_TRUE(car->child(0).child(3).activeSelf()) << "the car does not boost";
    EXPECT_GT(follow->maxFov, base);
    EXPECT_TRUE(Obj("FeedbackCanvas").FindChild("Streaks")->activeSelf());
    // The kick: the camera stands off its followed place, then settles.
    EXPECT_GT(follow->shake().magnitude(), 0.01f);
    const int pool = trail->pooled();
    Frames(60);
    EXPECT_FLOAT_EQ(follow->shake().magnitude(), 0.0f);
    EXPECT_GT(trail->alive(), 5);
    EXPECT_EQ(trail->pooled(), pool) << "flames are reused, never made while boosting";
    controls->boost(false);
    Frames(3);
    EXPECT_EQ(follow->maxFov, base);
    EXPECT_FALSE(Obj("FeedbackCanvas").FindChild("Streaks")->activeSelf());
    Frames(30);
    EXPECT_EQ(trail->alive(), 0);
}
