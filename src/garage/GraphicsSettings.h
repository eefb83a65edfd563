#pragma once
// The settings dialog's graphics switches.
//
// For the level scenes: the ambient sound, the light shafts and the bloom, stored as "AmbientSound",
// "Shaft" and "amplifyColor" (3 = on, anything else off; all off on a fresh store); each shows "ON"
// or "OFF". For every scene: the edge smoothing ("AntiAliasing": 0 off, 1 FXAA, 2 MSAA; FXAA on a
// fresh store) and the sun's shadows ("Shadows": 3 = on; on on a fresh store), applied to the
// renderer at start-up (Stored) and at once on every press. The command line's --aa and --shadows
// replace the stored choice for that run until the player presses that switch.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Renderer.h"

namespace eng {
class Text;
}

namespace game {

class GraphicsSettings : public eng::Behaviour {
    COMPONENT(GraphicsSettings)
  public:
    eng::Ref<eng::Text> ambientText, shaftText, bloomText; ///< "ON" / "OFF"
    eng::Ref<eng::Text> antiAliasingText;                  ///< "OFF" / "FXAA" / "MSAA"
    eng::Ref<eng::Text> shadowsText;                       ///< "ON" / "OFF"

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<GraphicsSettings>& ops);
    void Start() override;

    /// Flips one switch: "AmbientSound", "Shaft", "amplifyColor" or "Shadows" (any other name does
    /// nothing). "Shadows" applies to the renderer at once.
    void Toggle(std::string key);
    /// Edge smoothing one step on: off → FXAA → MSAA → off; applies to the renderer at once.
    void CycleAntiAliasing();
    void Refresh();

    /// `base` with the stored edge smoothing and shadows (a stored value out of range reads as the
    /// default, with a log line).
    static eng::GraphicsSettings Stored(eng::GraphicsSettings base);
};

} // namespace game
