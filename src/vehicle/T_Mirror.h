#pragma once
// The car's mirror styles, one object each; SetMirror shows the chosen one alone. At start the stored style
// of car `carID` is shown (style 0 when none is stored or the stored one is not in `Mirrors`).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class T_Mirror : public eng::Behaviour {
    COMPONENT(T_Mirror)
  public:
    int carID = 0; ///< the car's index (the key's prefix)
    std::vector<eng::Ref<eng::GameObject>> Mirrors;

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;

    /// Hides every style, then sets the active flag of style `id` to `state`; an `id` outside
    /// `Mirrors` shows style 0 instead (with a log line).
    void SetMirror(int id, bool state);
};

} // namespace game
