#pragma once
// The garage menu hub. Only what the ad layer uses is here so far: the current instance, the video
// offer's watch flag, the current dialog name and the click sound.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class MainUtility : public eng::Behaviour {
    COMPONENT(MainUtility)
  public:
    /// The hub of the garage scene that was created last (empty outside the garage).
    static inline eng::Ref<MainUtility> Instance;

    // Run-time state.
    /// Set when a video offer was accepted and an interstitial is shown for it; the ad managers read
    /// and clear it when that interstitial closes, and then pay the reward.
    bool watchAdClick = false;
    /// Name of the dialog the back key closes next.
    std::string dialogName;

    void Awake() override;
    /// Plays the click clip of the audio source on this object when "Sound" is 1.
    void playClickSound();

    static void Operations(eng::OperationTable<MainUtility>& ops) {
        ops.Add("playClickSound", &MainUtility::playClickSound);
    }
};

} // namespace game
