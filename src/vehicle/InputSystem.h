#pragma once
// The driver controls of a level: the on-screen buttons (and the desktop keys and gamepad, through
// DesktopDriving) call the operations below; every frame the throttle, steer and handbrake are handed
// to the car, and the boost timer runs.
//
// Scene expectations (one InputSystem per level scene, on the same object as PauseMen):
//   - a UI text object named "LifeTxt" (the lives counter, "x2");
//   - `sWheel`: the wheel's container (with the SteeringWheel `steeringWheel` under it), `arrowKeys`:
//     the container of the two arrow buttons, `accObject`, `brkObject`, `gearObject`: the accelerator,
//     the brake pedal and the gear button. All five are RectTransform objects directly under the
//     controls' panel; their local positions are set from the stored "ControlType" at start (see
//     the table in InputSystem.cpp), so anchor them at the panel's centre;
//   - `reverseImage` on the gear button, with `reverseOffSprite` / `reverseOnSprite`;
//   - audio sources `acceSound`, `startSound`, `continueSound` (looped engine sound), `btnClick`;
//   - optional `needUpgradeDialog`;
//   - bindings: accelerator down -> Throttle, up -> ThrottleRelease; brake pedal down -> Brake(true),
//     up -> Brake(false); right arrow down -> Steer(true), left arrow down -> Steer(false), either up ->
//     SteerRelease; gear button click -> ToggleReversing; boost button down -> boost(true), up ->
//     boost(false);
//   - the car (a VehicleController2017) is spawned during the scene's start; it is looked up at the end
//     of the first frame. The level around the car listens through two hooks its components set:
//     the countdown (onClockStart) and the track boosters (onBoostStock, else the boost stock text
//     tagged "BoosterText" is written here).
#include <functional>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Sprite.h"

namespace eng {
class AudioSource;
class Image;
class Text;
} // namespace eng

namespace game {

class SteeringWheel;
class VehicleController2017;

/// Where the driving input comes from: `Mobile` resets a pedal's or an arrow's input on release,
/// `Keyboard` keeps it (and the pause menu hides the on-screen controls).
enum class InputType { Keyboard = 0, Mobile = 1 };

class InputSystem : public eng::Behaviour {
    COMPONENT(InputSystem)
  public:
    // ---- set in the scene ----
    InputType controllType = InputType::Mobile;
    bool autoSwitch = false;                       ///< `controllType` becomes Mobile at start
    eng::Ref<eng::Image> reverseImage;             ///< the gear button's picture
    std::shared_ptr<eng::Sprite> reverseOffSprite; ///< shown in drive
    std::shared_ptr<eng::Sprite> reverseOnSprite;  ///< shown in reverse
    eng::Ref<SteeringWheel> steeringWheel;         ///< the on-screen wheel
    eng::Ref<eng::GameObject> sWheel;              ///< the wheel's container
    eng::Ref<eng::GameObject> arrowKeys;           ///< the container of the two arrow buttons
    eng::Ref<eng::AudioSource> acceSound;          ///< played at every throttle press after the first
    eng::Ref<eng::AudioSource> startSound;         ///< engine start, at the first throttle press
    bool firstTime = true;                         ///< the throttle has not been pressed in this level yet
    eng::Ref<eng::AudioSource> continueSound;      ///< the engine's running sound (looped)
    eng::Ref<eng::GameObject> needUpgradeDialog;   ///< the need-upgrade notice (may be empty)
    eng::Ref<eng::AudioSource> btnClick;           ///< button click sound
    eng::Ref<eng::GameObject> gearObject;          ///< the gear (drive / reverse) button
    eng::Ref<eng::GameObject> accObject;           ///< the accelerator pedal
    eng::Ref<eng::GameObject> brkObject;           ///< the brake pedal

    /// Seconds of boost one booster gives.
    static constexpr float kBoostSeconds = 3.0f;
    /// Seconds between the first throttle press and the start of the countdown (scaled time).
    static constexpr float kClockDelaySeconds = 0.7f;
    /// Steer per g of sideways tilt.
    static constexpr float kTiltSteer = 1.5f;

    // ---- what the level hears from the controls (set by the level's components) ----
    /// kClockDelaySeconds after the first throttle press: the countdown starts (set by TimeDown).
    static inline std::function<void()> onClockStart;
    /// A booster was used up: the stock left (set by the track's BoosterRotation). Returns false
    /// when nothing shows it, so the controls write the stock text themselves.
    static inline std::function<bool(int stock)> onBoostStock;

    // ---- operations of the on-screen controls ----
    /// Accelerator down: throttle 1 (or -1 in reverse); the first press starts the engine and the clock.
    void Throttle();
    /// Accelerator up: throttle 0 (Mobile only); the running sound goes on when not paused.
    void ThrottleRelease();
    /// Arrow down: steer 1 (`state` true, right) or -1 (left).
    void Steer(bool state);
    /// Arrow up: steer 0 (Mobile only).
    void SteerRelease();
    /// Brake pedal: the car's handbrake on (`state` true) or off.
    void Brake(bool state);
    /// Gear button: drive <-> reverse; the sign applies from the next Throttle.
    void ToggleReversing();
    /// Boost button: with a booster in stock, boost on or off; a new boost gets kBoostSeconds.
    void boost(bool state);
    /// Switches `target`'s active flag.
    void ToggleObject(eng::Ref<eng::GameObject> target);
    /// Opens the store page of the promoted sibling app.
    void OpenDuro();
    void playClickSound();

    /// The first-throttle routine: starts the countdown kClockDelaySeconds later.
    eng::Routine firsttime();

    // ---- for the desktop keys and gamepad (DesktopDriving) ----
    /// While set, the on-screen wheel and the tilt leave the steer value to the Steer operations (a
    /// steering key is held), so keys and pads steer in every control type.
    void SetKeySteering(bool held) { m_keySteering = held; }

    // ---- read-only views (autopilot, tests) ----
    float GetMotorInput() const { return motorInput; }
    float GetSteerInput() const { return steerInput; }
    bool GetHandBrake() const { return handBrake; }
    bool IsReversing() const { return reversing; }
    bool IsBoosting() const { return CarBoost; }
    float BoostSecondsLeft() const { return bTime; }
    bool WheelSteering() const { return sWheelControl; }
    bool TiltSteering() const { return accelInput; }
    eng::Ref<VehicleController2017> Controller() const { return controller; }

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<InputSystem>& ops);
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    /// Start steps 1-4: lives text, auto switch, need-upgrade notice, layout.
    void SetUpLevel();
    void LayOutControls(int controlType);
    /// Waits for the end of the first frame (the car is spawned during start) and takes the car.
    eng::Routine FindController();
    void RunBoost();
    static bool SoundOn();

    // ---- run-time state ----
    eng::Ref<VehicleController2017> controller; ///< the car, found at the end of the first frame
    float motorInput = 0;                       ///< throttle handed to the car: 1, -1 or 0
    float steerInput = 0;                       ///< steer handed to the car, -1 .. 1 (tilt may exceed it)
    bool handBrake = false;                     ///< handbrake handed to the car
    bool reversing = false;                     ///< reverse selected with the gear button
    bool sWheelControl = false;                 ///< steering comes from the on-screen wheel
    bool accelInput = false;                    ///< steering comes from tilt
    eng::Ref<eng::Text> LifeTXT;                ///< the lives counter
    bool CarBoost = false;                      ///< boost requested
    float bTime = 0;                            ///< boost seconds left
    bool m_keySteering = false;                 ///< a desktop steering input is held
};

} // namespace game

template <>
struct eng::EnumNames<game::InputType> {
    static constexpr const char* names[] = {"Keyboard", "Mobile"};
};
