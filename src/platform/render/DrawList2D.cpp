#include "platform/render/DrawList2D.h"

#include <algorithm>
#include <cmath>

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

int PictureShrink(const DrawList2D& L, const DrawCommand2D& cmd, int width, int height) {
    float needW = 0, needH = 0; // screen pixels per whole texture width and height
    for (uint32_t i = cmd.firstIndex; i + 2 < cmd.firstIndex + cmd.indexCount; i += 3) {
        const Vertex2D &a = L.vertices[L.indices[i]], &b = L.vertices[L.indices[i + 1]],
                       &c = L.vertices[L.indices[i + 2]];
        // Screen position as a function of (u, v): its two columns are the pixels per texture width
        // and per texture height.
        const float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
        const float f1u = b.u - a.u, f1v = b.v - a.v, f2u = c.u - a.u, f2v = c.v - a.v;
        const float det = f1u * f2v - f2u * f1v;
        if (!(std::fabs(det) > 1e-12f)) continue;
        const float dxdu = (e1x * f2v - e2x * f1v) / det, dydu = (e1y * f2v - e2y * f1v) / det;
        const float dxdv = (e2x * f1u - e1x * f2u) / det, dydv = (e2y * f1u - e1y * f2u) / det;
        needW = std::max(needW, std::hypot(dxdu, dydu));
        needH = std::max(needH, std::hypot(dxdv, dydv));
    }
    if (!(needW > 0) || !(needH > 0) || !std::isfinite(needW) || !std::isfinite(needH)) return 1;
    int shrink = 1;
    while (shrink < 8 && width / (shrink * 2) >= needW && height / (shrink * 2) >= needH)
        shrink *= 2;
    return shrink;
}

} // namespace eng
