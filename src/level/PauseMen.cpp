/*
 * Drives the pause menu as a small state machine of Running, Opening and Paused. Pause works as a
 * toggle: from a running game it starts the opening animation and a coroutine that stops time
 * later, and with time already stopped it resumes. Resume and Retry must cancel that coroutine, or
 * it would stop the game after they have restarted it. Lives and checkpoints are kept in Prefs, so
 * they outlast the reload that Retry asks for.
 */
#include "level/PauseMen.h"

#include "ads/InterstitialChoice.h"
#include "level/LevelSounds.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(PauseMen)

void PauseMen::Fields(eng::FieldVisitor& v) {
    v(FIELD(mobileControlls));
    v(FIELD(btnPause));
    v(FIELD(fadeTime));
    v(FIELD(garageName));
    v(FIELD(LoadingText));
    v(FIELD(imgs));
}

void PauseMen::Operations(eng::OperationTable<PauseMen>& ops) {
    ops.Add("Pause", &PauseMen::Pause);
    ops.Add("Resume", &PauseMen::Resume);
    ops.Add("Retry", &PauseMen::Retry);
    ops.Add("SetTrue", &PauseMen::SetTrue);
    ops.Add("SetFalse", &PauseMen::SetFalse);
}

void PauseMen::Awake() {
    if (LevelSounds::KeyboardControls() && mobileControlls) mobileControlls->SetActive(false);
}

void PauseMen::Start() {
    StartCoroutine(WaitForFade(), "WaitForFade");
}

eng::Routine PauseMen::WaitForFade() {
    co_await eng::WaitForSeconds(fadeTime);
    // Until this is set Pause refuses to open the menu, so the fade at level start cannot be
    // interrupted by it.
    started = true;
    vehicleController = eng::GameObject::FindWithTag("Player");
}

void PauseMen::ShowControls(bool shown) {
    // With keyboard input this does nothing, so the controls hidden in Awake stay hidden after a
    // resume.
    if (!LevelSounds::KeyboardControls() && mobileControlls) mobileControlls->SetActive(shown);
}

void PauseMen::Pause() {
    auto animator = btnPause->GetComponent<eng::Animator>();
    if (animator) animator->SetEnabled(true);
    const bool music = eng::Prefs::GetInt(keys::Music, 1) == 1;
    const bool sound = eng::Prefs::GetInt(keys::Sound, 1) == 1;

    // The time scale chooses the branch, not m_state. While the menu is opening the scale is still
    // 1, so a press then falls through to the Opening check below and is ignored.
    if (eng::Time::timeScale() != 1) {
        // Paused: resume.
        ShowControls(true);
        if (animator) animator->Play("PauseExpandAnimRev", -1, 0);
        if (music)
            if (auto m = LevelSounds::Music()) m->Play();
        if (sound)
            if (auto e = LevelSounds::EngineSound()) e->Play();
        btnPause->SetEnabled(true);
        eng::Time::SetTimeScale(1);
        m_state = State::Running;
        // Empty until WaitForFade has run, or when the scene has no object tagged "Player".
        if (vehicleController)
            if (auto body = vehicleController->GetComponent<eng::Rigidbody>()) body->drag = kResumeDrag;
        return;
    }
    if (!started || m_state == State::Opening) return;
    if (animator) animator->Play("PauseExpandAnim", -1, 0);
    if (music)
        if (auto m = LevelSounds::Music()) m->Pause();
    if (sound)
        if (auto e = LevelSounds::EngineSound()) e->Pause();
    // Disabled only for the opening; StopAfterOpening enables it again, or Resume does if it comes
    // first.
    btnPause->SetEnabled(false);
    ShowControls(false);
    m_state = State::Opening;
    StartCoroutine(StopAfterOpening(), "StopAfterOpening");
}

eng::Routine PauseMen::StopAfterOpening() {
    co_await eng::WaitForSeconds(kOpeningSeconds);
    btnPause->SetEnabled(true);
    // The game keeps running during the wait above, and only now stops.
    eng::Time::SetTimeScale(0);
    m_state = State::Paused;
}

void PauseMen::Resume() {
    if (m_state == State::Opening) {
        // Resumed while the menu opens: the game must not stop half a second later.
        StopCoroutine("StopAfterOpening");
        btnPause->SetEnabled(true);
    }
    ShowControls(true);
    eng::Time::SetTimeScale(1);
    m_state = State::Running;
}

void PauseMen::Retry() {
    const std::string livesKey = keys::GameOverCount(eng::Prefs::GetInt(keys::LevelID));
    const int lives = eng::Prefs::GetInt(livesKey, 2);
    // A retry costs a life just as a game over does: 2 becomes 1, and the level reloads.
    if (lives > 0) {
        // The checkpoint counters stay: "Stunt" and "EndLess" resume at the last checkpoint.
        eng::Prefs::SetInt(livesKey, lives - 1);
    } else {
        // Out of lives, the refill and the return to the first checkpoint are saved as one group,
        // so a full set of lives goes with a start from the beginning.
        eng::Prefs::Atomic([&] {
            eng::Prefs::SetInt(livesKey, 2);
            eng::Prefs::SetInt(keys::CheckPointNo, 0);
            eng::Prefs::SetInt(keys::EndLess_CheckPointNo, 0);
        });
        InterstitialChoice::Show();
    }
    // Must come before the scale is reset, since a pending opening would otherwise set it back to
    // 0.
    StopCoroutine("StopAfterOpening");
    eng::Time::SetTimeScale(1);
    eng::Prefs::SetInt(keys::PlaySceneReload, 1);
    eng::SceneManager::LoadScene(eng::SceneManager::GetActiveScene().name);
}

void PauseMen::SetTrue(eng::Ref<eng::GameObject> target) {
    target->SetActive(true);
}

void PauseMen::SetFalse(eng::Ref<eng::GameObject> target) {
    target->SetActive(false);
}

} // namespace game
