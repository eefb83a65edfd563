#pragma once
// RenderSettings: a scene's sky, ambient light, distance fog and shadows. One per scene; when several
// are enabled the last one enabled counts. Without one, the defaults below apply.
//
// The sky is a gradient from `fogColor` at the horizon to `skyColor` overhead, with the sun (the
// brightest directional light, seen opposite to the way it shines) and its glow, and clouds covering
// `cloudCover` of it. Fogged surfaces fade into the sky colour behind them.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

class RenderSettings : public Behaviour {
    COMPONENT(RenderSettings)
  public:
    Color skyColor{0.52f, 0.72f, 0.92f, 1.0f};     ///< the sky overhead (and the clear colour)
    Color ambientLight{0.35f, 0.37f, 0.42f, 1.0f}; ///< light reaching every surface
    bool fog = false;
    Color fogColor{0.7f, 0.78f, 0.86f, 1.0f}; ///< also the sky at the horizon
    float fogStartDistance = 50.0f;           ///< m from the camera where fog begins
    float fogEndDistance = 400.0f;            ///< m where fog is complete (> start)
    float cloudCover = 0.0f;                  ///< share of the sky under clouds, 0..1
    float sunSize = 1.0f;                     ///< size of the sun's disc (1: about 3 degrees across; 0: none)
    float shadowDistance = 50.0f;             ///< m of the view in front of the camera that gets sun shadows
    float shadowStrength = 0.7f;              ///< how much of the sun a shadow takes away, 0..1

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~RenderSettings() override;
    /// The settings in force, or null (defaults).
    static RenderSettings* current();
};

} // namespace eng
