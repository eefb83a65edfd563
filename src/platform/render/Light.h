#pragma once
// Light: a directional light (the sun: shines along its object's +Z) or a point light (from its
// object's position, fading to nothing at `range`). The renderer uses up to kMaxDirectional
// directional and kMaxPoint point lights (the nearest to the camera) at a time.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

enum class LightType { Directional, Point };
template <>
struct EnumNames<LightType> {
    static constexpr const char* names[] = {"Directional", "Point"};
};

class Light : public Behaviour {
    COMPONENT(Light)
  public:
    static constexpr int kMaxDirectional = 2;
    static constexpr int kMaxPoint = 8;

    LightType type = LightType::Directional; ///< scene field "lightType"
    Color color = Color::white();
    float intensity = 1.0f; ///< multiplier, 0..8
    float range = 10.0f;    ///< point lights: m, light is 0 beyond it

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;
    static const std::vector<Light*>& allLights();
};

} // namespace eng
