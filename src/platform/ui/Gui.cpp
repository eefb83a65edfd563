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
struct Hook {
    std::function<void()> fn;
    bool removed = false; ///< removed while hooks were running; erased when they end
};
std::map<int, Hook>& Hooks() {
    static std::map<int, Hook> m;
    return m;
}
int s_nextHook = 1;
int s_running = 0; ///< RunHooks passes under way (a hook may run a frame's hooks itself)

void EraseRemoved() {
    std::erase_if(Hooks(), [](const auto& h) { return h.second.removed; });
}
} // namespace

void Gui::Label(const Rect& rect, const std::string& text) {
    Labels().push_back({rect, text, style});
}

int Gui::AddOnGui(std::function<void()> fn) {
    Hooks()[s_nextHook] = Hook{std::move(fn)};
    return s_nextHook++;
}

void Gui::RemoveOnGui(int id) {
    auto it = Hooks().find(id);
    if (it == Hooks().end()) return;
    if (s_running)
        it->second.removed = true; // it may be the hook running now: keep it alive until the pass ends
    else
        Hooks().erase(it);
}

const std::vector<Gui::Entry>& Gui::labels() {
    return Labels();
}

void Gui::BeginFrame() {
    Labels().clear();
}

void Gui::RunHooks() {
    // Hooks added by a hook wait for the next frame; one removed by an earlier hook does not run. Nothing
    // is erased while the pass runs, so the map's iterators stay valid.
    const int end = s_nextHook;
    ++s_running;
    for (auto it = Hooks().begin(); it != Hooks().end() && it->first < end; ++it)
        if (!it->second.removed) Guarded("Gui", "OnGUI", [&] { it->second.fn(); });
    if (--s_running == 0) EraseRemoved();
}

void Gui::Reset() {
    Labels().clear();
    if (s_running)
        for (auto& [id, h] : Hooks())
            h.removed = true;
    else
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
        atlas->Prepare(e.text); // every glyph in place before any is used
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
