#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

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

/// Sibling indices from the scene root down: orders objects as the hierarchy lists them.
std::vector<size_t> HierarchyKey(const GameObject& o) {
    std::vector<size_t> key;
    for (const GameObject* g = &o; g; g = g->parent())
        key.push_back(g->GetSiblingIndex());
    std::reverse(key.begin(), key.end());
    return key;
}

void Walk(GameObject& o, const Rect& parentRect, std::vector<Graphic*>* out) {
    if (!o.activeSelf() || o.isBeingDestroyed()) return;
    Rect r = parentRect;
    if (auto* rt = dynamic_cast<RectTransform*>(&o.transform())) {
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
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("sortingOrder", sortingOrder);
}

float Canvas::ScaleFor(float w, float h) const {
    const float rw = std::max(referenceResolution.x, 1.0f), rh = std::max(referenceResolution.y, 1.0f);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float lw = std::log2(std::max(w, 1.0f) / rw), lh = std::log2(std::max(h, 1.0f) / rh);
    return std::exp2(lw + (lh - lw) * m);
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
    return dynamic_cast<RectTransform*>(&gameObject().transform());
}

void Canvas::LayoutRoot() {
    auto* rt = rectTransform();
    if (!rt) {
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
    struct Item {
        Canvas* canvas;
        bool persistent;
        std::vector<size_t> key;
    };
    std::vector<Item> items;
    Runtime* rt = Runtime::Current();
    for (Canvas* c : LiveCanvases()) {
        if (!c->isRootCanvas() || c->isBeingDestroyed()) continue;
        const bool persistent = rt && c->gameObject().scene() == &rt->persistentScene();
        items.push_back({c, persistent, HierarchyKey(c->gameObject())});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder)
            return a.canvas->sortingOrder < b.canvas->sortingOrder;
        if (a.persistent != b.persistent) return !a.persistent; // kept objects draw over the scene's
        return a.key < b.key;
    });
    std::vector<Canvas*> out;
    for (auto& i : items)
        out.push_back(i.canvas);
    return out;
}

} // namespace eng
