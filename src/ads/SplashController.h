#pragma once
// The splash scene's start-up fetch of the ad configuration: probe the connection (showing the
// offline notice while it fails), fetch the configuration, store it, hand the identifiers to the two
// ad managers, have them load their first ads, wait 3 s and load build index 1.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/ServerData.h"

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

    /// What a configuration answer can hold: one array of one flat object of nine identifiers.
    static constexpr eng::ServerLimits kConfigurationLimits{
        .maxBytes = 8 * 1024, .maxDepth = 2, .maxString = 1024};
    /// Longest identifier stored (bytes); a longer one keeps its default.
    static constexpr std::size_t kMaxIdBytes = 256;

    /// Stores the configuration answer `body`; false (nothing written) when it is refused by the
    /// limits above, does not parse, or its top level is not a non-empty array whose first element
    /// is an object.
    static bool StoreConfiguration(const std::string& body);

  private:
    eng::Routine ApiCalling();
};

} // namespace game
