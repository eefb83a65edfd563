/*
 * Turns keys, triggers, stick and buttons into one pedal, one steering direction, a brake flag and
 * a boost flag each frame, and compares them with what was last sent. The Held methods decide what
 * is held; SetPedal and SetSteer pass a difference on to InputSystem. The gear toggle comes before
 * the pedals, so a throttle press in the same frame already gets the new sign.
 */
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
    // A trigger rising to 0.4 is not yet pressed, but one that reached 0.6 and eased back to 0.4
    // still is, so jitter around 0.5 sends no string of presses and releases.
    pressed = pressed ? value > DesktopDriving::kReleaseAt : value > DesktopDriving::kPressAt;
    return pressed;
}

bool AnyKey(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys)
        if (Input::GetKey(k)) return true;
    return false;
}

// With no key held and no gamepad (the usual frame of a touch or scripted run) every query below
// answers no: it is not asked.
float Axis(bool live, GamepadAxis axis) {
    return live ? Input::GetGamepadAxis(axis) : 0.0f;
}
bool Button(bool live, GamepadButton button) {
    return live && Input::GetGamepadButton(button);
}

} // namespace

void DesktopDriving::Awake() {
    m_input = GetComponent<InputSystem>();
}

DesktopDriving::Pedal DesktopDriving::HeldPedal(bool live) {
    // Both triggers' hysteresis is updated every frame, whatever the keys say.
    const bool rightTrigger = Hysteresis(m_rightTrigger, Axis(live, GamepadAxis::RightTrigger));
    const bool leftTrigger = Hysteresis(m_leftTrigger, Axis(live, GamepadAxis::LeftTrigger));
    const bool forward = (live && AnyKey({KeyCode::W, KeyCode::UpArrow})) || rightTrigger;
    const bool back = (live && AnyKey({KeyCode::S, KeyCode::DownArrow})) || leftTrigger;
    if (forward && back) return m_pedal == Pedal::None ? Pedal::Accelerator : m_pedal; // the first one held
    if (forward) return Pedal::Accelerator;
    if (back) return Pedal::Reverse;
    return Pedal::None;
}

DesktopDriving::SteerKey DesktopDriving::HeldSteer(bool live) {
    const float x = Axis(live, GamepadAxis::LeftX);
    const bool stickRight = Hysteresis(m_stickRight, x);
    // Negated, so that a push to the left passes the same positive thresholds: x = -0.6 presses
    // left only.
    const bool stickLeft = Hysteresis(m_stickLeft, -x);
    const bool right = (live && AnyKey({KeyCode::D, KeyCode::RightArrow})) ||
                       Button(live, GamepadButton::DpadRight) || stickRight;
    const bool left = (live && AnyKey({KeyCode::A, KeyCode::LeftArrow})) ||
                      Button(live, GamepadButton::DpadLeft) || stickLeft;
    // A second direction does not override the one already held. Unlike the pedals, both pressed
    // together from rest give no steering until one is let go.
    if (right && left) return m_steer == SteerKey::None ? SteerKey::None : m_steer;
    if (right) return SteerKey::Right;
    if (left) return SteerKey::Left;
    return SteerKey::None;
}

void DesktopDriving::Update() {
    if (!m_input) m_input = GetComponent<InputSystem>();
    if (!m_input) return;
    InputSystem& in = *m_input;

    // When this is false the axes read 0, which unlatches the triggers and stick, so pending
    // releases are still sent below.
    const bool live = Input::anyKeyOrPad();
    if (live && (Input::GetKeyDown(KeyCode::R) || Input::GetGamepadButtonDown(GamepadButton::Y))) {
        in.ToggleReversing();
        m_reverseByKey = false; // the gear is the player's choice now
    }

    SetPedal(in, HeldPedal(live));
    SetSteer(in, HeldSteer(live));

    const bool brake = (live && Input::GetKey(KeyCode::Space)) || Button(live, GamepadButton::A);
    if (brake != m_brake) {
        m_brake = brake;
        in.Brake(brake);
    }
    const bool boost =
        (live && AnyKey({KeyCode::LeftShift, KeyCode::RightShift})) || Button(live, GamepadButton::X);
    // Sent on a change only: holding the key past the end of a booster does not start the next
    // one, which takes a new press.
    if (boost != m_boost) {
        m_boost = boost;
        in.boost(boost);
    }
}

void DesktopDriving::SetPedal(InputSystem& in, Pedal next) {
    if (next == m_pedal) return;
    // Must run before the switch: Throttle takes its sign from the gear, so going straight from
    // reverse to accelerator would otherwise drive backwards.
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
        // If reverse was already selected, the flag stays false and letting go of the pedal leaves
        // the car in reverse.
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
    // Keeps InputSystem's Update from overwriting the steer with the wheel or tilt value while a
    // direction is held.
    in.SetKeySteering(next != SteerKey::None);
    if (next == SteerKey::None)
        in.SteerRelease();
    else
        in.Steer(next == SteerKey::Right);
}

} // namespace game
