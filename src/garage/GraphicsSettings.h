#pragma once
// The settings dialog's switches for the level scenes: the ambient sound, the light shafts and the
// bloom, stored as "AmbientSound", "Shaft" and "amplifyColor" (3 = on, anything else off; all off on
// a fresh store). Each switch shows "ON" or "OFF" in its text.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Text;
}

namespace game {

class GraphicsSettings : public eng::Behaviour {
    COMPONENT(GraphicsSettings)
  public:
    eng::Ref<eng::Text> ambientText, shaftText, bloomText; ///< "ON" / "OFF"

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<GraphicsSettings>& ops);
    void Start() override;

    /// Flips one switch: "AmbientSound", "Shaft" or "amplifyColor" (any other name does nothing).
    void Toggle(std::string key);
    void Refresh();
};

} // namespace game
