#pragma once
// Desktop driving: the keyboard and a gamepad press the same InputSystem operations as the on-screen
// pedals, arrows and buttons, so every rule of the touch controls (release in Keyboard mode, the sign
// of reverse at the next throttle, the boost stock) holds for them too. InputSystem adds this
// component to its own object; nothing in the scene is needed.
//
//   accelerator            W, Up arrow, gamepad right trigger
//   reverse throttle       S, Down arrow, gamepad left trigger (selects reverse while held, then
//                          drive again; releasing it is the accelerator's release)
//   steer left / right     A / D, Left / Right arrows, left stick, d-pad
//   handbrake (brake pedal) Space, gamepad A
//   boost (held)           Left or right Shift, gamepad X
//   gear (drive/reverse)   R, gamepad Y
//   back                   Escape (the engine's back key, handled by the level loader)
//   tilt (control type 4)  J / L (the engine's desktop tilt)
//
// Only changes are sent: while no key is held nothing is called, so the mouse on the on-screen
// controls works alongside.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class InputSystem;

class DesktopDriving : public eng::Behaviour {
    COMPONENT(DesktopDriving)
  public:
    /// Trigger or stick deflection that counts as pressed (0 .. 1), and the lower one that releases it.
    static constexpr float kPressAt = 0.5f;
    static constexpr float kReleaseAt = 0.3f;

    void Awake() override;
    void Update() override;

  private:
    enum class Pedal { None, Accelerator, Reverse };
    enum class SteerKey { None, Left, Right };

    /// What the keys and gamepad hold; `live` false: nothing is held (Input::anyKeyOrPad).
    Pedal HeldPedal(bool live);
    SteerKey HeldSteer(bool live);
    void SetPedal(InputSystem& in, Pedal next);
    void SetSteer(InputSystem& in, SteerKey next);

    eng::Ref<InputSystem> m_input;
    Pedal m_pedal = Pedal::None;
    SteerKey m_steer = SteerKey::None;
    bool m_brake = false;
    bool m_boost = false;
    bool m_reverseByKey = false; ///< reverse was selected by the reverse-throttle input
    // Analog inputs past kPressAt stay pressed until they fall below kReleaseAt.
    bool m_rightTrigger = false;
    bool m_leftTrigger = false;
    bool m_stickLeft = false;
    bool m_stickRight = false;
};

} // namespace game
