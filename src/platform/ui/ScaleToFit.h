#pragma once
// ScaleToFit: scales its object (uniformly) so a box of `referenceSize` UI units just fits in its
// parent's rect. A panel of on-screen controls laid out for a small reference screen (say 800 × 450,
// its children placed near that box's edges) then reaches the real screen's corners on any screen
// shape, and every control keeps its proportions. The object's own sizeDelta is set to the reference
// size; put its anchors and pivot at the centre.
//
//   {"name": "Controls", "transform": {"type": "RectTransform", "sizeDelta": [800, 450]},
//    "components": [{"type": "ScaleToFit", "referenceSize": [800, 450]}], "children": [...]}
//
// The scale follows the parent every frame (LateUpdate, before the frame's layout and draw).
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

class ScaleToFit : public Behaviour {
    COMPONENT(ScaleToFit)
  public:
    Vector2 referenceSize{800.0f, 450.0f}; ///< UI units (each > 0)

    void Fields(FieldVisitor& v) override;
    void Start() override { Fit(); }
    void LateUpdate() override { Fit(); }
    /// Applies the scale now; leaves it as it is while the parent has no size yet.
    void Fit();
};

} // namespace eng
