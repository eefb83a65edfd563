#pragma once
// RenderSettings: a scene's sky, ambient light and distance fog. One per scene; when several are
// enabled the last one enabled counts. Without one, the defaults below apply.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

class RenderSettings : public Behaviour {
    COMPONENT(RenderSettings)
  public:
    Color skyColor{0.52f, 0.72f, 0.92f, 1.0f};     ///< clear colour behind everything
    Color ambientLight{0.35f, 0.37f, 0.42f, 1.0f}; ///< light reaching every surface
    bool fog = false;
    Color fogColor{0.7f, 0.78f, 0.86f, 1.0f};
    float fogStartDistance = 50.0f; ///< m from the camera where fog begins
    float fogEndDistance = 400.0f;  ///< m where fog is complete (> start)

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~RenderSettings() override;
    /// The settings in force, or null (defaults).
    static RenderSettings* current();
};

} // namespace eng
