/*
 * Scales the object by the smaller of the two parent-to-reference ratios, so neither axis
 * overflows the parent.
 */
#include "platform/ui/ScaleToFit.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace eng {

REGISTER_COMPONENT(ScaleToFit)

void ScaleToFit::Fields(FieldVisitor& v) {
    v(FIELD(referenceSize));
}

void ScaleToFit::Fit() {
    auto* self = AsRectTransform(transform());
    GameObject* parent = gameObject().parent();
    auto* box = parent ? AsRectTransform(parent->transform()) : nullptr;
    // The negated comparisons also reject NaN.
    if (!self || !box || !(referenceSize.x > 0) || !(referenceSize.y > 0)) return;
    const Rect r = box->rect();
    if (!(r.width > 0) || !(r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height)) return;
    // A 1000 × 450 parent with an 800 × 450 reference gives min(1.25, 1) = 1.
    const float s = std::min(r.width / referenceSize.x, r.height / referenceSize.y);
    self->sizeDelta = referenceSize;
    if (self->localScale() != Vector3(s, s, 1)) self->SetLocalScale({s, s, 1});
}

} // namespace eng
