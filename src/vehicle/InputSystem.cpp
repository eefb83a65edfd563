#include "vehicle/InputSystem.h"

#include <stdexcept>
#include <string>

#include "BuildSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/os/Os.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "vehicle/DesktopDriving.h"
#include "vehicle/SteeringWheel.h"
#include "vehicle/VehicleController2017.h"

namespace game {

REGISTER_COMPONENT(InputSystem)

namespace {

void PlayIfSet(const eng::Ref<eng::AudioSource>& source) {
    if (source) source->Play();
}

} // namespace

void InputSystem::Fields(eng::FieldVisitor& v) {
    v("controllType", controllType);
    v("autoSwitch", autoSwitch);
    v("reverseImage", reverseImage);
    v("reverseOffSprite", reverseOffSprite);
    v("reverseOnSprite", reverseOnSprite);
    v("steeringWheel", steeringWheel);
    v("sWheel", sWheel);
    v("arrowKeys", arrowKeys);
    v("acceSound", acceSound);
    v("startSound", startSound);
    v("firstTime", firstTime);
    v("continueSound", continueSound);
    v("needUpgradeDialog", needUpgradeDialog);
    v("btnClick", btnClick);
    v("gearObject", gearObject);
    v("accObject", accObject);
    v("brkObject", brkObject);
}

void InputSystem::Operations(eng::OperationTable<InputSystem>& ops) {
    ops.Add("Throttle", &InputSystem::Throttle);
    ops.Add("ThrottleRelease", &InputSystem::ThrottleRelease);
    ops.Add("Steer", &InputSystem::Steer);
    ops.Add("SteerRelease", &InputSystem::SteerRelease);
    ops.Add("Brake", &InputSystem::Brake);
    ops.Add("ToggleReversing", &InputSystem::ToggleReversing);
    ops.Add("boost", &InputSystem::boost);
    ops.Add("ToggleObject", &InputSystem::ToggleObject);
    ops.Add("OpenDuro", &InputSystem::OpenDuro);
    ops.Add("playClickSound", &InputSystem::playClickSound);
}

bool InputSystem::SoundOn() {
    return eng::Prefs::GetInt(keys::Sound, 1) == 1;
}

void InputSystem::Awake() {
    // The desktop keys and gamepad drive the same operations as the on-screen controls.
    if (!GetComponent<DesktopDriving>()) gameObject().AddComponent<DesktopDriving>();
}

void InputSystem::Start() {
    // The car is looked up at the end of this frame whatever the rest of the set-up finds.
    StartCoroutine(FindController(), "FindController");
    SetUpLevel();
}

void InputSystem::SetUpLevel() {
    // 1. Lives left for this level.
    if (auto lifeObject = eng::GameObject::Find("LifeTxt")) LifeTXT = lifeObject->GetComponent<eng::Text>();
    const int levelId = eng::Prefs::GetInt(keys::LevelID, 0);
    const int lives = eng::Prefs::GetInt(keys::GameOverCount(levelId), 2);
    if (LifeTXT)
        LifeTXT->text = "x" + std::to_string(lives);
    else
        eng::Log::Warning("InputSystem: no UI text named LifeTxt; the lives are not shown");

    // 2.
    if (autoSwitch) controllType = InputType::Mobile;

    // 3. The notice that the car needs upgrading, once.
    if (eng::Prefs::GetInt(keys::needUpgrade, 0) == 1) {
        if (needUpgradeDialog) needUpgradeDialog->SetActive(true);
        eng::Prefs::SetInt(keys::needUpgrade, 0);
    }

    // 4.
    LayOutControls(eng::Prefs::GetInt(keys::ControlType, 0));
}

// Control layouts (local positions in UI units under the controls' panel):
//
//   type | sWheel | arrowKeys | steering | wheel / arrows at   | accObject    | brkObject    | gearObject
//   0    | on     | off       | wheel    | wheel (-278.5,-121.5)| (333,-158)   | (191,-184)   | (347, y)
//   1    | on     | off       | wheel    | wheel (284,-121.5)  | (-328,-159)  | (-191,-183)  | (-347, y)
//   2    | off    | on        | arrows   | arrows (-29,-34)    | (333,-158)   | (191,-184)   | (347, y)
//   3    | off    | on        | arrows   | arrows (507,-34)    | (-328,-159)  | (-191,-183)  | (-347, y)
//   4    | off    | off       | tilt     | -                   | not moved    | (-304,-184)  | not moved
//   else | as is  | as is     | arrows   | -                   | not moved    | not moved    | not moved
//
// y of the gear button is 80 in the "Stunt" scene, 45 elsewhere.
void InputSystem::LayOutControls(int controlType) {
    const float gearY = eng::SceneManager::GetActiveScene().name == "Stunt" ? 80.0f : 45.0f;
    auto place = [](const eng::Ref<eng::GameObject>& o, float x, float y) {
        eng::Transform& t = o->transform();
        t.SetLocalPosition({x, y, 0});
    };
    sWheelControl = false;
    accelInput = false;
    switch (controlType) {
    case 0:
    case 1: {
        const bool left = controlType == 0;
        sWheel->SetActive(true);
        arrowKeys->SetActive(false);
        sWheelControl = true;
        place(sWheel, left ? -278.5f : 284.0f, -121.5f);
        place(accObject, left ? 333.0f : -328.0f, left ? -158.0f : -159.0f);
        place(brkObject, left ? 191.0f : -191.0f, left ? -184.0f : -183.0f);
        place(gearObject, left ? 347.0f : -347.0f, gearY);
        // The wheel may have taken its centre before it was moved here.
        if (steeringWheel) steeringWheel->TakeCenter();
        break;
    }
    case 2:
    case 3: {
        const bool left = controlType == 2;
        sWheel->SetActive(false);
        arrowKeys->SetActive(true);
        place(arrowKeys, left ? -29.0f : 507.0f, -34.0f);
        place(accObject, left ? 333.0f : -328.0f, left ? -158.0f : -159.0f);
        place(brkObject, left ? 191.0f : -191.0f, left ? -184.0f : -183.0f);
        place(gearObject, left ? 347.0f : -347.0f, gearY);
        break;
    }
    case 4:
        sWheel->SetActive(false);
        arrowKeys->SetActive(false);
        accelInput = true;
        place(brkObject, -304.0f, -184.0f);
        break;
    default:
        break; // a type the chooser never writes: nothing shown or moved, steering by the arrows only
    }
}

eng::Routine InputSystem::FindController() {
    co_await eng::EndOfFrame();
    controller = eng::FindObjectOfType<VehicleController2017>();
}

void InputSystem::Update() {
    if (!controller) return;

    if (!m_keySteering) {
        if (accelInput) steerInput = kTiltSteer * eng::Input::acceleration().x;
        if (sWheelControl && steeringWheel) steerInput = steeringWheel->GetClampedValue();
    }

    if (!firstTime) {
        controller->Move(motorInput, steerInput, handBrake);
    } else if (SoundOn() && !(startSound && startSound->isPlaying()) && continueSound &&
               !continueSound->isPlaying()) {
        // Keep the engine running before the first throttle press. Play restarts a playing source,
        // so it is asked for only when the sound is not already going.
        continueSound->Play();
    }

    RunBoost();
}

void InputSystem::RunBoost() {
    if (!CarBoost) {
        controller->Booster(false);
    } else if (bTime > 0) {
        bTime -= eng::Time::deltaTime();
        controller->Booster(true);
    } else {
        // The booster is used up: one less in stock. The car's boost goes off next frame.
        bTime = 0;
        CarBoost = false;
        const int stock = eng::Prefs::GetInt(keys::BoosterNo, 0) - 1;
        eng::Prefs::SetInt(keys::BoosterNo, stock);
        if (onBoostStock && onBoostStock(stock)) {
            // shown by the track's boosters
        } else if (auto textObject = eng::GameObject::FindWithTag("BoosterText")) {
            // A track without pick-ups still shows the stock on its boost text.
            if (auto text = textObject->GetComponent<eng::Text>()) text->text = "X " + std::to_string(stock);
        }
    }
}

void InputSystem::Throttle() {
    motorInput = reversing ? -1.0f : 1.0f;
    if (firstTime) {
        if (SoundOn()) PlayIfSet(startSound);
        StartCoroutine(firsttime(), "firsttime");
        firstTime = false;
    } else if (SoundOn()) {
        PlayIfSet(acceSound);
    }
}

eng::Routine InputSystem::firsttime() {
    co_await eng::WaitForSeconds(kClockDelaySeconds);
    if (!onClockStart) throw std::runtime_error("the level has no countdown to start");
    onClockStart();
}

void InputSystem::ThrottleRelease() {
    if (controllType == InputType::Mobile) motorInput = 0;
    // Resume the running sound; a playing one is left alone (Play would restart it).
    if (SoundOn() && eng::Time::timeScale() == 1.0f && continueSound && !continueSound->isPlaying())
        continueSound->Play();
}

void InputSystem::Steer(bool state) {
    steerInput = state ? 1.0f : -1.0f;
}

void InputSystem::SteerRelease() {
    if (controllType == InputType::Mobile) steerInput = 0;
}

void InputSystem::Brake(bool state) {
    handBrake = state;
}

void InputSystem::ToggleReversing() {
    reversing = !reversing;
    if (reverseImage) reverseImage->sprite = reversing ? reverseOnSprite : reverseOffSprite;
}

void InputSystem::boost(bool state) {
    if (eng::Prefs::GetInt(keys::BoosterNo, 0) < 1) return;
    CarBoost = state;
    if (bTime == 0) bTime = kBoostSeconds;
}

void InputSystem::ToggleObject(eng::Ref<eng::GameObject> target) {
    target->SetActive(!target->activeSelf());
}

void InputSystem::OpenDuro() {
    eng::Os::OpenURL(std::string(build::kStoreUrl) + build::kSiblingAppId);
}

void InputSystem::playClickSound() {
    if (SoundOn()) PlayIfSet(btnClick);
}

} // namespace game
