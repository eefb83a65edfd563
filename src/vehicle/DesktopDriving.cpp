#include "vehicle/DesktopDriving.h"

#include "platform/input/Input.h"
#include "vehicle/InputSystem.h"

namespace game {

REGISTER_COMPONENT(DesktopDriving)

namespace {

using eng::GamepadAxis;
using eng::GamepadButton;
using eng::Input;
using eng::KeyCode;

/// An analog input with a press and a lower release threshold.
bool Hysteresis(bool& pressed, float value) {
    pressed = pressed ? value > DesktopDriving::kReleaseAt : value > DesktopDriving::kPressAt;
    return pressed;
}

bool AnyKey(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys)
        if (Input::GetKey(k)) return true;
    return false;
}

} // namespace

void DesktopDriving::Awake() {
    m_input = GetComponent<InputSystem>();
}

DesktopDriving::Pedal DesktopDriving::HeldPedal() {
    // Both triggers' hysteresis is updated every frame, whatever the keys say.
    const bool rightTrigger = Hysteresis(m_rightTrigger, Input::GetGamepadAxis(GamepadAxis::RightTrigger));
    const bool leftTrigger = Hysteresis(m_leftTrigger, Input::GetGamepadAxis(GamepadAxis::LeftTrigger));
    const bool forward = AnyKey({KeyCode::W, KeyCode::UpArrow}) || rightTrigger;
    const bool back = AnyKey({KeyCode::S, KeyCode::DownArrow}) || leftTrigger;
    if (forward && back) return m_pedal == Pedal::None ? Pedal::Accelerator : m_pedal; // the first one held
    if (forward) return Pedal::Accelerator;
    if (back) return Pedal::Reverse;
    return Pedal::None;
}

DesktopDriving::SteerKey DesktopDriving::HeldSteer() {
    const float x = Input::GetGamepadAxis(GamepadAxis::LeftX);
    const bool stickRight = Hysteresis(m_stickRight, x);
    const bool stickLeft = Hysteresis(m_stickLeft, -x);
    const bool right = AnyKey({KeyCode::D, KeyCode::RightArrow}) ||
                       Input::GetGamepadButton(GamepadButton::DpadRight) || stickRight;
    const bool left = AnyKey({KeyCode::A, KeyCode::LeftArrow}) ||
                      Input::GetGamepadButton(GamepadButton::DpadLeft) || stickLeft;
    if (right && left) return m_steer == SteerKey::None ? SteerKey::None : m_steer;
    if (right) return SteerKey::Right;
    if (left) return SteerKey::Left;
    return SteerKey::None;
}

void DesktopDriving::Update() {
    if (!m_input) m_input = GetComponent<InputSystem>();
    if (!m_input) return;
    InputSystem& in = *m_input;

    if (Input::GetKeyDown(KeyCode::R) || Input::GetGamepadButtonDown(GamepadButton::Y)) {
        in.ToggleReversing();
        m_reverseByKey = false; // the gear is the player's choice now
    }

    SetPedal(in, HeldPedal());
    SetSteer(in, HeldSteer());

    const bool brake = Input::GetKey(KeyCode::Space) || Input::GetGamepadButton(GamepadButton::A);
    if (brake != m_brake) {
        m_brake = brake;
        in.Brake(brake);
    }
    const bool boost =
        AnyKey({KeyCode::LeftShift, KeyCode::RightShift}) || Input::GetGamepadButton(GamepadButton::X);
    if (boost != m_boost) {
        m_boost = boost;
        in.boost(boost);
    }
}

void DesktopDriving::SetPedal(InputSystem& in, Pedal next) {
    if (next == m_pedal) return;
    if (m_pedal == Pedal::Reverse && m_reverseByKey) {
        if (in.IsReversing()) in.ToggleReversing(); // back to drive
        m_reverseByKey = false;
    }
    m_pedal = next;
    switch (next) {
    case Pedal::Accelerator:
        in.Throttle();
        break;
    case Pedal::Reverse:
        if (!in.IsReversing()) {
            in.ToggleReversing();
            m_reverseByKey = true;
        }
        in.Throttle();
        break;
    case Pedal::None:
        in.ThrottleRelease();
        break;
    }
}

void DesktopDriving::SetSteer(InputSystem& in, SteerKey next) {
    if (next == m_steer) return;
    m_steer = next;
    in.SetKeySteering(next != SteerKey::None);
    if (next == SteerKey::None)
        in.SteerRelease();
    else
        in.Steer(next == SteerKey::Right);
}

} // namespace game
