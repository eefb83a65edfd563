#pragma once
// The car's engine and gear sound. Every frame the running sound's pitch follows the engine revs,
// min(PitchMax, (1 − Revs) × PitchMin + Revs × PitchMax), and its volume the throttle (on top of the
// gear changer's dips); each up-shift plays the gear-shift clip (ChangeGear). While the game stands
// still (time scale 0: the pause menu, the result dialogs) every sound of the car is paused, and
// resumed after. In a level the car's running sound is the one the driver controls start and stop:
// at start it takes the place of the controls' own, so one engine loop plays per car. Switched off
// in the garage.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class VehicleController2017;

class VehicleAudio2017 : public eng::Behaviour {
    COMPONENT(VehicleAudio2017)
  public:
    // ---- set on the template ----
    eng::Ref<eng::AudioSource> gearSource; ///< plays the gear-shift clip
    std::shared_ptr<eng::AudioClip> gearShiftClip;
    float PitchMin = 0.4343f; ///< engine pitch at 0 revs
    float PitchMax = 1.7f;    ///< engine pitch at full revs
    std::string garageSceneName = "Garage";
    eng::Ref<eng::AudioSource> engineSource; ///< the running sound (the controller's continueSound)
    float engineMix = 0.55f;                 ///< 0..1, engine level in the mix
    float idleVolume = 0.55f;                ///< 0..1 share of the volume with the throttle released

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<VehicleAudio2017>& ops);
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

    /// Plays the gear-shift clip on `gearSource` when sound effects are on ("Sound" is 1).
    void ChangeGear();
    /// The pitch for `revs` (0..1).
    float PitchFor(float revs) const;

  private:
    eng::Ref<VehicleController2017> m_CarController;
    int m_upShiftsHeard = 0;
    std::vector<eng::Ref<eng::AudioSource>> m_pausedByUs;
    /// The car's sources, looked up again only when objects were made, removed or moved.
    std::vector<eng::Ref<eng::AudioSource>> m_sources;
    uint64_t m_sourcesTree = 0;
};

} // namespace game
