/*
 * Lists a graphic's authored fields, multiplies its colour by the button tint, and hit-tests
 * screen points, refusing when disabled or not a raycast target.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"

namespace eng {

void Graphic::Fields(FieldVisitor& v) {
    v(FIELD(color));
    v(FIELD(raycastTarget));
}

Color Graphic::drawColor() const {
    return {color.r * m_tint.r, color.g * m_tint.g, color.b * m_tint.b, color.a * m_tint.a};
}

bool Graphic::Raycast(Vector2 p) {
    if (!raycastTarget || !isActiveAndEnabled()) return false;
    auto* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(p);
}

} // namespace eng
