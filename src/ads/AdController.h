#pragma once
// The two ad flags every part of the ad layer agrees on, in one persistent single instance.
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace game {

class AdController : public eng::Behaviour {
    COMPONENT(AdController)
  public:
    static inline eng::Ref<AdController> Instance;
    /// True while the wallet screen is up: an arriving native ad goes onto it. Cleared when a level
    /// scene starts.
    static inline bool home = false;
    /// Set by the first banner-loaded event of either ad manager; never cleared, so at most one
    /// banner is made visible per run.
    static inline bool ShowingBanner = false;

    void Awake() override;
};

} // namespace game
