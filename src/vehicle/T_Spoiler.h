#pragma once
// The car's spoiler styles, one object each; SetSpoiler shows the chosen one alone. At start the stored style
// of car `carID` is shown (style 0 when none is stored or the stored one is not in `Spoilers`).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class T_Spoiler : public eng::Behaviour {
    COMPONENT(T_Spoiler)
  public:
    int carID = 0; ///< the car's index (the key's prefix)
    std::vector<eng::Ref<eng::GameObject>> Spoilers;

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;

    /// Hides every style, then sets the active flag of style `id` to `state`; an `id` outside
    /// `Spoilers` shows style 0 instead (with a log line).
    void SetSpoiler(int id, bool state);
};

} // namespace game
