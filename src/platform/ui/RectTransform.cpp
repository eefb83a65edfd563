#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"

namespace eng {

REGISTER_COMPONENT(RectTransform)

void RectTransform::Fields(FieldVisitor& v) {
    const Vector3 p = localPosition();
    const Quaternion r = localRotation();
    const Vector3 s = localScale();
    Transform::Fields(v);
    // Scene data (or a copy) gave the pose: that is the authored pose the first layout compares with.
    // Visitors that only read the fields (copies' sources, dumps) change nothing here.
    if (!(localPosition() == p) || !(localRotation() == r) || !(localScale() == s)) {
        m_authoredLocal = localPosition();
        m_authoredRotation = localRotation();
        m_authoredScale = localScale();
        m_authoredVersion = version();
    }
    v(FIELD(anchorMin));
    v(FIELD(anchorMax));
    v(FIELD(pivot));
    v("anchoredPosition", m_anchoredPosition);
    v(FIELD(sizeDelta));
}

Canvas* RectTransform::canvas() const {
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (auto c = o->GetComponent<Canvas>()) return c.get();
    return nullptr;
}

Vector2 RectTransform::anchoredPosition() {
    UpdateLayout();
    return m_anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    UpdateLayout();
    if (p == m_anchoredPosition) return; // laid out already, and a second layout would change nothing
    m_anchoredPosition = p;
    UpdateLayout();
}

Rect RectTransform::rect() {
    UpdateLayout();
    return m_rect;
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() {
    UpdateLayout();
    const Rect r = m_rect;
    return {TransformPoint({r.xMin(), r.yMin(), 0}), TransformPoint({r.xMin(), r.yMax(), 0}),
            TransformPoint({r.xMax(), r.yMax(), 0}), TransformPoint({r.xMax(), r.yMin(), 0})};
}

Rect RectTransform::ScreenRect() {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsScreenPoint(Vector2 p) {
    // Tested against the rect's quad on screen rather than by mapping the point back into the rect: a
    // zero scale anywhere up the hierarchy has no inverse (the inverse mapping sends every point to the
    // pivot, which lies inside). A quad of (nearly) no area, from a zero size or a zero scale, is never
    // hit; NaN corners fail the area test too.
    const auto c = GetWorldCorners();
    auto cross = [](Vector2 a, Vector2 b, Vector2 q) {
        return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    };
    const Vector2 q[4] = {{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}};
    // The quad is a parallelogram (an affine image of the rect): twice its signed area is one cross.
    const float area = cross(q[0], q[1], q[2]);
    if (!(std::fabs(area) > 1e-6f)) return false;
    const float side = area > 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 4; ++i)
        if (!(side * cross(q[i], q[(i + 1) % 4], p) >= 0)) return false; // edges count as inside
    return true;
}

void RectTransform::UpdateLayout() {
    Canvas* own = m_rootCanvas.get();
    if (m_rootCanvasTree != GameObject::treeVersion() || (own && own->isBeingDestroyed())) {
        m_rootCanvasTree = GameObject::treeVersion();
        own = gameObject().GetComponent<Canvas>().get();
        if (own && !own->isRootCanvas()) own = nullptr;
        m_rootCanvas = own;
    }
    if (own) {
        own->LayoutRoot();
        return;
    }
    if (auto* pr = AsRectTransform(parent())) {
        pr->UpdateLayout();
        LayoutFrom(pr->m_rect);
    } else {
        LayoutFrom(Rect{});
    }
}

void RectTransform::LayoutFrom(const Rect& parentRect) {
    const Vector3 lp = localPosition();
    // Is the local position to become the anchored position? After a layout: when someone set it since
    // (it differs from what layout wrote). Before the first layout: when code set it (the control
    // layout does at start, whatever anchored position the data gave), or when the data gave only a
    // local position.
    bool external;
    if (m_laidOut)
        external = !(lp == m_writtenLocal);
    else
        external = MovedSinceAuthored() || (m_anchoredPosition == Vector2{} && (lp.x != 0 || lp.y != 0));
    const Vector2 boxMin{parentRect.x + parentRect.width * anchorMin.x,
                         parentRect.y + parentRect.height * anchorMin.y};
    const Vector2 boxMax{parentRect.x + parentRect.width * anchorMax.x,
                         parentRect.y + parentRect.height * anchorMax.y};
    const Vector2 box = boxMax - boxMin;
    const Vector2 size = box + sizeDelta;
    const Vector2 ref{boxMin.x + box.x * pivot.x, boxMin.y + box.y * pivot.y};
    if (external) m_anchoredPosition = Vector2{lp.x, lp.y} - ref;
    const Vector3 local{ref.x + m_anchoredPosition.x, ref.y + m_anchoredPosition.y, lp.z};
    if (!(local == lp)) SetLocalPosition(local);
    m_writtenLocal = local;
    m_rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    m_laidOut = true;
}

bool RectTransform::MovedSinceAuthored() const {
    if (!(localPosition() == m_authoredLocal)) return true;
    // Set to the authored value itself (e.g. back to the parent's pivot, (0, 0)): the transform was
    // changed but its rotation and scale are as authored, so the change was to its position.
    return version() != m_authoredVersion && localRotation() == m_authoredRotation &&
           localScale() == m_authoredScale;
}

void RectTransform::LayoutAsRoot(Vector2 screenPixels, float scaleFactor) {
    const float s = scaleFactor > 1e-6f ? scaleFactor : 1e-6f;
    const Vector2 size = screenPixels / s;
    const Vector3 pos{screenPixels.x * pivot.x, screenPixels.y * pivot.y, 0};
    if (!(position() == pos)) SetPosition(pos);
    if (!(localScale() == Vector3{s, s, 1})) SetLocalScale({s, s, 1});
    if (!(localRotation() == Quaternion())) SetLocalRotation(Quaternion());
    // The root canvas fills the screen whatever its authored anchors: they describe nothing here.
    sizeDelta = size;
    m_anchoredPosition = {};
    m_writtenLocal = localPosition();
    m_rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    m_laidOut = true;
}

} // namespace eng
