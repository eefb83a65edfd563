// Which screen points hit a rect: degenerate rects (zero size, zero scale up the hierarchy) never do,
// rotated and scaled ones follow their quad on screen.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::Box;
using testing_ui::UiTest;

namespace {

/// A full-screen button behind a 400 × 400 "Holder" (scale, rotation as given) with a raycast
/// target "Panel" of `panelSize` inside it.
std::string HolderScene(const std::string& scale, const std::string& rotation, const std::string& panelSize) {
    return testing_ui::CanvasScene(
        Box("Back", "[0, 0]", "[1280, 720]", R"({"type": "Image"}, {"type": "Button"})") + "," +
        R"({"name": "Holder", "transform": {"type": "RectTransform", "sizeDelta": [400, 400], "scale": )" +
        scale + R"(, "rotation": )" + rotation + R"(}, "children": [)" +
        Box("Panel", "[0, 0]", panelSize, R"({"type": "Image"})") + "]}");
}

} // namespace

TEST_F(UiTest, DegenerateRectsAreNeverHit) {
    struct Case {
        const char* what;
        const char* scale;
        const char* panelSize;
    };
    const Case cases[] = {{"zero scale", "[0, 0, 1]", "[200, 200]"},
                          {"zero height scale", "[1, 0, 1]", "[200, 200]"},
                          {"zero width scale", "[0, 1, 1]", "[200, 200]"},
                          {"zero size", "[1, 1, 1]", "[0, 0]"},
                          {"zero width", "[1, 1, 1]", "[0, 200]"}};
    for (const Case& c : cases) {
        Load("Hits", HolderScene(c.scale, "[0, 0, 0]", c.panelSize));
        RectTransform& panel = Rt("Canvas/Holder/Panel");
        for (Vector2 p :
             {Vector2{640, 360}, Vector2{600, 380}, Vector2{0, 0}, Vector2{1280, 720}, Vector2{5, 700}})
            EXPECT_FALSE(panel.ContainsScreenPoint(p)) << c.what << " at " << p.x << ", " << p.y;
        // The pointer reaches the button behind.
        ASSERT_TRUE(EventSystem::RaycastTop({640, 360})) << c.what;
        EXPECT_EQ(&EventSystem::RaycastTop({640, 360})->gameObject(), &Obj("Canvas/Back")) << c.what;
    }
}

TEST_F(UiTest, RotatedAndScaledRectsAreHitOnTheirQuad) {
    // Turned 45°: the 200 × 200 panel is a diamond reaching 141 px from the centre along the axes.
    Load("Hits", HolderScene("[1, 1, 1]", "[0, 0, 45]", "[200, 200]"));
    RectTransform& turned = Rt("Canvas/Holder/Panel");
    EXPECT_TRUE(turned.ContainsScreenPoint({640, 360}));
    EXPECT_TRUE(turned.ContainsScreenPoint({640 + 135, 360}));
    EXPECT_FALSE(turned.ContainsScreenPoint({640 + 95, 360 + 95})); // the unturned square's corner
    // Scaled by 2 × 0.5: 400 × 100 on screen.
    Load("Hits", HolderScene("[2, 0.5, 1]", "[0, 0, 0]", "[200, 200]"));
    RectTransform& scaled = Rt("Canvas/Holder/Panel");
    EXPECT_TRUE(scaled.ContainsScreenPoint({640 + 195, 360 + 45}));
    EXPECT_TRUE(scaled.ContainsScreenPoint({640 + 200, 360 + 50})); // the edge counts
    EXPECT_FALSE(scaled.ContainsScreenPoint({640 + 205, 360}));
    EXPECT_FALSE(scaled.ContainsScreenPoint({640, 360 + 55}));
    EXPECT_EQ(&EventSystem::RaycastTop({640, 360})->gameObject(), &Obj("Canvas/Holder/Panel"));
}
