/*
 * Lays out screen-space UI trees and lists their graphics in draw order. Enabled canvases register
 * in one shared live list, from which RootCanvasesInOrder picks and sorts the roots. For each
 * root, LayoutTree first fits the canvas to the screen, then walks its children depth first,
 * handing each parent's finished rect down. Layout therefore has to run from the top, and the
 * order in which graphics are appended is the order in which they draw.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Screen.h"
#include "platform/ui/Graphic.h"

namespace eng {

REGISTER_COMPONENT(Canvas)

namespace {
std::vector<Canvas*>& LiveCanvases() {
    static std::vector<Canvas*> v;
    return v;
}

/// Appends the sibling indices from the scene root down to `o` (orders objects as the hierarchy
/// lists them).
void AppendHierarchyKey(const GameObject& o, std::vector<size_t>& keys) {
    // Keys of several objects share one vector, so only the part appended here is reversed. An
    // object at index 0 under a root at index 2 is pushed as 0, 2 and ends up as 2, 0.
    const size_t begin = keys.size();
    for (const GameObject* g = &o; g; g = g->parent())
        keys.push_back(g->GetSiblingIndex());
    std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(begin), keys.end());
}

// Pre-order walk: an object's graphics come before its children's, so children land on top. An
// inactive or dying object drops its whole subtree. An object without a RectTransform adds no rect
// of its own, and its children are laid out against the rect it was given.
void Walk(GameObject& o, const Rect& parentRect, std::vector<Graphic*>* out) {
    if (!o.activeSelf() || o.isBeingDestroyed()) return;
    Rect r = parentRect;
    if (auto* rt = AsRectTransform(o.transform())) {
        rt->LayoutFrom(parentRect);
        r = rt->layoutRect();
    }
    if (out)
        for (auto& c : o.components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out->push_back(g);
    for (size_t i = 0; i < o.childCount(); ++i)
        Walk(o.child(i), r, out);
}
} // namespace

void Canvas::Fields(FieldVisitor& v) {
    v(FIELD(referenceResolution));
    v(FIELD(matchWidthOrHeight));
    v(FIELD(sortingOrder));
}

float Canvas::ScaleFor(float w, float h) const {
    const float key[5] = {w, h, referenceResolution.x, referenceResolution.y, matchWidthOrHeight};
    // A zero m_scale means nothing has been worked out yet. The key holds all the inputs, so
    // changing a field or the screen size is enough to force a new result.
    if (m_scale > 0 && std::memcmp(key, m_scaleKey, sizeof key) == 0) return m_scale;
    // The floors of 1 keep a zero-sized screen or reference away from a division by zero and from
    // log2(0).
    const float rw = std::max(referenceResolution.x, 1.0f), rh = std::max(referenceResolution.y, 1.0f);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float lw = std::log2(std::max(w, 1.0f) / rw), lh = std::log2(std::max(h, 1.0f) / rh);
    // Blends in log space, so doubling one axis and halving the other cancel out at match 0.5. For
    // 2560×720 against 1280×720, lw is 1 and lh is 0; match 0.5 gives 2^0.5, about 1.41, where a
    // plain average would give 1.5.
    const float scale = std::exp2(lw + (lh - lw) * m);
    std::memcpy(m_scaleKey, key, sizeof key);
    m_scale = scale;
    return scale;
}

float Canvas::scaleFactor() const {
    return ScaleFor(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

bool Canvas::isRootCanvas() const {
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (o->GetComponent<Canvas>()) return false;
    return true;
}

RectTransform* Canvas::rectTransform() const {
    return AsRectTransform(gameObject().transform());
}

void Canvas::LayoutRoot() {
    auto* rt = rectTransform();
    if (!rt) {
        // Layout runs again and again, so the warning is logged once per canvas.
        if (!m_warned)
            Log::Warning("Canvas on '" + gameObject().path() + "' has no RectTransform; not laid out");
        m_warned = true;
        return;
    }
    rt->LayoutAsRoot({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
                     scaleFactor());
}

void Canvas::LayoutTree(std::vector<Graphic*>* graphicsOut) {
    LayoutRoot();
    auto* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->layoutRect();
    // LayoutRoot has already set this object's rect, so Walk starts at the children. The canvas's
    // own graphics go in first and draw beneath them.
    if (graphicsOut)
        for (auto& c : gameObject().components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled())
                graphicsOut->push_back(g);
    for (size_t i = 0; i < gameObject().childCount(); ++i)
        Walk(gameObject().child(i), r, graphicsOut);
}

void Canvas::OnEnable() {
    LiveCanvases().push_back(this);
}

void Canvas::OnDisable() {
    auto& v = LiveCanvases();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<Canvas*> Canvas::RootCanvasesInOrder() {
    std::vector<Canvas*> out;
    RootCanvasesInOrder(out);
    return out;
}

void Canvas::RootCanvasesInOrder(std::vector<Canvas*>& out) {
    out.clear();
    // Called a few times a frame: the working lists are kept (nothing here calls out to other code,
    // so the call never runs inside itself).
    struct Item {
        Canvas* canvas;
        bool persistent;
        size_t index;    ///< in the live list (keeps the sort stable)
        size_t keyBegin; ///< its hierarchy key in `keys`
        size_t keyEnd;
    };
    static std::vector<Item> items;
    static std::vector<size_t> keys;
    items.clear();
    keys.clear();
    Runtime* rt = Runtime::Current();
    const auto& live = LiveCanvases();
    for (size_t i = 0; i < live.size(); ++i) {
        Canvas* c = live[i];
        if (!c->isRootCanvas() || c->isBeingDestroyed()) continue;
        const bool persistent = rt && c->gameObject().scene() == &rt->persistentScene();
        // Offsets are stored rather than iterators, because keys may reallocate as later canvases
        // are added.
        const size_t begin = keys.size();
        AppendHierarchyKey(c->gameObject(), keys);
        items.push_back({c, persistent, i, begin, keys.size()});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder)
            return a.canvas->sortingOrder < b.canvas->sortingOrder;
        if (a.persistent != b.persistent) return !a.persistent; // kept objects draw over the scene's
        const auto ka = keys.begin() + static_cast<std::ptrdiff_t>(a.keyBegin);
        const auto kb = keys.begin() + static_cast<std::ptrdiff_t>(b.keyBegin);
        const auto na = static_cast<std::ptrdiff_t>(a.keyEnd - a.keyBegin);
        const auto nb = static_cast<std::ptrdiff_t>(b.keyEnd - b.keyBegin);
        // Compares hierarchy paths index by index: 0, 3 sorts before 1. Roots of different scenes
        // can have equal paths; then both tests fail and the live-list index decides.
        if (std::lexicographical_compare(ka, ka + na, kb, kb + nb)) return true;
        if (std::lexicographical_compare(kb, kb + nb, ka, ka + na)) return false;
        return a.index < b.index;
    });
    for (const Item& i : items)
        out.push_back(i.canvas);
}

} // namespace eng
