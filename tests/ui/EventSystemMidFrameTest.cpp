// Several pointer events in one frame: what a handler changes for one is seen by the next, though the
// canvases are laid out only once per frame unless something changed.
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/core/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::Box;
using testing_ui::UiTest;

namespace {
// "Other" (100 × 100 at the centre) lies under the full-screen "Back"; "Pad" sits at the left edge.
// A second canvas "Overlay" (sortingOrder -1, so under the first) has "Top" at the centre as well.
const std::string kScene = R"({"objects": [{"name": "Canvas", "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas"}], "children": [)" +
                           Box("Other", "[0, 0]", "[100, 100]", R"({"type": "Image"})") + "," +
                           Box("Back", "[0, 0]", "[1280, 720]", R"({"type": "Image"})") + "," +
                           Box("Pad", "[-560, 0]", "[100, 100]", R"({"type": "Image"})") + R"(]},
    {"name": "Overlay", "transform": {"type": "RectTransform"}, "components": [{"type": "Canvas",
      "sortingOrder": -1}], "children": [)" +
                           Box("Top", "[0, 0]", "[100, 100]", R"({"type": "Image"})") + "]}]}";
GameObject& Named(const char* path) {
    Ref<GameObject> o = GameObject::Find(path);
    if (!o) throw std::runtime_error(std::string("no ") + path);
    return *o;
}
Ref<GameObject> g_other; // found before a case deactivates it (Find sees active objects only)
GameObject& Other() {
    return *g_other;
}
RectTransform& OtherRect() {
    return dynamic_cast<RectTransform&>(Other().transform());
}
} // namespace

TEST_F(UiTest, APointerInTheSameFrameSeesWhatAnEarlierHandlerChanged) {
    struct Case {
        const char* what;
        std::function<void()> setUp;  // before the frame
        std::function<void()> change; // in the first pointer's handler
        const char* expect;           // what the second pointer presses
    };
    auto none = [] {};
    auto front = [] { Other().SetSiblingIndex(2); };
    const Case cases[] = {
        {"activated", [&] { front(), Other().SetActive(false); }, [] { Other().SetActive(true); }, "Other"},
        {"enabled", [&] { front(), Other().GetComponent<Image>()->SetEnabled(false); },
         [] { Other().GetComponent<Image>()->SetEnabled(true); }, "Other"},
        {"moved in",
         [&] {
             front(), OtherRect().SetAnchoredPosition({400, 0});
         },
         [] {
             OtherRect().SetAnchoredPosition({0, 0});
         },
         "Other"},
        {"brought to the front", none, front, "Other"},
        {"reparented", none, [] { Other().SetParent(&Named("Canvas/Back")); }, "Other"},
        {"destroyed", front, [] { Destroy(&Other()); }, "Back"},
        {"canvas raised", none, [] { Named("Overlay").GetComponent<Canvas>()->sortingOrder = 1; }, "Top"},
    };
    for (const Case& c : cases) {
        Load("MidFrame", kScene);
        g_other = Ref<GameObject>(&Obj("Canvas/Other"));
        std::string pressed;
        for (const char* path : {"Canvas/Other", "Canvas/Back", "Overlay/Top"}) {
            auto& trigger = Obj(path).AddComponent<EventTrigger>();
            const std::string name = Obj(path).name();
            trigger.AddEntry(EventTriggerType::PointerDown,
                             [&pressed, name](PointerEventData&) { pressed = name; });
        }
        Obj("Canvas/Pad")
            .AddComponent<EventTrigger>()
            .AddEntry(EventTriggerType::PointerDown, [&](PointerEventData&) { c.change(); });
        c.setUp();
        Frames(1);
        // Both presses in one frame: the first one's handler runs before the second is routed.
        EventSystem::InjectPointer(0, PointerPhase::Down, 80, 360);
        EventSystem::InjectPointer(1, PointerPhase::Down, 640, 360);
        Frames(1);
        EXPECT_EQ(pressed, c.expect) << c.what;
        EventSystem::InjectPointer(0, PointerPhase::Up, 80, 360);
        EventSystem::InjectPointer(1, PointerPhase::Up, 640, 360);
        Frames(1);
    }
}
