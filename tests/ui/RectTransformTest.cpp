/*
 * Lays out rects on a headless canvas scene and compares the results with positions worked out by
 * hand. The tests write anchors, pivot, size or screen size and read corners, scale or draw list
 * straight afterwards, with no frame run in between, so the reads themselves must pick up the
 * change. Corners are checked from the bottom-left of the screen, while draw list vertices count y
 * down from the top. At the fixture's 1280x720 screen one UI unit is one pixel, which is why many
 * expected values carry no scale.
 */
#include <cmath>

#include "platform/render/DrawList2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::UiTest;

namespace {

// One layout input and the screen rectangle it must give. Anchors and pivot are fractions, of the
// canvas and of the rect itself; position and size are UI units, which the canvas scale turns into
// pixels.
struct LayoutCase {
    const char* what;
    int screenW, screenH;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vector2 bottomLeft, topRight; ///< expected screen pixels (bottom-left origin)
};

// Bottom-right corner, worked through: the anchor lies at (1280, 0), the offset puts the pivot at
// (1260, 20), and since the pivot is the rect's own lower-right corner, 100 x 50 reaches left to
// 1160 and up to 70. With stretched anchors sizeDelta is added to the anchored span: 1280 - 40 =
// 1240 wide. The top strip is 60 * 768 / 720 = 64 pixels high, so it starts at 704.
const LayoutCase kCases[] = {
    {"centred at reference size",
     1280,
     720,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {10, 20},
     {200, 100},
     {550, 330},
     {750, 430}},
    {"pivot at the lower-left corner",
     1280,
     720,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {0, 0},
     {200, 100},
     {640, 360},
     {840, 460}},
    {"bottom-right corner", 1280, 720, {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {100, 50}, {1160, 20}, {1260, 70}},
    {"bottom-right corner on a 4:3 window keeps its corner",
     960,
     720,
     {1, 0},
     {1, 0},
     {1, 0},
     {-20, 20},
     {100, 50},
     {840, 20},
     {940, 70}},
    {"stretched with a 20-unit inset",
     1280,
     720,
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-40, -40},
     {20, 20},
     {1260, 700}},
    {"1920x1080 scales by height (1.5)",
     1920,
     1080,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {100, 0},
     {200, 100},
     {960, 465},
     {1260, 615}},
    {"top strip on a 4:3 window of 1024x768",
     1024,
     768,
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, 0},
     {0, 60},
     {0, 704},
     {1024, 768}},
};

// Allows a hundredth of a pixel per axis. The checks don't stop the test, so one wrong corner
// still lets the others report.
void ExpectNear(Vector2 got, Vector2 want, const char* what, const char* which) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what << " " << which << ".x";
    EXPECT_NEAR(got.y, want.y, 0.01f) << what << " " << which << ".y";
}

} // namespace

TEST_F(UiTest, RectTransformLayoutAndWorldCornersFollowAnchorsPivotAndScreen) {
    Load("Layout", testing_ui::CanvasScene(testing_ui::Box("Box", "[0, 0]", "[100, 100]", "")));
    RectTransform& box = Rt("Canvas/Box");
    // The same box goes through all the cases, so each one must set every input again; a value
    // left from the case before would shift the expected corners.
    for (const auto& c : kCases) {
        Screen::SetHeadless(c.screenW, c.screenH);
        box.anchorMin = c.anchorMin;
        box.anchorMax = c.anchorMax;
        box.pivot = c.pivot;
        box.sizeDelta = c.sizeDelta;
        box.SetAnchoredPosition(c.anchoredPosition);
        auto corners = box.GetWorldCorners();
        ExpectNear(WorldToScreenPoint(corners[0]), c.bottomLeft, c.what, "bottom-left");
        ExpectNear(WorldToScreenPoint(corners[2]), c.topRight, c.what, "top-right");
        // Corner order: bottom-left, top-left, top-right, bottom-right.
        ExpectNear(WorldToScreenPoint(corners[1]), {c.bottomLeft.x, c.topRight.y}, c.what, "top-left");
        ExpectNear(WorldToScreenPoint(corners[3]), {c.topRight.x, c.bottomLeft.y}, c.what, "bottom-right");
    }
}

TEST_F(UiTest, SettingTheLocalPositionMovesTheRectAndBecomesItsAnchoredPosition) {
    // The game lays out its controls by local position (UI units from the parent's pivot).
    Load("Layout", testing_ui::CanvasScene(testing_ui::Box("Wheel", "[0, 0]", "[200, 200]", "")));
    RectTransform& wheel = Rt("Canvas/Wheel");
    wheel.SetLocalPosition({-278.5f, -121.5f, 0});
    auto c = wheel.GetWorldCorners();
    // Centre as the steering wheel computes it from the corners.
    const float w = c[2].x - c[0].x, h = c[2].y - c[0].y;
    // The canvas centre is (640, 360) and the pivot is centred, so the rect's centre must land at
    // (361.5, 238.5).
    EXPECT_NEAR(c[0].x + w / 2, 640 - 278.5f, 0.01f);
    EXPECT_NEAR(c[2].y - h / 2, 360 - 121.5f, 0.01f);
    EXPECT_NEAR(wheel.anchoredPosition().x, -278.5f, 0.01f);
    // Rotation turns the corners about the pivot: 90° about z puts bottom-left at bottom-right.
    wheel.SetLocalEulerAngles({0, 0, 90});
    auto r = wheel.GetWorldCorners();
    // Bottom-left starts at (-100, -100) from the pivot; a quarter turn takes (x, y) to (-y, x),
    // which gives (100, -100).
    EXPECT_NEAR(r[0].x, 640 - 278.5f + 100, 0.01f);
    EXPECT_NEAR(r[0].y, 360 - 121.5f - 100, 0.01f);
    EXPECT_TRUE(wheel.ContainsScreenPoint({640 - 278.5f + 90, 360 - 121.5f + 90}));
    // A square turned by 90° covers the same area, so a point 110 units to the side is still
    // outside the half width of 100.
    EXPECT_FALSE(wheel.ContainsScreenPoint({640 - 278.5f + 110, 360 - 121.5f}));
}

TEST_F(UiTest, CanvasDrawListStaysOnScreenAt16By9And4By3) {
    // A corner button, a centred dialog with a title: every vertex inside the window, at both shapes.
    Load("Draw", testing_ui::CanvasScene(
                     R"({"name": "Pause", "transform": {"type": "RectTransform", "anchorMin": [1, 1],
                         "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-10, -10],
                         "sizeDelta": [80, 80]}, "components": [{"type": "Image"}, {"type": "Button"}]},)" +
                     testing_ui::Box("Dialog", "[0, 0]", "[600, 400]", R"({"type": "Image"})",
                                     R"(, "children": [)" +
                                         testing_ui::Box("Title", "[0, 150]", "[560, 60]",
                                                         R"({"type": "Text", "text": "Level Complete",
                                                            "fontSize": 40, "alignment": "MiddleCenter"})") +
                                         "]")));
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{960, 720}, std::pair{1920, 1080}}) {
        Screen::SetHeadless(w, h);
        DrawList2D list;
        BuildDraw2D(list);
        // Four vertices a quad: 8 for the button and the dialog, then at least ten glyphs of the
        // title. Without this bound an empty or textless list would pass the loop below unchecked.
        ASSERT_GT(list.vertices.size(), 8u + 4u * 10u) << w << "x" << h; // two quads and the title's glyphs
        for (const auto& v : list.vertices) {
            EXPECT_GE(v.x, 0.0f);
            EXPECT_LE(v.x, static_cast<float>(w));
            EXPECT_GE(v.y, 0.0f);
            EXPECT_LE(v.y, static_cast<float>(h));
        }
        // The pause button's quad is the first: its right edge 10 units from the window's right.
        const float scale = static_cast<float>(h) / 720.0f;
        // Vertex 1 is the quad's top-right corner. The inset grows with the canvas scale: at
        // 1920x1080 that is 1.5, so the corner sits at x = 1905, y = 15.
        EXPECT_NEAR(list.vertices[1].x, static_cast<float>(w) - 10 * scale, 0.01f);
        EXPECT_NEAR(list.vertices[1].y, 10 * scale, 0.01f);
    }
}

// Adds up the area of the triangles drawn for each fill setting, so the check holds however the
// image splits its shape into triangles.
TEST_F(UiTest, FilledImagesCoverTheirShareOfTheRect) {
    Load("Fill", testing_ui::CanvasScene(testing_ui::Box("Gauge", "[0, 0]", "[100, 100]",
                                                         R"({"type": "Image", "imageType": "Filled"})")));
    Image& img = *Obj("Canvas/Gauge").GetComponent<Image>();
    struct Case {
        Image::FillMethod method;
        int origin;
        float fill;
    } cases[] = {
        // Radial fill goes by angle; on a square every eighth of a turn covers an eighth of the area.
        {Image::FillMethod::Radial360, 2, 0.25f},  {Image::FillMethod::Radial360, 2, 0.625f},
        {Image::FillMethod::Radial360, 0, 0.875f}, {Image::FillMethod::Radial360, 3, 0.125f},
        {Image::FillMethod::Radial360, 1, 1.0f},   {Image::FillMethod::Horizontal, 1, 0.3f},
        {Image::FillMethod::Vertical, 0, 0.0f}};
    for (const auto& c : cases) {
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillAmount = c.fill;
        DrawList2D list;
        BuildDraw2D(list);
        double area = 0;
        // Each three indices make one triangle. An empty list leaves the area at 0, which is what
        // a fill of 0 must give.
        for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
            const Vertex2D &a = list.vertices[list.indices[i]], &b = list.vertices[list.indices[i + 1]],
                           &d = list.vertices[list.indices[i + 2]];
            // Half the cross product of two edges is the triangle's area; the absolute value makes
            // the winding order irrelevant. Overlapping triangles would count twice and fail the
            // check.
            area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5;
        }
        // The gauge covers 100 x 100 pixels at scale 1, so a fill of 0.625 must cover 6250 square
        // pixels, give or take one.
        EXPECT_NEAR(area, 100.0 * 100.0 * c.fill, 1.0)
            << "method " << static_cast<int>(c.method) << " fill " << c.fill;
    }
}

TEST_F(UiTest, CanvasScaleFollowsEveryInputItIsWorkedOutFrom) {
    // Changed one at a time on the same canvas, each input must reach the scale at once.
    Load("Layout", testing_ui::CanvasScene(testing_ui::Box("Box", "[0, 0]", "[100, 100]", "")));
    Canvas& canvas = *Obj("Canvas").GetComponent<Canvas>();
    struct Step {
        const char* what;
        int w, h;
        Vector2 reference;
        float match;
        float scale;
    };
    // Each row changes one input of the row before, until the last sets them all back. Match 1
    // takes the height ratio and 0 the width ratio; in between they blend geometrically: 1280 /
    // 640 = 2 and 1080 / 360 = 3 give sqrt(6), about 2.449, not 2.5.
    const Step steps[] = {
        {"reference screen", 1280, 720, {1280, 720}, 1, 1.0f},
        {"taller screen", 1280, 1080, {1280, 720}, 1, 1.5f},
        {"matched by width", 1280, 1080, {1280, 720}, 0, 1.0f},
        {"smaller reference", 1280, 1080, {640, 360}, 0, 2.0f},
        {"half way", 1280, 1080, {640, 360}, 0.5f, std::sqrt(2.0f * 3.0f)},
        {"back to the start", 1280, 720, {1280, 720}, 1, 1.0f},
    };
    for (const Step& s : steps) {
        Screen::SetHeadless(s.w, s.h);
        canvas.referenceResolution = s.reference;
        canvas.matchWidthOrHeight = s.match;
        EXPECT_NEAR(canvas.scaleFactor(), s.scale, 1e-5f) << s.what;
        EXPECT_NEAR(Rt("Canvas/Box").rect().width, 100.0f, 1e-3f) << s.what; // lays the canvas out
        // Read after the box's rect, which brings the layout up to date. The box stays 100 units
        // wide while the canvas's own local scale carries the change.
        EXPECT_NEAR(Rt("Canvas").localScale().x, s.scale, 1e-5f) << s.what;
    }
    // The conversion hands back the same object, and null for null, so callers may pass a missing
    // transform.
    EXPECT_EQ(AsRectTransform(Obj("Canvas/Box").transform()), &Rt("Canvas/Box"));
    EXPECT_EQ(AsRectTransform(nullptr), nullptr);
}
