#pragma once
// The car's six rim styles. Each style is a list of objects (one per wheel); SetRing shows or hides
// one style. At start the stored style of car `carID` is shown alone (style 0 when none is stored or
// the stored one is not 0..5).
#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class T_Rings : public eng::Behaviour {
    COMPONENT(T_Rings)
  public:
    static constexpr int kStyles = 6;

    int carID = 0; ///< the car's index (the key's prefix)
    std::vector<eng::Ref<eng::GameObject>> Ring_0, Ring_1, Ring_2, Ring_3, Ring_4, Ring_5;

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<T_Rings>& ops);
    void Start() override;

    /// Sets the active flag of every object of style `id` (0..5) to `state`; other ids do nothing.
    void SetRing(int id, bool state);
    /// Hides every style and shows style `id` (style 0 when `id` is not 0..5).
    void ShowOnly(int id);

  private:
    std::vector<eng::Ref<eng::GameObject>>* Style(int id);
};

} // namespace game
