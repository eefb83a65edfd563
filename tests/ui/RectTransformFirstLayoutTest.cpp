#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::Box;
using testing_ui::UiTest;

namespace {

/// Moves the controls at Start, before any layout, as the game's control layout does.
class ControlPlacer : public Behaviour {
    COMPONENT(ControlPlacer)
  public:
    void Start() override {
        Move("Canvas/Acc", {333, -158, 0});
        Move("Canvas/Centre", {0, 0, 0});
        Move("Canvas/Corner", {200, -100, 0});
        GameObject::Find("Canvas/Turned")->transform().SetLocalEulerAngles({0, 0, 90});
    }
    static void Move(const std::string& path, Vector3 p) {
        GameObject::Find(path)->transform().SetLocalPosition(p);
    }
};
REGISTER_COMPONENT(ControlPlacer)

} // namespace

TEST_F(UiTest, ALocalPositionSetInCodeBeforeTheFirstLayoutWinsOverTheDataAnchoredPosition) {
    Load(
        "Controls",
        testing_ui::CanvasScene(
            R"({"name": "Placer", "components": [{"type": "ControlPlacer"}]},)" +
            Box("Acc", "[100, 50]", "[100, 100]", "") + "," + Box("Centre", "[100, 50]", "[100, 100]", "") +
            "," + Box("Turned", "[100, 50]", "[100, 100]", "") + "," +
            Box("Untouched", "[100, 50]", "[100, 100]", "") + "," +
            R"({"name": "Corner", "transform": {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
                 "anchoredPosition": [-20, 20]}},
               {"name": "PositionOnly", "transform": {"type": "RectTransform", "position": [30, 40, 0]}})"));
    Frames(1);

    const struct {
        const char* path;
        Vector2 local, anchored; ///< UI units (the canvas is 1280x720 units at this screen)
    } cases[] = {
        {"Canvas/Acc", {333, -158}, {333, -158}},
        {"Canvas/Centre", {0, 0}, {0, 0}},       // set back to the authored (0, 0) still counts
        {"Canvas/Turned", {100, 50}, {100, 50}}, // turned, not moved: the data's anchored position stays
        {"Canvas/Untouched", {100, 50}, {100, 50}},
        {"Canvas/Corner", {200, -100}, {-440, 260}}, // anchored to the bottom-right corner (640, -360)
        {"Canvas/PositionOnly", {30, 40}, {30, 40}},
    };
    for (const auto& c : cases) {
        RectTransform& rt = Rt(c.path);
        EXPECT_EQ(rt.anchoredPosition(), c.anchored) << c.path; // lays it out (headless: nothing drew)
        EXPECT_EQ((Vector2{rt.localPosition().x, rt.localPosition().y}), c.local) << c.path;
    }
    // The code-set corner position became an anchored one: on a 4:3 window it keeps its corner.
    Screen::SetHeadless(960, 720);
    Frames(1);
    EXPECT_NEAR(Rt("Canvas/Corner").ScreenRect().center().x, 960 - 440, 0.01f);
    EXPECT_NEAR(Rt("Canvas/Acc").ScreenRect().center().x, 480 + 333, 0.01f);
}
