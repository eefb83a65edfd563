#pragma once
// SunShafts: light shafts streaming from the sun across the sky where geometry does not block it.
// Rides on a camera's object; works while enabled. The sun is `sunTransform` when set (its position),
// otherwise far along minus the strongest directional light's direction. No shafts while the sun is
// behind the camera.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

class SunShafts : public Behaviour {
    COMPONENT(SunShafts)
  public:
    Ref<Transform> sunTransform;              ///< optional sun position
    Color sunColor{1.0f, 0.92f, 0.75f, 1.0f}; ///< colour of the shafts
    float sunShaftIntensity = 1.0f;           ///< 0..4
    float sunShaftBlurRadius = 0.6f; ///< length of the shafts as a fraction of the way to the sun, 0..1
    float maxRadius = 0.5f;          ///< size of the bright disc round the sun, screen heights

    void Fields(FieldVisitor& v) override;
};

} // namespace eng
