#include "platform/render/DrawList2D.h"

#include <algorithm>

namespace eng {

namespace {
struct SourceEntry {
    int id;
    int order;
    Draw2DSource fn;
};
std::vector<SourceEntry>& Sources() {
    static std::vector<SourceEntry> s;
    return s;
}
int g_nextSourceId = 1;
} // namespace

int AddDraw2DSource(int order, Draw2DSource source) {
    auto& s = Sources();
    int id = g_nextSourceId++;
    auto at =
        std::upper_bound(s.begin(), s.end(), order, [](int o, const SourceEntry& e) { return o < e.order; });
    s.insert(at, SourceEntry{id, order, std::move(source)});
    return id;
}

void RemoveDraw2DSource(int id) {
    std::erase_if(Sources(), [id](const SourceEntry& e) { return e.id == id; });
}

void BuildDraw2D(DrawList2D& out) {
    out.Clear();
    // Index loop: a source may add or remove sources while it runs.
    auto& s = Sources();
    for (size_t i = 0; i < s.size(); ++i) {
        auto fn = s[i].fn;
        if (fn) fn(out);
    }
}

} // namespace eng
