/*
 * Turns the controller's read-outs into sound after the frame's updates. LateUpdate has two paths:
 * at time scale 0 it pauses the car's playing sources and remembers them, otherwise it resumes
 * those and sets the engine's pitch and volume. Gear changes arrive as a growing counter, compared
 * with the last count heard, so the controller needs no link to this class.
 */
#include "vehicle/VehicleAudio2017.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/InputSystem.h"
#include "vehicle/VehicleController2017.h"

namespace game {

REGISTER_COMPONENT(VehicleAudio2017)

void VehicleAudio2017::Fields(eng::FieldVisitor& v) {
    v("gearSource", gearSource);
    v("gearShiftClip", gearShiftClip);
    v("PitchMin", PitchMin);
    v("PitchMax", PitchMax);
    v("garageSceneName", garageSceneName);
    v("engineSource", engineSource);
    v("engineMix", engineMix);
    v("idleVolume", idleVolume);
}

void VehicleAudio2017::Operations(eng::OperationTable<VehicleAudio2017>& ops) {
    ops.Add("ChangeGear", &VehicleAudio2017::ChangeGear);
}

void VehicleAudio2017::Start() {
    m_CarController = GetComponent<VehicleController2017>();
    const std::string scene = eng::SceneManager::GetActiveScene().name;
    if (scene.find("Garage") != std::string::npos || scene == garageSceneName) {
        SetEnabled(false);
        return;
    }
    // Shifts made before this point count as heard and play no clip.
    if (m_CarController) m_upShiftsHeard = m_CarController->upShifts();
    // One engine loop: the controls start and stop the car's own running sound.
    if (engineSource)
        if (auto controls = eng::FindObjectOfType<InputSystem>())
            if (controls->continueSound.get() != engineSource.get()) {
                // Stopped before the reference is replaced, since afterwards the controls no
                // longer hold the old source.
                if (controls->continueSound) controls->continueSound->Stop();
                controls->continueSound = engineSource;
            }
}

float VehicleAudio2017::PitchFor(float revs) const {
    // With the default limits, revs of 0.5 give 0.5 × 0.4343 + 0.5 × 1.7 ≈ 1.07.
    return std::min(PitchMax, (1.0f - revs) * PitchMin + revs * PitchMax);
}

void VehicleAudio2017::ChangeGear() {
    if (!gearSource) throw eng::MissingReference("VehicleAudio2017: gearSource is not set");
    gearSource->clip = gearShiftClip;
    if (eng::Prefs::GetInt(keys::Sound, 1) == 1) gearSource->Play();
}

void VehicleAudio2017::LateUpdate() {
    // The game stands still: so does every sound of the car.
    if (eng::Time::timeScale() == 0.0f) {
        // The scan runs on every frozen frame, so the list of sources is cached and rebuilt only
        // when the object tree's version changes.
        if (m_sources.empty() || m_sourcesTree != eng::GameObject::treeVersion()) {
            m_sourcesTree = eng::GameObject::treeVersion();
            m_sources = gameObject().GetComponentsInChildren<eng::AudioSource>(true);
        }
        for (auto& source : m_sources)
            if (source && source->isPlaying()) {
                // Only sources found playing are recorded, so one that was already paused for
                // another reason is not resumed later.
                source->Pause();
                m_pausedByUs.push_back(source);
            }
        return;
    }
    for (auto& source : m_pausedByUs)
        if (source && source->isPaused()) source->UnPause();
    m_pausedByUs.clear();

    if (!m_CarController) return;
    const VehicleController2017& car = *m_CarController;
    // However many shifts were added since the last look, the clip is started once.
    if (car.upShifts() > m_upShiftsHeard) {
        m_upShiftsHeard = car.upShifts();
        ChangeGear();
    }
    // After the gear changer (a routine, resumed before this): its dips are in engineVolume().
    if (engineSource) {
        engineSource->pitch = PitchFor(std::clamp(car.Revs, 0.0f, 1.0f));
        const float pedal = std::clamp(std::fabs(car.throttle()), 0.0f, 1.0f);
        // With the default settings and an engineVolume of 0.6, a released pedal gives 0.6 × 0.55
        // × 0.55 ≈ 0.18 and a full one 0.6 × 0.55 × 1 = 0.33.
        engineSource->volume = car.engineVolume() * engineMix * (idleVolume + (1.0f - idleVolume) * pedal);
    }
}

void VehicleAudio2017::OnDisable() {
    m_pausedByUs.clear();
    // The empty list forces a fresh lookup at the next standstill.
    m_sources.clear();
}

} // namespace game
