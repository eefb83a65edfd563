#pragma once
// The level menu. Only what the ad layer uses is here so far: the current instance, the flag of a
// level start waiting for an interstitial, and the level start itself.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class LevelSelect : public eng::Behaviour {
    COMPONENT(LevelSelect)
  public:
    static inline eng::Ref<LevelSelect> Instance;

    // Authored.
    /// Scene of the chosen pack ("BeginnerLevels", ...), loaded by SelectLevelNow.
    std::string levelName;

    // Run-time state.
    /// Set while a chosen level waits for an interstitial to open or close before it loads; the ad
    /// managers clear it when they start the level.
    bool gotoLevels = false;

    void Fields(eng::FieldVisitor& v) override { v("levelName", levelName); }
    void Awake() override;
    /// Writes the start keys of a run and begins loading `levelName` in the background.
    void SelectLevel();

    static void Operations(eng::OperationTable<LevelSelect>& ops) {
        ops.Add("SelectLevel", &LevelSelect::SelectLevel);
    }

  private:
    eng::Routine SelectLevelNow();
};

} // namespace game
