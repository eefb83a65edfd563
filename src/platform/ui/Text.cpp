/*
 * Breaks UTF-8 text into lines, places them in the object's rect and draws a textured quad for
 * each visible glyph. Layout is the shared core: the width and layout queries run it at the
 * authored font size, while Draw derives a pixel size from the on-screen scale and BuildQuads lays
 * out at the size really rasterised. The quads stay in m_drawCache until one of their inputs
 * changes. Draw reads the rect of the last layout, so layout must have run before it.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/TypeRegistry.h"

namespace eng {

REGISTER_COMPONENT(Text)

Text::Text() {
    color = {0.196f, 0.196f, 0.196f, 1.0f};
}

void Text::Fields(FieldVisitor& v) {
    v(FIELD(text));
    v(FIELD(font));
    v(FIELD(fontSize));
    v(FIELD(lineSpacing));
    v(FIELD(alignment));
    v(FIELD(horizontalOverflow));
    v(FIELD(verticalOverflow));
    Graphic::Fields(v);
}

TextLayout Text::Layout(const Font& font, std::string_view s, float size, float maxWidth, bool wrap,
                        float lineSpacing) {
    TextLayout out;
    out.lineHeight = font.LineHeight(size) * lineSpacing;
    auto widthOf = [&](const std::u32string& line) {
        // Trailing spaces don't count, so centred and right-aligned lines are placed by their
        // visible end. A line of only spaces gives npos and width 0.
        size_t end = line.find_last_not_of(U' ');
        float w = 0;
        for (size_t i = 0; end != std::u32string::npos && i <= end; ++i)
            w += font.Advance(line[i], size);
        return w;
    };
    auto push = [&](std::u32string line) {
        float w = widthOf(line);
        out.width = std::max(out.width, w);
        out.lines.push_back({std::move(line), w});
    };
    std::u32string cur;
    float curW = 0;
    bool softStart = false; // the line began at a wrap: its leading spaces are dropped
    for (size_t i = 0; i < s.size();) {
        char32_t cp = NextCodepoint(s, i);
        if (cp == '\r') continue;
        if (cp == '\n') {
            push(std::move(cur));
            cur.clear();
            curW = 0;
            softStart = false;
            continue;
        }
        if (cp == '\t') cp = ' ';
        const float a = font.Advance(cp, size);
        // A space never causes a wrap; it may hang past the edge. Since an empty line can't wrap,
        // each wrapped line holds at least one character even in a box narrower than a glyph.
        if (wrap && cp != ' ' && !cur.empty() && curW + a > maxWidth + 1e-3f) {
            size_t sp = cur.find_last_of(U' ');
            // Break at the last space only if something visible comes before it, else split the
            // word. With 1-unit advances and width 4, "ab cd" overflows at d: "ab" is pushed and
            // "c" is carried over to become "cd".
            if (sp != std::u32string::npos && cur.find_first_not_of(U' ') < sp) {
                std::u32string tail = cur.substr(sp + 1);
                cur.resize(sp);
                push(std::move(cur));
                cur = std::move(tail);
            } else {
                push(std::move(cur));
                cur.clear();
            }
            curW = 0;
            for (char32_t c : cur)
                curW += font.Advance(c, size);
            softStart = true;
        }
        if (softStart && cur.empty() && cp == ' ') continue;
        cur += cp;
        curW += a;
    }
    // Runs for empty text too, so there is at least one line, and a final newline adds an empty
    // one.
    push(std::move(cur));
    return out;
}

float Text::preferredWidth() const {
    auto f = activeFont();
    return f ? Layout(*f, text, static_cast<float>(fontSize), 0, false, lineSpacing).width : 0;
}

TextLayout Text::CurrentLayout() {
    auto f = activeFont();
    auto* rt = rectTransform();
    if (!f || !rt) return {};
    const Rect r = rt->rect();
    TextLayout l = Layout(*f, text, static_cast<float>(fontSize), r.width,
                          horizontalOverflow == HorizontalWrapMode::Wrap, lineSpacing);
    if (verticalOverflow == VerticalWrapMode::Truncate && l.lineHeight > 0) {
        // The slack lets a height of 59.99 hold three 20-unit lines; max keeps a negative height
        // out of the unsigned cast.
        const auto fit = static_cast<size_t>(std::max(0.0f, std::floor(r.height / l.lineHeight + 1e-3f)));
        if (l.lines.size() > fit) l.lines.resize(fit);
    }
    return l;
}

void Text::Draw(UiPainter& painter) {
    auto f = activeFont();
    auto* rt = rectTransform();
    const Color c = drawColor();
    if (!f || !rt || text.empty() || c.a <= 0 || fontSize <= 0) return;
    // Pixels per unit of this rect on screen (the canvas scale, times any scale in between).
    const float s = std::fabs(rt->lossyScale().y);
    // BuildQuads divides by s, so a collapsed scale must stop here.
    if (s <= 1e-6f) return;
    // Font size 15 at scale 1.5 is 22.5 pixels, rounded to 23, so BuildQuads lays out at about
    // 15.33 units.
    const int px =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(fontSize) * s)), 1, Font::kMaxPixelSize);
    const Font::Atlas* atlas = f->AtlasFor(px);
    if (!atlas) return;
    const Rect r = rt->layoutRect();
    DrawCache& k = m_drawCache;
    // Colour isn't compared because it is applied when the quads are painted, so a fade reuses
    // them. A new input to BuildQuads must be added both here and to the copies below, or stale
    // quads are drawn.
    if (!k.valid || k.text != text || k.font != f || k.atlas != atlas || k.atlasVersion != atlas->version() ||
        k.fontSize != fontSize || k.pixelSize != px || !(k.scale == s) || !(k.rect == r) ||
        !(k.lineSpacing == lineSpacing) || k.alignment != alignment ||
        k.horizontalOverflow != horizontalOverflow || k.verticalOverflow != verticalOverflow) {
        atlas->Prepare(text); // every glyph in place first: the layout below can't grow the atlas
        k.text = text;
        k.font = f;
        k.atlas = atlas;
        // Read after Prepare, which may add glyphs; an older value would mismatch and force
        // another rebuild at the next draw.
        k.atlasVersion = atlas->version();
        k.fontSize = fontSize;
        k.pixelSize = px;
        k.scale = s;
        k.rect = r;
        k.lineSpacing = lineSpacing;
        k.alignment = alignment;
        k.horizontalOverflow = horizontalOverflow;
        k.verticalOverflow = verticalOverflow;
        k.quads.clear();
        k.anyLine = BuildQuads(*f, *atlas, px, s, r, k.quads);
        k.valid = true;
    }
    if (!k.anyLine) return;
    painter.SetTexture(atlas->texture);
    for (const DrawCache::Quad& q : k.quads)
        painter.Quad(*rt, q.rect, q.uv, c);
}

bool Text::BuildQuads(const Font& font, const Font::Atlas& atlas, int px, float s, const Rect& r,
                      std::vector<DrawCache::Quad>& out) const {
    const Font* f = &font;
    // Lay out at the size actually rasterised, so the glyphs' advances match the layout.
    const float size = static_cast<float>(px) / s;
    TextLayout l =
        Layout(*f, text, size, r.width, horizontalOverflow == HorizontalWrapMode::Wrap, lineSpacing);
    if (verticalOverflow == VerticalWrapMode::Truncate && l.lineHeight > 0) {
        const auto fit = static_cast<size_t>(std::max(0.0f, std::floor(r.height / l.lineHeight + 1e-3f)));
        if (l.lines.size() > fit) l.lines.resize(fit);
    }
    if (l.lines.empty()) return false;
    const int a = static_cast<int>(alignment);
    // Value 5 gives column 2 and row 1: right-aligned, vertically centred.
    const int col = a % 3, row = a / 3;
    const float blockH = l.height();
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + blockH * 0.5f : r.yMin() + blockH;
    // Centre the glyphs of the first line in its line box: ascent + descent is the drawn part.
    const float ascent = f->Ascent(size), descent = f->Descent(size);
    const float firstBaseline = top - (l.lineHeight - (ascent + descent)) * 0.5f - ascent;
    for (size_t i = 0; i < l.lines.size(); ++i) {
        const auto& line = l.lines[i];
        float x = col == 0 ? r.xMin() : col == 1 ? r.center().x - line.width * 0.5f : r.xMax() - line.width;
        const float baseline = firstBaseline - l.lineHeight * static_cast<float>(i);
        for (char32_t cp : line.chars) {
            const Font::Glyph* g = atlas.Find(cp);
            if (!g) {
                x += f->Advance(cp, size);
                continue;
            }
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                // Glyph boxes are in pixels with y down from the baseline, the rect in units with
                // y up. For s = 2, y0 = -10 and y1 = 2, the quad starts 1 unit below the baseline
                // and is 6 high.
                const Rect q{x + g->x0 / s, baseline - g->y1 / s, (g->x1 - g->x0) / s, (g->y1 - g->y0) / s};
                out.push_back({q, {g->u0, g->v0, g->u1, g->v1}});
            }
            x += f->Advance(cp, size);
        }
    }
    return true;
}

} // namespace eng
