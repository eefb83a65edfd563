/*
 * Checks how an EventTrigger turns pointer presses and releases into calls, both those bound in
 * scene JSON and those added from code. Bound operations on a small component append strings to a
 * static list, so one comparison proves which calls ran and in what order. Presses come either
 * straight from the fixture's pointer helper or as touches through Input. Other cases cover
 * bindings that cannot be resolved, a copied trigger, and malformed entries refused at load.
 */
#include <string>
#include <vector>

#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/EventTrigger.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::Box;
using testing_ui::UiTest;

namespace {

/// Stands in for the driver controls: operations a pedal's trigger is bound to.
class PedalTarget : public Behaviour {
    COMPONENT(PedalTarget)
  public:
    // Shared by every instance and kept across scene loads, so a test clears it before it starts
    // counting.
    static inline std::vector<std::string> calls;
    // The object's name goes into the record, so the list shows which object received the call,
    // for example "Throttle@Controls" or "Throttle@Cell".
    void Throttle() { calls.push_back("Throttle@" + gameObject().name()); }
    void ThrottleRelease() { calls.push_back("ThrottleRelease@" + gameObject().name()); }
    // The bool comes from the binding's "arg", so the two strings show that the value arrived as
    // well as the call.
    void Brake(bool on) { calls.push_back(on ? "Brake(true)" : "Brake(false)"); }
    static void Operations(OperationTable<PedalTarget>& ops) {
        ops.Add("Throttle", &PedalTarget::Throttle);
        ops.Add("ThrottleRelease", &PedalTarget::ThrottleRelease);
        ops.Add("Brake", &PedalTarget::Brake);
    }
};
REGISTER_COMPONENT(PedalTarget)

// "Acc" (centred at screen (440, 360)) presses the controls object 40; "Brk" (at (840, 360)) also has
// bad bindings among good ones.
const std::string kScene = testing_ui::CanvasScene(
    R"({"id": 40, "name": "Controls", "components": [{"type": "PedalTarget"}]},)" +
    Box("Acc", "[-200, 0]", "[200, 200]", R"({"type": "Image"}, {"type": "EventTrigger", "triggers": [
        {"eventID": "PointerDown", "calls": [{"target": {"ref": 40}, "method": "PedalTarget.Throttle"}]},
        {"eventID": "PointerUp", "calls": [{"target": {"ref": 40}, "method": "PedalTarget.ThrottleRelease"}]}]})") +
    "," + Box("Brk", "[200, 0]", "[200, 200]", R"({"type": "Image"}, {"type": "EventTrigger", "triggers": [
        {"eventID": "PointerDown", "calls": [
            {"target": {"ref": 40}, "method": "PedalTarget.NoSuchOp"},
            {"target": {"ref": 40}, "method": "Throttle"},
            {"target": {"ref": 40}, "method": "NoSuchClass.Go"},
            {"target": {"ref": 40}, "method": "PedalTarget.Brake", "arg": true}]},
        {"eventID": "PointerUp", "calls": [{"target": {"ref": 40}, "method": "PedalTarget.Brake", "arg": false}]}]})"));

} // namespace

TEST_F(UiTest, EventTriggerRunsSceneBoundCallsThenRunTimeEntries) {
    PedalTarget::calls.clear();
    Load("Pedals", kScene);
    auto& acc = *Obj("Canvas/Acc").GetComponent<EventTrigger>();
    ASSERT_EQ(acc.triggers.size(), 2u);
    // A run-time entry next to the data's, and a run-time callback on the data's own up entry.
    acc.AddEntry(EventTriggerType::PointerDown, [](PointerEventData& e) {
        // The id is recorded to show which pointer got here: 0 for the direct press, 4 for the
        // touch further down.
        PedalTarget::calls.push_back("code down " + std::to_string(e.pointerId));
    });
    // Index 1 is the PointerUp entry, following the order in the scene data; AddEntry puts its new
    // entry after the loaded ones, so the index still holds. Within one entry the bound calls run
    // before the callback, hence "ThrottleRelease@Controls" before "code up".
    acc.triggers[1].callback.AddListener([](PointerEventData&) { PedalTarget::calls.push_back("code up"); });

    // The centre of "Acc": 640 - 200 = 440.
    Pointer(0, PointerPhase::Down, 440, 360);
    Pointer(0, PointerPhase::Up, 440, 360);
    EXPECT_EQ(PedalTarget::calls, (std::vector<std::string>{"Throttle@Controls", "code down 0",
                                                            "ThrottleRelease@Controls", "code up"}));

    // A touch from Input takes the same way (top-left pixels: y 360 is the middle either way).
    PedalTarget::calls.clear();
    Input::InjectTouch(4, TouchPhase::Began, 440, 360);
    Frames(1);
    // The touch must end at a point on the same object and with the same id 4, so that the release
    // belongs to this press.
    Input::InjectTouch(4, TouchPhase::Ended, 440, 360);
    Frames(2);
    EXPECT_EQ(PedalTarget::calls, (std::vector<std::string>{"Throttle@Controls", "code down 4",
                                                            "ThrottleRelease@Controls", "code up"}));
}

TEST_F(UiTest, EventTriggerBadBindingsAreLoggedAndTheRestStillRun) {
    PedalTarget::calls.clear();
    Load("Pedals", kScene);
    LogCapture log;
    Pointer(1, PointerPhase::Down, 840, 360);
    Pointer(1, PointerPhase::Up, 840, 360);
    // Three bad bindings stand before Brake(true) in the same entry, so its presence shows that a
    // failure does not stop the calls after it.
    EXPECT_EQ(PedalTarget::calls, (std::vector<std::string>{"Brake(true)", "Brake(false)"}));
    // Each bad binding fails at a different step and has its own message: a known class without
    // that operation, a name without a dot, and an unknown class.
    EXPECT_TRUE(log.Contains("class 'PedalTarget' has no operation 'NoSuchOp'"));
    EXPECT_TRUE(log.Contains("bound method 'Throttle' is not \"Class.Operation\""));
    EXPECT_TRUE(log.Contains("Exception in NoSuchClass.Go: no class 'NoSuchClass'"));

    // The target gone: logged, nothing else breaks.
    eng::Destroy(&Obj("Canvas/Controls"));
    // Lets the destruction take effect before the next press.
    Frames(1);
    Pointer(1, PointerPhase::Down, 840, 360);
    Pointer(1, PointerPhase::Up, 840, 360);
    // Brake succeeded in the first press, so this message can only come from the second, made
    // after the target was gone.
    EXPECT_TRUE(log.Contains("Exception in PedalTarget.Brake: missing reference"));
}

TEST_F(UiTest, AnEventTriggerCopyCallsItsOwnChildAndDropsRunTimeCallbacks) {
    PedalTarget::calls.clear();
    Load("Copy", testing_ui::CanvasScene(Box("Boost", "[0, 0]", "[200, 200]",
                                             R"({"type": "Image"}, {"type": "EventTrigger", "triggers": [
        {"eventID": "PointerDown", "calls": [{"target": {"ref": 9}, "method": "PedalTarget.Throttle"}]}]})",
                                             R"(, "children": [{"id": 9, "name": "Cell",
                                                 "components": [{"type": "PedalTarget"}]}])")));
    GameObject& boost = Obj("Canvas/Boost");
    // Added before the copy is made, so that the copy has a run-time callback to lose.
    boost.GetComponent<EventTrigger>()->AddEntry(
        EventTriggerType::PointerDown, [](PointerEventData&) { PedalTarget::calls.push_back("code"); });
    Ref<GameObject> copy = eng::Instantiate(boost, &Obj("Canvas"));
    ASSERT_TRUE(copy);
    auto& trigger = *copy->GetComponent<EventTrigger>();
    // The entry made by AddEntry is copied too, next to the one from the data; only its callback
    // is left empty, as checked below.
    ASSERT_EQ(trigger.triggers.size(), 2u);
    // The data names id 9, the original's child; in the copy the reference has been redirected to
    // the copy's own "Cell".
    EXPECT_EQ(trigger.triggers[0].calls.at(0).target.get(), copy->FindChild("Cell"));
    EXPECT_EQ(trigger.triggers[1].callback.listenerCount(), 0u);

    // The copy lies on top: a press there calls the copy's child only.
    Pointer(0, PointerPhase::Down, 640, 360);
    // One item proves two things: the original under the copy got no press, and "code" did not
    // come along with the copy.
    EXPECT_EQ(PedalTarget::calls, (std::vector<std::string>{"Throttle@Cell"}));
}

TEST_F(UiTest, BadEventTriggerEntriesAreRefusedWithTheFieldNamed) {
    // Each entry is loaded as the sole element of "triggers", so every expected path starts with
    // triggers[0].
    const struct {
        const char* entries;
        const char* message;
    } cases[] = {
        {R"({"eventID": "PointerDown", "call": []})", "field 'triggers[0].call': unknown field"},
        {R"({"eventID": "PointerDown", "calls": [{"target": null, "method": "X.Y", "argument": 1}]})",
         "field 'triggers[0].calls[0].argument': unknown field"},
        {R"({"eventID": "PointerPress"})", "field 'triggers[0].eventID': 'PointerPress' is not one of"},
        {R"({"eventID": "PointerDown", "calls": {"method": "X.Y"}})",
         "field 'triggers[0].calls': expected an array"},
    };
    for (const auto& c : cases) {
        try {
            Load("Bad", testing_ui::CanvasScene(std::string(R"({"name": "T", "components": [
                {"type": "EventTrigger", "triggers": [)") +
                                                c.entries + "]}]}"));
            // ADD_FAILURE does not return from the test as FAIL would, so the remaining cases are
            // still tried.
            ADD_FAILURE() << "loaded: " << c.entries;
        } catch (const SceneDataError& e) {
            // Only a part of the message is matched, so the list of names after "is not one of"
            // may change without breaking this.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
