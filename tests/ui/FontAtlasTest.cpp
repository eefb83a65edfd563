// Font atlases: one byte a pixel, small at first, a glyph added the first time it is drawn, doubling
// when full with every glyph kept where its coordinates say, capped; a text laid out before the atlas
// grew is drawn with the moved coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/render/DrawList2D.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "ui/UiFixture.h"

using namespace eng;
using testing_ui::UiTest;

namespace {

/// A fresh font (its own atlases), from the shipped file.
std::unique_ptr<Font> LoadFont() {
    auto bytes = Assets::ReadBytes("fonts/DejaVuSans.ttf");
    auto font = std::make_unique<Font>();
    std::string error;
    if (!bytes || !font->LoadFromBytes(std::move(*bytes), error)) return nullptr;
    return font;
}

/// Sum of coverage inside a glyph's texture rectangle.
long Ink(const Texture2D& t, const Font::Glyph& g) {
    long sum = 0;
    const int x0 = static_cast<int>(g.u0 * t.width() + 0.5f), x1 = static_cast<int>(g.u1 * t.width() + 0.5f);
    const int y0 = static_cast<int>(g.v0 * t.height() + 0.5f),
              y1 = static_cast<int>(g.v1 * t.height() + 0.5f);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += t.pixels()[static_cast<size_t>(y) * t.width() + x];
    return sum;
}

/// Every character from U+0021 to U+017F that the font has, as UTF-8.
std::string ManyCharacters() {
    std::string s;
    for (char32_t cp = 0x21; cp < 0x180; ++cp) {
        if (cp >= 0x7F && cp < 0xA1) continue;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

} // namespace

TEST(FontAtlas, StartsSmallAndAddsAGlyphTheFirstTimeItIsAsked) {
    auto font = LoadFont();
    ASSERT_TRUE(font);
    const Font::Atlas* atlas = font->AtlasFor(30);
    ASSERT_TRUE(atlas);
    const Texture2D& t = *atlas->texture;
    EXPECT_EQ(t.channels(), 1);
    EXPECT_LE(t.width(), 256);
    EXPECT_EQ(t.pixels().size(), static_cast<size_t>(t.width()) * t.height());
    EXPECT_EQ(atlas->glyphCount(), 0u);

    const Font::Glyph* a = atlas->Find(U'A');
    ASSERT_TRUE(a);
    EXPECT_EQ(atlas->glyphCount(), 1u);
    EXPECT_EQ(atlas->Find(U'A'), a);
    EXPECT_GT(Ink(t, *a), 0);
    EXPECT_NEAR(a->advance, font->Advance(U'A', 30), 1e-3f);
    EXPECT_EQ(t.GetPixel(0, 0), Color(1, 1, 1, 0)) << "white, coverage in alpha";

    // A character the font lacks draws as '?'; a space takes no room.
    EXPECT_EQ(atlas->Find(U'\u4E2D'), atlas->Find(U'?'));
    const Font::Glyph* space = atlas->Find(U' ');
    ASSERT_TRUE(space);
    EXPECT_EQ(space->x1, space->x0);
    EXPECT_GT(space->advance, 0);
}

TEST(FontAtlas, GrowsKeepingEveryGlyphUnderItsCoordinatesAndStopsAtTheCap) {
    auto font = LoadFont();
    ASSERT_TRUE(font);
    const Font::Atlas* atlas = font->AtlasFor(60);
    const Font::Glyph* a = atlas->Find(U'A');
    const long inkA = Ink(*atlas->texture, *a);
    const int side = atlas->texture->width();
    atlas->Prepare(ManyCharacters());
    EXPECT_GT(atlas->version(), 0u);
    EXPECT_GT(atlas->texture->width(), side);
    EXPECT_EQ(atlas->texture->width(), atlas->texture->height());
    EXPECT_EQ(Ink(*atlas->texture, *a), inkA) << "'A' moved with its coordinates";
    EXPECT_NE(atlas->Find(U'\u017E'), atlas->Find(U'?')); // ž

    // The largest size cannot hold them all: it stops at the cap and the rest draw as '?'.
    LogCapture log;
    const Font::Atlas* big = font->AtlasFor(Font::kMaxPixelSize);
    big->Prepare("?");
    big->Prepare(ManyCharacters() + ManyCharacters());
    EXPECT_EQ(big->texture->width(), Font::kMaxAtlasSide);
    EXPECT_EQ(big->Find(U'\u017E'), big->Find(U'?'));
    EXPECT_EQ(log.Count("atlas is full"), 1) << "said once";
}

TEST_F(UiTest, TextLaidOutBeforeTheAtlasGrewIsDrawnWithTheMovedCoordinates) {
    Load("Grow", testing_ui::CanvasScene(testing_ui::Box(
                     "Label", "[0, 0]", "[600, 200]", R"({"type": "Text", "text": "Az", "fontSize": 90})")));
    auto draw = [] {
        DrawList2D list;
        UiSystem::BuildCanvases(list);
        return list;
    };
    DrawList2D before = draw();
    ASSERT_EQ(before.commands.size(), 1u);
    ASSERT_GE(before.vertices.size(), 8u);
    // The atlas this text uses: its size on screen in pixels.
    auto font = Obj("Canvas/Label").GetComponent<Text>()->activeFont();
    const int px = static_cast<int>(std::lround(90 * std::fabs(Rt("Canvas/Label").lossyScale().y)));
    const Font::Atlas* atlas = font->AtlasFor(px);
    ASSERT_EQ(atlas->texture, before.commands[0].texture);
    const uint64_t version = atlas->version();
    atlas->Prepare(ManyCharacters());
    ASSERT_GT(atlas->version(), version) << "the atlas must grow for this test";

    DrawList2D after = draw();
    ASSERT_EQ(after.vertices.size(), before.vertices.size());
    const Font::Glyph* g = atlas->Find(U'A');
    EXPECT_FLOAT_EQ(after.vertices[0].u, g->u0);
    EXPECT_FLOAT_EQ(after.vertices[0].v, g->v0);
    EXPECT_FLOAT_EQ(after.vertices[2].u, g->u1);
    EXPECT_FLOAT_EQ(after.vertices[2].v, g->v1);
}
