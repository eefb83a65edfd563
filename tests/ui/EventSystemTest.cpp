#include <vector>

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::Box;
using testing_ui::UiTest;

namespace {

// Screen centre is (640, 360). "Back" is a full-screen button; "Wheel" (left half, centred at
// x = 440) takes down/drag/up; "Cover" lies on top of the wheel's right part but is no raycast target;
// "Hidden" is inactive over everything; "Blocker" is a plain image over the top-right corner.
const std::string kScene = testing_ui::CanvasScene(
    Box("Back", "[0, 0]", "[1280, 720]", R"({"type": "Image"}, {"type": "Button"})") + "," +
    Box("Wheel", "[-200, 0]", "[200, 200]", R"({"type": "Image"})") + "," +
    Box("Cover", "[-150, 0]", "[100, 100]", R"({"type": "Image", "raycastTarget": false})") + "," +
    Box("Hidden", "[0, 0]", "[1280, 720]", R"({"type": "Image"}, {"type": "Button"})",
        R"(, "active": false)") +
    "," + Box("Blocker", "[500, 300]", "[200, 100]", R"({"type": "Image"})"));

struct Seen {
    std::vector<std::string> events;
    std::vector<Vector2> dragDeltas;
};

void Watch(EventTrigger& t, Seen& log) {
    t.AddEntry(EventTriggerType::PointerDown,
               [&](PointerEventData& e) { log.events.push_back("down " + std::to_string(e.pointerId)); });
    t.AddEntry(EventTriggerType::Drag, [&](PointerEventData& e) {
        log.events.push_back("drag " + std::to_string(e.pointerId));
        log.dragDeltas.push_back(e.delta);
    });
    t.AddEntry(EventTriggerType::PointerUp,
               [&](PointerEventData& e) { log.events.push_back("up " + std::to_string(e.pointerId)); });
}

} // namespace

TEST_F(UiTest, PointerGoesToTheTopmostActiveRaycastTarget) {
    Load("Routing", kScene);
    EXPECT_EQ(&EventSystem::RaycastTop({440, 360})->gameObject(), &Obj("Canvas/Wheel"));
    // Cover is on top there but takes no rays; the wheel under it does.
    EXPECT_EQ(&EventSystem::RaycastTop({490, 360})->gameObject(), &Obj("Canvas/Wheel"));
    EXPECT_EQ(&EventSystem::RaycastTop({100, 100})->gameObject(), &Obj("Canvas/Back"));
    // The blocker has no handler but still stops the button under it.
    EXPECT_EQ(&EventSystem::RaycastTop({1140, 660})->gameObject(), &Obj("Canvas/Blocker"));
    int clicks = 0;
    Obj("Canvas/Back").GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Pointer(0, PointerPhase::Down, 1140, 660);
    Pointer(0, PointerPhase::Up, 1140, 660);
    EXPECT_EQ(clicks, 0);
    // Deactivating the blocker lets the press reach the button.
    Obj("Canvas/Blocker").SetActive(false);
    Pointer(0, PointerPhase::Down, 1140, 660);
    Pointer(0, PointerPhase::Up, 1140, 660);
    EXPECT_EQ(clicks, 1);
    // A release away from the pressed button is no click; nor is a press that started elsewhere.
    Pointer(0, PointerPhase::Down, 100, 100);
    Pointer(0, PointerPhase::Move, 440, 360);
    Pointer(0, PointerPhase::Up, 440, 360);
    Pointer(1, PointerPhase::Down, 440, 360);
    Pointer(1, PointerPhase::Up, 100, 100);
    EXPECT_EQ(clicks, 1);
    // A pointer that never pressed can't release.
    Pointer(7, PointerPhase::Up, 100, 100);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, PressDragAndReleaseFollowThePointerThatPressed) {
    Load("Routing", kScene);
    auto& wheel = Obj("Canvas/Wheel").AddComponent<EventTrigger>();
    Seen log;
    Watch(wheel, log);
    int backClicks = 0;
    Obj("Canvas/Back").GetComponent<Button>()->onClick.AddListener([&] { ++backClicks; });

    // Finger 1 on the wheel, finger 2 on the background, in the same frame.
    EventSystem::InjectPointer(1, PointerPhase::Down, 440, 360);
    EventSystem::InjectPointer(2, PointerPhase::Down, 1000, 100);
    Frames(1);
    // Finger 1 leaves the wheel (drags follow it); finger 2 moves (not the wheel's business).
    EventSystem::InjectPointer(1, PointerPhase::Move, 460, 380);
    EventSystem::InjectPointer(2, PointerPhase::Move, 1010, 100);
    Frames(1);
    Pointer(1, PointerPhase::Move, 900, 380);
    Pointer(1, PointerPhase::Move, 900, 380); // no movement: no drag
    // Finger 1 lifts over the background button: the wheel gets the up, the button no click.
    Pointer(1, PointerPhase::Up, 900, 380);
    EXPECT_EQ(backClicks, 0);
    // Finger 2 lifts where it pressed: its click.
    Pointer(2, PointerPhase::Up, 1010, 100);
    EXPECT_EQ(backClicks, 1);

    EXPECT_EQ(log.events, (std::vector<std::string>{"down 1", "drag 1", "drag 1", "up 1"}));
    ASSERT_EQ(log.dragDeltas.size(), 2u);
    EXPECT_EQ(log.dragDeltas[0], (Vector2{20, 20}));
    EXPECT_EQ(log.dragDeltas[1], (Vector2{440, 0}));
}

TEST_F(UiTest, TouchesFromInputReachTheUiFlippedToBottomLeftPixels) {
    Load("Routing", kScene);
    auto& wheel = Obj("Canvas/Wheel").AddComponent<EventTrigger>();
    std::vector<Vector2> downs;
    wheel.AddEntry(EventTriggerType::PointerDown, [&](PointerEventData& e) { downs.push_back(e.position); });
    // Input is top-left: y 300 from the top is 420 from the bottom, inside the wheel (260..460).
    Input::InjectTouch(3, TouchPhase::Began, 440, 300);
    Frames(1);
    Input::InjectTouch(3, TouchPhase::Ended, 440, 300);
    Frames(2);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], (Vector2{440, 420}));
}

TEST_F(UiTest, AnExceptionInOneTriggerCallbackIsLoggedAndTheNextStillRuns) {
    Load("Routing", kScene);
    auto& wheel = Obj("Canvas/Wheel").AddComponent<EventTrigger>();
    int after = 0;
    wheel.AddEntry(EventTriggerType::PointerDown,
                   [](PointerEventData&) { throw std::runtime_error("boom"); });
    wheel.AddEntry(EventTriggerType::PointerDown, [&](PointerEventData&) { ++after; });
    LogCapture capture;
    Pointer(0, PointerPhase::Down, 440, 360);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(capture.Contains("Exception in EventTrigger.PointerDown: boom"));
}
