#pragma once
// The buttons of the result dialogs: Continue to the next level (across packs in the order Beginner,
// Intermediate, Expert, Advance, Stunt, EndLess), Retry the level afresh, Exit to the garage
// (optionally straight into the upgrade menu).
//
// Expects of the level scene: the level-complete dialog and the upgrade notice (inactive) with its
// message (LevelUi); `LoadingTXT`, a Text; the scene names of the packs in the build list.
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Text;
}

namespace game {

class Success : public eng::Behaviour {
    COMPONENT(Success)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Text> LoadingTXT;    ///< set to "Loading..." before a scene change
    std::string garageName = "Garage"; ///< the garage scene

    /// Where Continue goes from `scene` after level `levelId`, for a car `full` upgraded or not.
    struct NextLevel {
        std::string scene;              ///< "" for no target
        int levelId = 0;                ///< "LevelID" to store
        std::optional<int> needUpgrade; ///< "needUpgrade" to store, if any
        bool stuntNotice = false;       ///< stay and show "Fully Upgrade your car to start with Stunt"
    };
    static NextLevel NextAfter(const std::string& scene, int levelId, bool full);

    void Continue();
    void Retry();
    /// `flag` 1 asks the garage to open its upgrade menu.
    void Exit(int flag);

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<Success>& ops);
    void Start() override;

  private:
    eng::Routine AfterFirstFrame();
    void ShowLoading();
};

} // namespace game
