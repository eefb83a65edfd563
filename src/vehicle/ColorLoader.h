#pragma once
// Paints the car when it starts: the stored colour index of car `CarID` picks an entry of `Colors`
// for the body material `mat`. An index outside `Colors` paints entry 0 (with a log line).
// Sits on the car root (tagged "Player") or below it; the shop tints `mat` directly to preview.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"

namespace game {

class ColorLoader : public eng::Behaviour {
    COMPONENT(ColorLoader)
  public:
    std::vector<eng::Color> Colors;     ///< paint colours by index
    std::shared_ptr<eng::Material> mat; ///< the body paint
    std::string CarID;                  ///< the car's index in decimal (the key's suffix)

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    /// Sets entry `index` of `Colors` on `mat`; an index outside it sets entry 0. False when nothing
    /// could be set (no material or no colours).
    bool Apply(int index);
};

} // namespace game
