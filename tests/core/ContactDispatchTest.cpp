// Contact callbacks go through the guard, and a handler that destroys its object ends that object's
// further callbacks in the frame.
#include "core/CoreFixture.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

using namespace eng;
using testing_core::CoreTest;

namespace {

// Sends trigger contacts straight to the runtime and reads from this shared list which handlers
// ran, and in what order. Bomb destroys its own object inside its handler, while Witness only
// records the call and can throw. The list outlives a test, so it is cleared first.
std::vector<std::string> g_calls;

class Bomb : public Behaviour {
    COMPONENT(Bomb)
  public:
    void OnTriggerEnter(Collider&) override {
        g_calls.push_back("bomb");
        Destroy(gameObject());
    }
};
REGISTER_COMPONENT(Bomb)

class Witness : public Behaviour {
    COMPONENT(Witness)
  public:
    bool throws = false;
    void OnTriggerEnter(Collider&) override {
        g_calls.push_back("witness");
        // Thrown after the call is recorded, so the list shows the handler ran even then.
        if (throws) throw std::runtime_error("bad handler");
    }
};
REGISTER_COMPONENT(Witness)

} // namespace

TEST_F(CoreTest, AHandlerThatDestroysItsObjectEndsItsOtherCallbacks) {
    g_calls.clear();
    auto& scene = runtime->NewScene("T");
    auto& pickup = scene.AddRoot(std::make_unique<GameObject>("Pickup"));
    pickup.RefreshActivity();
    // Bomb is added before Witness, so its handler runs first and Witness is the one to be
    // skipped.
    pickup.AddComponent<Bomb>();
    pickup.AddComponent<Witness>();
    auto& car = scene.AddRoot(std::make_unique<GameObject>("Car"));
    car.RefreshActivity();
    auto& carCollider = car.AddComponent<BoxCollider>();
    Witness& carWitness = car.AddComponent<Witness>();
    carWitness.throws = true;

    LogCapture log;
    runtime->DispatchTrigger(pickup, carCollider, true);
    runtime->DispatchTrigger(pickup, carCollider, true); // a second pair in the same step
    EXPECT_EQ(g_calls, std::vector<std::string>{"bomb"});

    runtime->DispatchTrigger(car, carCollider, true);
    EXPECT_EQ(log.Count("Exception in Witness.OnTriggerEnter: bad handler"), 1u);
    // The destroyed object is looked up only after a frame has run.
    Frames(1);
    EXPECT_FALSE(GameObject::Find("Pickup"));
}
