#pragma once
// The control-type chooser of the garage: one button cycles through the five control types
// (0 wheel left, 1 wheel right, 2 arrows left, 3 arrows right, 4 tilt) and shows a picture of the
// current one. The choice is stored under "ControlType" and read by the level's InputSystem.
//
// Scene expectations: `controls` holds five pictures, one per control type in that order; `controlImg`
// is the chooser's UI image. The garage's MainUtility (when present) plays the click.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Sprite.h"

namespace eng {
class Image;
}

namespace game {

class ControllSelection : public eng::Behaviour {
    COMPONENT(ControllSelection)
  public:
    // ---- set in the scene ----
    std::vector<std::shared_ptr<eng::Sprite>> controls; ///< one picture per control type, 0 .. 4
    eng::Ref<eng::Image> controlImg;                    ///< shows the current choice

    /// Number of control types the chooser cycles through.
    static constexpr int kControlTypes = 5;

    /// The chooser button: next control type (4 wraps to 0), shown and stored.
    void SelectControl();
    /// Shows the stored control type's picture.
    void GetControl();
    /// Deactivates `target`.
    void SetFalse(eng::Ref<eng::GameObject> target);

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<ControllSelection>& ops);

  private:
    void Show(int controlType);
};

} // namespace game
