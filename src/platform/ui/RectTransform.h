#pragma once
// RectTransform: the transform of a UI object, a rectangle placed relative to its parent's rectangle.
//
// UI world space is screen pixels, origin at the bottom-left corner of the window, +x right, +y up
// (a screen-space canvas; no camera). Under a Canvas every length is in UI units: the canvas scales
// its subtree by its scale factor (see Canvas.h), so a local position of (100, 0, 0) under a 720-pixel
// high window is 100 pixels right of the parent's pivot.
//
// Layout:
//   anchor box      = parent rect min + parent size × anchorMin .. × anchorMax (parent local units)
//   size            = (anchorMax − anchorMin) × parent size + sizeDelta
//   local position  = lerp(anchor box min, anchor box max, pivot) + anchoredPosition   (x, y; z kept)
//   rect            = (−pivot × size, size) in the object's own local units
// `anchoredPosition` is what layout keeps when the parent changes size (a corner-anchored button stays
// in its corner on a 4:3 window). Setting the local position (SetLocalPosition, as the game's control
// layout does) is honoured too: the next layout turns it back into an anchored position. That holds
// before the first layout as well: a local position set in code (at Awake or Start) wins over the
// anchored position the data gave; a data entry with only a "position" is taken as that position.
#include <array>

#include "platform/core/Cast.h"
#include "platform/core/Transform.h"
#include "platform/ui/Rect.h"

namespace eng {

class Canvas;

class RectTransform : public Transform {
    COMPONENT(RectTransform)
  public:
    void Fields(FieldVisitor& v) override;

    // Authored layout (UI units; anchors and pivot are fractions 0..1 of the parent's / own rect).
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    /// Size relative to the anchor box (UI units); with anchors together this is the size itself.
    Vector2 sizeDelta{100.0f, 100.0f};

    /// Pivot offset from the anchor reference point (UI units).
    Vector2 anchoredPosition();
    void SetAnchoredPosition(Vector2 p);

    /// The rectangle in this object's local units (pivot at the origin).
    Rect rect();
    /// The rect of the last layout, without bringing it up to date (the UI system's walk).
    const Rect& layoutRect() const { return m_rect; }
    /// Corners in UI world space (screen pixels, bottom-left origin): bottom-left, top-left,
    /// top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners();
    /// The rectangle on screen (pixels, bottom-left origin); the bounds of the world corners.
    Rect ScreenRect();
    /// True when screen point `p` (pixels, bottom-left origin) lies inside this rectangle (rotation
    /// and scale included).
    bool ContainsScreenPoint(Vector2 p);

    /// The nearest canvas at or above this object (null outside a canvas).
    Canvas* canvas() const;

    /// Brings this rect and its parents up to date (called by every query above; the UI system lays
    /// out whole canvases top-down each frame).
    void UpdateLayout();
    /// Lays out this rect from its parent's rect (already up to date); used by the top-down walk.
    void LayoutFrom(const Rect& parentRect);
    /// For the root canvas: the rect is the whole screen in UI units.
    void LayoutAsRoot(Vector2 screenPixels, float scaleFactor);

  private:
    /// True when code set the local position since the data gave the pose (before the first layout).
    bool MovedSinceAuthored() const;

    Vector2 m_anchoredPosition;
    Rect m_rect;
    Vector3 m_writtenLocal; ///< the local position layout last wrote
    bool m_laidOut = false;
    // The pose as the data (or a copy) gave it, and the transform's change count then.
    Vector3 m_authoredLocal;
    Quaternion m_authoredRotation;
    Vector3 m_authoredScale = Vector3::one();
    uint64_t m_authoredVersion = 0;
    // This object's canvas when it is a root canvas (layout starts there), found again only after
    // objects or components were made, removed or moved (GameObject::treeVersion).
    Ref<Canvas> m_rootCanvas;
    uint64_t m_rootCanvasTree = ~uint64_t{0};
};

/// `t` as a rect transform, or null (layout asks several times a frame).
inline RectTransform* AsRectTransform(Transform* t) {
    return ExactFirstCast<RectTransform>(t);
}
inline RectTransform* AsRectTransform(Transform& t) {
    return AsRectTransform(&t);
}

/// A screen point from a UI world point (screen-space UI: the same pixels; no camera).
inline Vector2 WorldToScreenPoint(const Vector3& world) {
    return {world.x, world.y};
}

} // namespace eng
