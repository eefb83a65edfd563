#include "platform/ui/Gui.h"

#include <algorithm>
#include <map>

#include "platform/core/Guard.h"
#include "platform/ui/Font.h"

namespace eng {

Gui::Style Gui::style;

namespace {
std::vector<Gui::Entry>& Labels() {
    static std::vector<Gui::Entry> v;
    return v;
}
std::map<int, std::function<void()>>& Hooks() {
    static std::map<int, std::function<void()>> m;
    return m;
}
int s_nextHook = 1;
} // namespace

void Gui::Label(const Rect& rect, const std::string& text) {
    Labels().push_back({rect, text, style});
}

int Gui::AddOnGui(std::function<void()> fn) {
    Hooks()[s_nextHook] = std::move(fn);
    return s_nextHook++;
}

void Gui::RemoveOnGui(int id) {
    Hooks().erase(id);
}

const std::vector<Gui::Entry>& Gui::labels() {
    return Labels();
}

void Gui::BeginFrame() {
    Labels().clear();
}

void Gui::RunHooks() {
    const auto hooks = Hooks();
    for (auto& [id, fn] : hooks)
        Guarded("Gui", "OnGUI", [&] { fn(); });
}

void Gui::Reset() {
    Labels().clear();
    Hooks().clear();
    style = Style{};
}

void Gui::Build(DrawList2D& out) {
    auto font = Font::Default();
    if (!font) return;
    for (const Entry& e : Labels()) {
        const int px = std::clamp(e.style.fontSize, 1, Font::kMaxPixelSize);
        const Font::Atlas* atlas = font->AtlasFor(px);
        if (!atlas) continue;
        const float size = static_cast<float>(px);
        TextLayout l = Text::Layout(*font, e.text, size, e.rect.width, true);
        const int a = static_cast<int>(e.style.alignment);
        const int col = a % 3, row = a / 3;
        const float blockH = l.height();
        // y down: the block's top in list coordinates.
        const float top = row == 0   ? e.rect.y
                          : row == 1 ? e.rect.y + (e.rect.height - blockH) * 0.5f
                                     : e.rect.yMax() - blockH;
        const float ascent = font->Ascent(size), descent = font->Descent(size);
        out.SetTexture(atlas->texture);
        for (int pass = e.style.shadow ? 0 : 1; pass < 2; ++pass) {
            const float off = pass == 0 ? 1.0f : 0.0f;
            const Color c = pass == 0 ? Color{0, 0, 0, e.style.color.a * 0.8f} : e.style.color;
            for (size_t i = 0; i < l.lines.size(); ++i) {
                const auto& line = l.lines[i];
                float x = col == 0   ? e.rect.x
                          : col == 1 ? e.rect.center().x - line.width * 0.5f
                                     : e.rect.xMax() - line.width;
                x = std::round(x) + off;
                const float baseline = std::round(top + (l.lineHeight - (ascent + descent)) * 0.5f + ascent +
                                                  l.lineHeight * static_cast<float>(i)) +
                                       off;
                for (char32_t cp : line.chars) {
                    if (const Font::Glyph* g = atlas->Find(cp); g && g->x1 > g->x0)
                        out.AddRect(x + g->x0, baseline + g->y0, x + g->x1, baseline + g->y1, g->u0, g->v0,
                                    g->u1, g->v1, c);
                    x += font->Advance(cp, size);
                }
            }
        }
    }
}

} // namespace eng
