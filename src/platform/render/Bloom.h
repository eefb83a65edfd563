#pragma once
// Bloom: bright parts of the picture glow. Rides on a camera's object; works while enabled. With
// every post effect off, the scene is drawn straight to the screen (no extra passes).
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

class Bloom : public Behaviour {
    COMPONENT(Bloom)
  public:
    float threshold = 0.75f; ///< brightness (0..1, max of r, g, b) above which pixels glow
    float intensity = 0.8f;  ///< glow added, 0..4
    float blurSize = 1.5f;   ///< blur spread in quarter-resolution pixels, 0.5..4
    int iterations = 2;      ///< rounds of blur, 1..4 (each widens the glow; drawn as one pass per axis)

    void Fields(FieldVisitor& v) override;
};

} // namespace eng
