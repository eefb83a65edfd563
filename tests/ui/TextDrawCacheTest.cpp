// A text keeps what it laid out between frames: every change to what the layout depends on must show
// in the next frame exactly as a text drawn for the first time with the same settings.
#include <functional>
#include <string>

#include "platform/core/SceneManager.h"
#include "platform/render/DrawList2D.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::Box;
using testing_ui::UiTest;

namespace {
// Builds the canvases into a new list without running a frame, so a changed setting must be
// noticed by the drawing itself.
std::vector<Vertex2D> Drawn() {
    DrawList2D list;
    UiSystem::BuildCanvases(list);
    return list.vertices;
}
// Compares exactly, with no tolerance: a kept layout must give the same numbers as a new one. Both
// arrays must hold at least n vertices, so callers check the sizes first.
bool Same(const Vertex2D* a, const Vertex2D* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].u != b[i].u || a[i].v != b[i].v ||
            a[i].r != b[i].r || a[i].a != b[i].a)
            return false;
    return true;
}
} // namespace

TEST_F(UiTest, TextDrawnFromItsKeptLayoutMatchesAFreshOneAfterEveryChange) {
    Load("TextCache", testing_ui::CanvasScene(Box("Label", "[0, 0]", "[300, 80]",
                                                  R"({"type": "Text", "text": "one two three four five",
                                                     "fontSize": 24})")));
    Text& t = *Obj("Canvas/Label").GetComponent<Text>();
    RectTransform& rt = Rt("Canvas/Label");
    const std::vector<Vertex2D> first = Drawn();
    ASSERT_FALSE(first.empty());
    {
        // Nothing changed between the two draws, so the kept layout must repeat the first one.
        const std::vector<Vertex2D> again = Drawn();
        ASSERT_EQ(again.size(), first.size());
        EXPECT_TRUE(Same(again.data(), first.data(), first.size()));
    }
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The changes add up: each case works on the label as the earlier ones left it, so moving a
    // case changes what later ones test. The empty text comes last because it leaves nothing to
    // draw.
    const Case cases[] = {
        {"text", [&] { t.text = "a much longer line that wraps in three lines or more at this size"; }},
        {"font size", [&] { t.fontSize = 31; }},
        {"no truncation", [&] { t.verticalOverflow = VerticalWrapMode::Overflow; }},
        {"alignment", [&] { t.alignment = TextAnchor::LowerRight; }},
        {"wrap off", [&] { t.horizontalOverflow = HorizontalWrapMode::Overflow; }},
        {"line spacing", [&] { t.lineSpacing = 1.5f; }},
        {"width",
         [&] {
             // Wrapping is off by now, but the text is aligned right, and the rect's right edge
             // moves from 150 to 70 units off its centre.
             rt.sizeDelta = {140, 80};
         }},
        {"position",
         [&] {
             rt.SetAnchoredPosition({-200, 50});
         }},
        {"colour",
         [&] {
             t.color = Color{1, 0, 0, 1};
         }},
        {"screen size", [&] { Screen::SetHeadless(1920, 1080); }},
        {"scale",
         [&] {
             rt.SetLocalScale({0.5f, 0.5f, 1});
         }},
        {"empty", [&] { t.text = ""; }},
    };
    std::vector<Vertex2D> before = first;
    for (const Case& c : cases) {
        c.change();
        // Taken before the copy exists, so it holds the label's vertices alone.
        const std::vector<Vertex2D> kept = Drawn();
        // A copy has never drawn: it lays out from scratch. Both draw the same quads in the same place.
        Ref<GameObject> copy = Instantiate(Obj("Canvas/Label"), &Obj("Canvas"));
        const std::vector<Vertex2D> both = Drawn();
        // The label's vertices come first and the copy's second. This has to stop the test on a
        // mismatch, as the comparisons below read both halves through bare pointers.
        ASSERT_EQ(both.size(), 2 * kept.size()) << c.what;
        EXPECT_TRUE(Same(both.data(), kept.data(), kept.size())) << c.what;
        EXPECT_TRUE(Same(both.data() + kept.size(), kept.data(), kept.size())) << c.what;
        if (c.what != std::string("empty")) {
            // Label and copy would also agree if a change had no effect at all, so the picture
            // must differ from the previous case in vertex count or in some vertex.
            EXPECT_FALSE(kept.size() == before.size() && Same(kept.data(), before.data(), kept.size()))
                << c.what << " changed nothing on screen";
        }
        Destroy(copy.get());
        // The copy has to be gone before the next case, or its vertices would be counted in that
        // case's draw.
        Frames(1);
        before = kept;
    }
}
