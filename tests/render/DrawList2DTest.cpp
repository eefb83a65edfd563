// The screen-space list leaves out what cannot show: triangles outside the window or the scissor rect,
// and fully transparent ones; what is left batches by texture, plain colour joining any run.
#include <gtest/gtest.h>

#include <memory>

#include "platform/image/Texture2D.h"
#include "platform/render/DrawList2D.h"

using namespace eng;

namespace {

// The cull bounds given to the lists in the next three tests; the batching test sets none. Y grows
// downwards here: the cases call y 730 "below" and y -2000 "above" the window.
constexpr RectInt kWindow{0, 0, 1280, 720};

// Each case draws one rect into a fresh list, so the counts belong to that rect alone. A kept rect
// leaves 4 vertices, 6 indices and one command. A dropped one leaves nothing, not even an empty
// command, and adds 2 to culled(), which counts triangles rather than rects.
TEST(DrawList2DTest, RectsOutsideTheWindowOrScissorOrFullyTransparentAreLeftOut) {
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        float alpha;
        bool scissor; ///< clipped to {100, 100, 50, 50}
        bool kept;
    } cases[] = {
        {"inside", 10, 10, 50, 50, 1, false, true},
        {"across the left edge", -20, 10, 20, 50, 1, false, true},
        {"across the bottom edge", 10, 700, 50, 760, 1, false, true},
        {"larger than the window", -10, -10, 1300, 730, 1, false, true},
        {"left of the window", -100, 10, -1, 50, 1, false, false},
        {"touching the left edge from outside", -50, 0, 0, 50, 1, false, false},
        {"below the window", 10, 730, 50, 800, 1, false, false},
        {"right of the window", 1281, 10, 1400, 50, 1, false, false},
        {"a dialog parked above the window", 0, -2000, 1280, -1280, 1, false, false},
        {"corners given right to left", 50, 50, 10, 10, 1, false, true},
        {"fully transparent", 10, 10, 50, 50, 0, false, false},
        {"faint but not transparent", 10, 10, 50, 50, 0.003f, false, true},
        {"outside the scissor rect", 0, 0, 50, 50, 1, true, false},
        {"inside the scissor rect", 120, 120, 200, 200, 1, true, true},
    };
    for (const Case& c : cases) {
        DrawList2D list;
        list.SetCullBounds(kWindow);
        // Covers 100 to 150 on both axes. The "inside" case runs from 120 to 200, so a partial
        // overlap is enough to keep a rect.
        if (c.scissor) list.SetScissor({100, 100, 50, 50});
        // The faint case guards the rounding of alpha: 0.003 * 255 is 0.765, which cut down to a
        // byte would be 0 and look fully transparent.
        list.AddRect(c.x0, c.y0, c.x1, c.y1, 0, 0, 1, 1, Color(1, 1, 1, c.alpha));
        EXPECT_EQ(list.vertices.size(), c.kept ? 4u : 0u) << c.what;
        EXPECT_EQ(list.indices.size(), c.kept ? 6u : 0u) << c.what;
        EXPECT_EQ(list.commands.size(), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(list.culled(), c.kept ? 0u : 2u) << c.what;
    }
}

// Covers the two calls that take corners directly, and then how the bounds behave when unset and
// after Clear.
TEST(DrawList2DTest, QuadsAndTrianglesCountAnyCornerThatShows) {
    DrawList2D list;
    list.SetCullBounds(kWindow);
    auto v = [](float x, float y, uint8_t a) {
        Vertex2D p;
        p.x = x;
        p.y = y;
        p.a = a;
        return p;
    };
    // A rotated quad with one corner just inside, and one wholly above the window.
    list.AddQuad(v(-40, 5, 255), v(5, -40, 255), v(50, -85, 255), v(-85, -40, 255));
    // The same quad moved up by 55. The first one's corners span x -85 to 50 and y -85 to 5, a box
    // that overlaps the window at its top left corner; this one's box ends at y -50, wholly above
    // it.
    list.AddQuad(v(-40, -50, 255), v(5, -95, 255), v(50, -140, 255), v(-85, -95, 255));
    // A triangle fading out to one transparent corner, and one transparent at every corner.
    list.AddTriangle(v(10, 10, 0), v(60, 10, 0), v(10, 60, 1));
    // An alpha of 1 out of 255 at a single corner keeps the triangle before this one, as the fade
    // still shows near that corner. Only zero at all three corners drops it.
    list.AddTriangle(v(10, 10, 0), v(60, 10, 0), v(10, 60, 0));
    EXPECT_EQ(list.vertices.size(), 4u + 3u);
    // Two triangles from the second quad and one from the transparent triangle.
    EXPECT_EQ(list.culled(), 2u + 1u);

    // Without bounds (lists of benchmarks and tests) only transparency counts.
    DrawList2D open;
    open.AddRect(-500, -500, -400, -400, 0, 0, 1, 1, Color(1, 1, 1, 1));
    EXPECT_EQ(open.vertices.size(), 4u);
    // Clear resets the geometry and the culled count. The rect that the unbounded list kept is
    // dropped here, which shows that the bounds outlive it.
    list.Clear();
    EXPECT_EQ(list.culled(), 0u);
    list.AddRect(-500, -500, -400, -400, 0, 0, 1, 1, Color(1, 1, 1, 1));
    EXPECT_EQ(list.vertices.size(), 0u) << "Clear keeps the bounds";
}

TEST(DrawList2DTest, ALeftOutDrawDoesNotSplitTheBatchAroundIt) {
    auto atlas = std::make_shared<Texture2D>(4, 4);
    DrawList2D list;
    list.SetCullBounds(kWindow);
    list.SetTexture(atlas);
    list.AddRect(10, 10, 20, 20, 0, 0, 1, 1, Color(1, 1, 1, 1));
    list.SetTexture(nullptr);
    list.AddRect(10, -300, 400, -100, 0, 0, 1, 1, Color(0, 0, 0, 0.8f)); // a panel parked off screen
    list.SetTexture(atlas);
    list.AddRect(30, 10, 40, 20, 0, 0, 1, 1, Color(1, 1, 1, 1));
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, atlas);
    // Two quads of 6 indices. Plain colour can share a textured run, so a panel that was not
    // dropped would show up here as 18 rather than as a second command.
    EXPECT_EQ(list.commands[0].indexCount, 12u);
    // The kept quads own vertices 0-3 and 4-7. Vertices left behind by the dropped panel would
    // push this last index to 11.
    EXPECT_EQ(list.indices.back(), 7u) << "the second quad's indices follow the first's vertices";
}

TEST(DrawList2DTest, PlainColourJoinsTheOpenRunAndOnlyTwoTexturesInTurnSplit) {
    auto font = std::make_shared<Texture2D>(4, 4), icon = std::make_shared<Texture2D>(4, 4);
    DrawList2D list;
    auto rect = [&](const std::shared_ptr<Texture2D>& t) {
        list.SetTexture(t);
        list.AddRect(10, 10, 20, 20, 0, 0, 1, 1, Color(1, 1, 1, 1));
    };
    // panel, label, panel, icon, panel, label; then a clipped panel
    rect(nullptr);
    rect(font);
    rect(nullptr);
    rect(icon);
    rect(nullptr);
    rect(font);
    // Takes effect from the next rect on; the six already drawn keep their unclipped commands.
    list.SetScissor({0, 0, 100, 100});
    rect(nullptr);
    // The first panel opens a run without a texture, the label gives it the font and the second
    // panel joins: 3 quads. The icon needs another texture, so it starts a run that the next panel
    // joins: 2 quads. The last label cannot go back to the first font run without changing the
    // draw order, so it gets its own. The scissor change then splits off the final panel, whose
    // run has no texture.
    struct Run {
        std::shared_ptr<Texture2D> texture;
        uint32_t quads;
        bool scissor;
    } want[] = {{font, 3, false}, {icon, 2, false}, {font, 1, false}, {nullptr, 1, true}};
    ASSERT_EQ(list.commands.size(), std::size(want));
    // Runs lie end to end in the index buffer, so each starts where the one before ended: 0, 18,
    // 30, 36.
    uint32_t first = 0;
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(list.commands[i].texture, want[i].texture) << "run " << i;
        EXPECT_EQ(list.commands[i].firstIndex, first) << "run " << i;
        EXPECT_EQ(list.commands[i].indexCount, want[i].quads * 6) << "run " << i;
        EXPECT_EQ(list.commands[i].scissor, want[i].scissor) << "run " << i;
        first += want[i].quads * 6;
    }
    // Plain-colour vertices say so; textured ones sample.
    const int solid[] = {1, 0, 1, 0, 1, 0, 1};
    // The flag sits on the vertices, not on the command, which is what lets plain and textured
    // quads share one draw. The list follows the order of the rect calls, four vertices to each.
    for (size_t q = 0; q < std::size(solid); ++q)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(list.vertices[q * 4 + k].solid, solid[q]) << "quad " << q;
}

} // namespace
