#pragma once
// Canvas: the root of a screen-space UI tree.
//
// Scaling: the canvas is authored for a reference resolution of 1280×720 UI units and matched by
// height (matchWidthOrHeight = 1), so scale = screenHeight / 720: a 1280×720 window shows 1 pixel per
// unit, a 1920×1080 window 1.5, and a 4:3 window of 960×720 keeps the height and shows 960 units
// across (corner-anchored controls stay in their corners, centred dialogs stay centred). Other match
// values blend width and height logarithmically, as designers expect.
//
// The canvas's object needs a RectTransform ("transform": {"type": "RectTransform"}); the canvas
// sets it to cover the screen every layout. Children draw in hierarchy order (later on top); several
// root canvases draw by sortingOrder, then in scene order.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/RectTransform.h"

namespace eng {

class Graphic;

class Canvas : public Behaviour {
    COMPONENT(Canvas)
  public:
    void Fields(FieldVisitor& v) override;

    // Authored.
    /// Size the layout was designed for (UI units).
    Vector2 referenceResolution{1280.0f, 720.0f};
    /// 0 = match width, 1 = match height (0..1).
    float matchWidthOrHeight = 1.0f;
    /// Draw order among root canvases (higher on top).
    int sortingOrder = 0;

    /// Pixels per UI unit for the current screen (> 0).
    float scaleFactor() const;
    /// Scale for a screen of `w` × `h` pixels.
    float ScaleFor(float w, float h) const;
    /// True when no canvas sits above this one.
    bool isRootCanvas() const;
    RectTransform* rectTransform() const;

    /// Lays out the canvas's own rect (the whole screen); the UI system then lays out its subtree.
    void LayoutRoot();
    /// Lays out the whole subtree top-down and lists its live graphics in draw order.
    void LayoutTree(std::vector<Graphic*>* graphicsOut);

    void OnEnable() override;
    void OnDisable() override;

    /// Live root canvases in draw order (sortingOrder, then scene order).
    static std::vector<Canvas*> RootCanvasesInOrder();
    /// The same into `out` (cleared first), without allocating once `out` has grown.
    static void RootCanvasesInOrder(std::vector<Canvas*>& out);

  private:
    bool m_warned = false;
    /// The last scale worked out, and its inputs (screen width and height, reference resolution,
    /// match), bit for bit: layout asks for the same one several times a frame.
    mutable float m_scaleKey[5] = {};
    mutable float m_scale = 0;
};

} // namespace eng
