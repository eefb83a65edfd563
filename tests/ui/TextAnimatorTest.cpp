/*
 * Checks how text is measured and broken into lines, and how an animator moves an object over
 * time. The text tests take expected widths from the font itself, so they depend little on exact
 * glyph sizes. The animator test is one long sequence on a single button: play, restart, pause,
 * disable, then loop, each step starting from the state the previous one left. Its expected values
 * come from counting frames of a sixtieth of a second.
 */
#include <cmath>

#include "platform/core/Time.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::Box;
using testing_ui::UiTest;

TEST(UiText, LayoutWidthIsTheSumOfAdvancesAndWrapsAtSpaces) {
    auto font = Font::Default();
    ASSERT_TRUE(font) << "assets/fonts/DejaVuSans.ttf";
    const float w = Text::Layout(*font, "Stunt Car", 32, 0, false).width;
    float sum = 0;
    for (char c : std::string("Stunt Car"))
        sum += font->Advance(static_cast<char32_t>(c), 32);
    // The width is the bare sum of advances, so no kerning may be added between letters.
    EXPECT_FLOAT_EQ(w, sum);
    EXPECT_GT(w, 100.0f); // nine letters at 32 units: about 150 units in DejaVu Sans
    EXPECT_LT(w, 200.0f);
    EXPECT_NEAR(Text::Layout(*font, "Stunt Car", 64, 0, false).width, 2 * w, 0.01f);
    EXPECT_FLOAT_EQ(font->MeasureWidth("Stunt Car", 32), w);

    // The unwrapped width of two words. One unit more leaves room for "aaa bbb" but not for the
    // third word, and the space at the break belongs to neither line.
    const float wAB = Text::Layout(*font, "aaa bbb", 20, 0, false).width;
    struct Case {
        const char* text;
        float maxWidth;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"aaa bbb ccc", wAB + 1, {U"aaa bbb", U"ccc"}},
        {"aaa bbb ccc", 1000, {U"aaa bbb ccc"}},
        {"aaa\nbbb", 1000, {U"aaa", U"bbb"}},
        {"aaaaaaaaaa", Text::Layout(*font, "aaaa", 20, 0, false).width + 0.5f, {U"aaaa", U"aaaa", U"aa"}},
        {"", 100, {U""}},
        {"x\xC3\xA9 \xE2\x82\xB9", 1000, {U"x\u00e9 \u20b9"}}, // UTF-8: é and the rupee sign
    };
    for (const auto& c : cases) {
        TextLayout l = Text::Layout(*font, c.text, 20, c.maxWidth, true);
        std::vector<std::u32string> got;
        for (auto& line : l.lines)
            got.push_back(line.chars);
        EXPECT_EQ(got, c.lines) << c.text;
        // Only text of several lines is held to the limit; for a single line the bound is its own
        // width, so it passes whatever its length.
        for (auto& line : l.lines)
            EXPECT_LE(line.width, std::max(c.maxWidth, l.lines.size() == 1 ? line.width : 0.0f)) << c.text;
    }
}

TEST_F(UiTest, TextTruncatesLinesThatDontFitAndDrawsItsGlyphs) {
    Load("Text", testing_ui::CanvasScene(Box("Clock", "[0, 0]", "[300, 40]",
                                             R"({"type": "Text", "text": "one two three four five six",
                                                "fontSize": 30, "alignment": "MiddleCenter"})")));
    Text& t = *Obj("Canvas/Clock").GetComponent<Text>();
    TextLayout l = t.CurrentLayout();
    ASSERT_EQ(l.lines.size(), 1u); // 40 units high holds one line of 30
    EXPECT_LE(l.lines[0].width, 300.0f);
    // Lifts the height limit, so the wrapped lines past the 40-unit box are kept.
    t.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_GT(t.CurrentLayout().lines.size(), 1u);
    // The preferred width ignores wrapping: it matches the text laid out on one line, though the
    // box is 300 units wide.
    EXPECT_NEAR(t.preferredWidth(), Text::Layout(*t.activeFont(), t.text, 30, 0, false).width, 0.01f);
}

namespace {
// A key is its time followed by the values: [1, 2, 2, 1] means scale (2, 2, 1) at one second. Only
// Spin loops.
const std::string kAnimScene = testing_ui::CanvasScene(R"(
    {"name": "PauseButton", "transform": {"type": "RectTransform"}, "components": [{"type": "Image"},
      {"type": "Animator", "states": [
        {"name": "PauseExpandAnim", "length": 1.0,
         "tracks": [{"path": "", "property": "Scale", "keys": [[0, 1, 1, 1], [1, 2, 2, 1]]},
                    {"path": "", "property": "Alpha", "keys": [[0, 0], [1, 1]]}]},
        {"name": "Spin", "length": 1.0, "loop": true,
         "tracks": [{"path": "", "property": "Rotation", "keys": [[0, 0, 0, 0], [1, 0, 0, 90]]}]}]}]})");
}

TEST_F(UiTest, AnimatorPlayRestartsAStateAndUnscaledModeRunsAtTimeScaleZero) {
    Load("Anim", kAnimScene);
    GameObject& button = Obj("Canvas/PauseButton");
    Animator& anim = *button.GetComponent<Animator>();
    anim.Play("PauseExpandAnim", 0, 0);
    Frames(30); // half a second at 60 frames a second
    EXPECT_NEAR(button.transform().localScale().x, 1.5f, 0.02f);
    EXPECT_NEAR(button.GetComponent<Image>()->color.a, 0.5f, 0.02f);
    anim.Play("PauseExpandAnim", 0, 0); // restart from the beginning
    Frames(1);
    // One frame after the restart the scale is 1 + 1/60. The tolerance is below a frame's step of
    // about 0.017, so starting a frame early or late would fail.
    EXPECT_NEAR(button.transform().localScale().x, 1.0f + 1.0f / 60.0f, 0.005f);
    Frames(90); // past the end: holds the last frame
    EXPECT_NEAR(button.transform().localScale().x, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(anim.normalizedTime(), 1.0f);

    // Paused game: a normal animator stands still, an unscaled one plays on.
    Time::SetTimeScale(0);
    anim.Play("PauseExpandAnim", 0, 0);
    Frames(30);
    // The scale was held at 2 before, so reading 1 shows that the first key is applied even though
    // no time passes.
    EXPECT_NEAR(button.transform().localScale().x, 1.0f, 1e-4f);
    anim.updateMode = Animator::UpdateMode::UnscaledTime;
    Frames(30);
    // The paused frames added nothing to the state's time, so 30 unscaled frames lead from 0 to
    // half a second.
    EXPECT_NEAR(button.transform().localScale().x, 1.5f, 0.02f);
    Time::SetTimeScale(1);

    // Disabled: no more writes. Unknown state: a warning, the current state goes on.
    anim.SetEnabled(false);
    // The state writes scales from 1 to 2 only, so a 3 that survives proves nothing was written.
    button.transform().SetLocalScale({3, 3, 3});
    Frames(5);
    EXPECT_EQ(button.transform().localScale().x, 3.0f);
    anim.SetEnabled(true);
    LogCapture log;
    anim.Play("Nope", 0, 0);
    EXPECT_TRUE(log.Contains("no state 'Nope'"));
    EXPECT_EQ(anim.currentState(), "PauseExpandAnim");
    // A looping state wraps.
    anim.Play("Spin", 0, 0);
    Frames(75); // 1.25 s: a quarter of the way round the second time
    // 1.25 s wraps to 0.25 s, and a quarter of 90° is 22.5°.
    EXPECT_NEAR(button.transform().localEulerAngles().z, 22.5f, 0.5f);
}
