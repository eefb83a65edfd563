#pragma once
// Colours the car's neon glow when it starts: the stored neon index (0..7) of the car whose key
// suffix is `CarID` picks an entry of `Colors` for the glow material `mat`; any other index leaves
// the glow as it is. Lights on the neon object or below it take the same colour, so the light on
// the road matches the glow. Sits on the neon object, tagged "Neon".
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"

namespace game {

class NeonColorLoader : public eng::Behaviour {
    COMPONENT(NeonColorLoader)
  public:
    std::vector<eng::Color> Colors;     ///< neon colours, 8 entries
    std::shared_ptr<eng::Material> mat; ///< the glow
    std::string CarID;                  ///< key suffix: the car's index in decimal

    static constexpr int kNeonColours = 8;

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    /// Sets `color` on the glow and on the neon lights.
    void SetColor(const eng::Color& color);
};

} // namespace game
