/*
 * Drives buttons with injected pointer events and direct Click() calls, and checks which bound
 * operations run, in what order, and what gets logged when one fails. A small component offers
 * operations by name, scene JSON binds them to onClick, and successful calls leave a number in a
 * static vector. That vector outlives a scene, so a test that reads it clears it first. The last
 * case loads a malformed binding and checks the error text.
 */
#include <vector>

#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::UiTest;

namespace {

/// A component with operations a button may be bound to.
class UiClickTarget : public Behaviour {
    COMPONENT(UiClickTarget)
  public:
    // Static, so a test reads the results without finding the component, and calls on different
    // instances land in one ordered list.
    static inline std::vector<int> calls;
    void Record(int n) { calls.push_back(n); }
    void Fail() { throw std::runtime_error("no coins"); }
    // The names given here are the part after the dot in a binding's "method", as in
    // "UiClickTarget.Record".
    static void Operations(OperationTable<UiClickTarget>& ops) {
        ops.Add("Record", &UiClickTarget::Record);
        ops.Add("Fail", &UiClickTarget::Fail);
    }
};
REGISTER_COMPONENT(UiClickTarget)

const std::string kScene = testing_ui::CanvasScene(R"(
    {"id": 5, "name": "Menu", "components": [{"type": "UiClickTarget"}]},
    {"id": 6, "name": "Popup", "active": true},
    {"name": "Play", "transform": {"type": "RectTransform", "sizeDelta": [200, 80]},
     "components": [{"type": "Image"}, {"type": "Button", "onClick": [
        {"target": {"ref": 5}, "method": "UiClickTarget.Record", "arg": 12},
        {"target": {"ref": 5}, "method": "UiClickTarget.Fail"},
        {"target": {"ref": 5}, "method": "UiClickTarget.Record", "arg": "twelve"},
        {"target": {"ref": 5}, "method": "UiClickTarget.Record", "arg": 7},
        {"target": {"ref": 6}, "method": "GameObject.SetActive", "arg": false}]}],
     "children": [{"id": 7, "name": "Own", "components": [{"type": "UiClickTarget"}]}]})");

} // namespace

TEST_F(UiTest, ButtonRunsSceneBoundHandlersFirstAndRemoveAllKeepsThem) {
    UiClickTarget::calls.clear();
    Load("Buttons", kScene);
    Button& play = *Obj("Canvas/Play").GetComponent<Button>();
    // 100 appears in no scene binding, so its place in the list shows when the run-time listener
    // ran.
    play.onClick.AddListener([] { UiClickTarget::calls.push_back(100); });

    LogCapture log;
    Pointer(0, PointerPhase::Down, 640, 360);
    Pointer(0, PointerPhase::Up, 640, 360);
    // Scene-bound in order (a failing one and a wrong argument are logged, the rest still run), then
    // the run-time listener.
    EXPECT_EQ(UiClickTarget::calls, (std::vector<int>{12, 7, 100}));
    EXPECT_TRUE(log.Contains("Exception in UiClickTarget.Fail: no coins"));
    // Three bindings call Record, but only the one with "twelve" fails, since that is no int; 12
    // and 7 go through.
    EXPECT_EQ(log.Count("Exception in UiClickTarget.Record"), 1u);
    // The SetActive binding is the last of the five, so this also shows that the earlier failures
    // did not cut the list short.
    EXPECT_FALSE(Obj("Canvas").FindChild("Popup")->activeSelf());

    play.onClick.RemoveAllListeners();
    EXPECT_EQ(play.onClick.listenerCount(), 0u);
    EXPECT_EQ(play.onClick.persistentCalls.size(), 5u);
    UiClickTarget::calls.clear();
    // Click() runs the handlers without any pointer routing; the missing 100 shows that the
    // listener is gone.
    play.Click();
    EXPECT_EQ(UiClickTarget::calls, (std::vector<int>{12, 7}));

    // Not interactable: the press is taken (nothing behind it fires) and nothing runs.
    UiClickTarget::calls.clear();
    play.interactable = false;
    Pointer(0, PointerPhase::Down, 640, 360);
    Pointer(0, PointerPhase::Up, 640, 360);
    EXPECT_TRUE(UiClickTarget::calls.empty());
}

TEST_F(UiTest, ButtonBindingsToAMissingTargetLogAndACopyCallsItsOwnChild) {
    UiClickTarget::calls.clear();
    Load("Buttons", testing_ui::CanvasScene(R"(
        {"name": "Row", "transform": {"type": "RectTransform"},
         "components": [{"type": "Image"}, {"type": "Button", "onClick": [
            {"target": {"ref": 8}, "method": "UiClickTarget.Record", "arg": 1},
            {"target": {"ref": 8}, "method": "NoSuchClass.Go"}]}],
         "children": [{"id": 8, "name": "Cell", "components": [{"type": "UiClickTarget"}]}]})"));
    GameObject& row = Obj("Canvas/Row");
    Ref<GameObject> copy = eng::Instantiate(row, &Obj("Canvas"));
    ASSERT_TRUE(copy);
    // The copy's binding points at the copy's own child (references inside a copied tree follow it).
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.persistentCalls[0].target.get(), copy->FindChild("Cell"));

    LogCapture log;
    row.GetComponent<Button>()->Click();
    EXPECT_TRUE(log.Contains("Exception in NoSuchClass.Go: no class 'NoSuchClass'"));
    // The frame run after Destroy lets the removal take effect, so the second click meets a dead
    // reference.
    eng::Destroy(row.FindChild("Cell"));
    Frames(1);
    row.GetComponent<Button>()->Click();
    EXPECT_TRUE(log.Contains("Exception in UiClickTarget.Record: missing reference"));
    // The single 1 comes from the first click; the second one adds nothing.
    EXPECT_EQ(UiClickTarget::calls, (std::vector<int>{1}));
}

TEST_F(UiTest, BadButtonEntriesAreRefusedWithTheFieldNamed) {
    try {
        // The key is "argument" where a binding takes "arg"; the error must give the full path to
        // it, index included.
        Load("Bad", testing_ui::CanvasScene(R"({"name": "B", "components": [{"type": "Button", "onClick": [
            {"target": null, "method": "X.Y", "argument": 3}]}]})"));
        FAIL() << "loaded";
    } catch (const SceneDataError& e) {
        EXPECT_NE(std::string(e.what()).find("field 'onClick[0].argument': unknown field"), std::string::npos)
            << e.what();
    }
}
