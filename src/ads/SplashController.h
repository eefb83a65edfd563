#pragma once
// The splash scene's start-up fetch of the ad configuration: probe the connection (showing the
// offline notice while it fails), fetch the configuration, store it, hand the identifiers to the two
// ad managers, have them load their first ads, wait 3 s and load build index 1.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class SplashController : public eng::Behaviour {
    COMPONENT(SplashController)
  public:
    // Authored.
    /// The offline notice, shown while the connectivity probe fails.
    eng::Ref<eng::GameObject> InternetCheck;

    /// Pause between failed probes (unscaled s).
    static constexpr float kProbePauseSeconds = 1.0f;
    /// Wait between the configuration's answer and the scene load (scaled s).
    static constexpr float kMoveOnSeconds = 3.0f;

    void Fields(eng::FieldVisitor& v) override { v(FIELD(InternetCheck)); }
    void Start() override;

    /// Stores the configuration answer `body`; false (nothing written) when it does not parse or its
    /// top level is not a non-empty array whose first element is an object.
    static bool StoreConfiguration(const std::string& body);

  private:
    eng::Routine ApiCalling();
};

} // namespace game
