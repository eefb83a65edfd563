#pragma once
// Input: keys, mouse, touches, axes, tilt and gamepads, read anywhere on the main thread.
//
// Every source ends in one queue of raw events: SDL events from the window (keyboard, mouse, touch,
// game controllers, window and app life-cycle events, see HandleSdlEvent) and injected events from
// scripts and tests (InjectKey, InjectTouch, InjectTilt...). The queue is applied once a frame, at frame
// step 1 (the input subsystem's BeginFrame, after the window has pumped SDL's events), so that
//   - GetKeyDown / GetKeyUp (and the mouse and gamepad equivalents) are true for exactly one frame;
//   - a press and a release that arrive in the same frame are both seen: the release waits for the
//     next frame (a tap is a Began frame, then an Ended frame);
//   - touch phases follow Began -> Moved/Stationary -> Ended/Canceled, one phase per frame.
//
// Coordinates: positions are drawable pixels from the TOP-LEFT corner of the window (x right, y down).
// The mouse acts as one touch on the desktop while its left button is held; touches synthesised by SDL
// from the mouse (and mouse events synthesised from touches) are not counted twice.
//
// The back key is KeyCode::Escape: the Escape key and a device's back button (Android's back key
// arrives as SDL_SCANCODE_AC_BACK) both drive it.
//
// Tilt (`acceleration`, in g, device frame: +x to the right of the screen, +y to its top, +z out of the
// screen; lying flat face up reads (0, 0, -1)): from a game controller's accelerometer when SDL reports
// one, from InjectTilt, or on a desktop from the keys J (tilt left, x toward -0.7) and L (tilt right, x
// toward +0.7), which ramp like a hand would. While J or L acts, the keys win over a sensor.
//
// App life cycle: SDL_APP_WILLENTERBACKGROUND / SDL_APP_DIDENTERFOREGROUND and, on a desktop, the window
// being minimised / restored call Runtime::BroadcastApplicationPause(true / false) (once per change).
// Losing keyboard focus releases every held key and button and cancels the mouse touch, so nothing
// sticks down while another window has the keyboard.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

union SDL_Event;

namespace eng {

template <class T>
struct EnumNames; // Fields.h: names of an enum's values, for scene fields of type KeyCode

/// Keys by their physical position (US layout names). The back key is Escape.
// clang-format off
enum class KeyCode : int {
    None = 0, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, Alpha0,
    Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9, UpArrow, DownArrow,
    LeftArrow, RightArrow, Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl,
    RightControl, LeftAlt, RightAlt, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Insert, Delete,
    Home, End, PageUp, PageDown, Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Comma,
    Period, Slash, Backslash, BackQuote, KeypadEnter, Count
};
// clang-format on

template <>
struct EnumNames<KeyCode> {
    // clang-format off
    static constexpr const char* names[] = {
        "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
        "S", "T", "U", "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5",
        "Alpha6", "Alpha7", "Alpha8", "Alpha9", "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "Space",
        "Return", "Escape", "Backspace", "Tab", "LeftShift", "RightShift", "LeftControl", "RightControl",
        "LeftAlt", "RightAlt", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
        "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Minus", "Equals", "LeftBracket",
        "RightBracket", "Semicolon", "Quote", "Comma", "Period", "Slash", "Backslash", "BackQuote",
        "KeypadEnter",
    };
    // clang-format on
};
static_assert(std::size(EnumNames<KeyCode>::names) == static_cast<size_t>(KeyCode::Count));

enum class TouchPhase {
    Began,      ///< the finger touched down this frame
    Moved,      ///< it moved this frame
    Stationary, ///< it is down and did not move this frame
    Ended,      ///< it was lifted this frame (last frame it is listed)
    Canceled,   ///< the system took it away (focus loss); last frame it is listed
};

struct Touch {
    int fingerId = 0;      ///< stable while the finger is down; the lowest free number (0, 1, ...) is given
    Vector2 position;      ///< drawable pixels from the top-left
    Vector2 deltaPosition; ///< pixels moved since the last frame (0 on Began)
    TouchPhase phase = TouchPhase::Began;
    bool fromMouse = false; ///< the desktop mouse's touch (left button held)
};

// clang-format off
enum class GamepadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder, DpadUp,
    DpadDown, DpadLeft, DpadRight, Count
};
// clang-format on
enum class GamepadAxis {
    LeftX,        ///< -1 left .. +1 right
    LeftY,        ///< -1 up .. +1 down (SDL's sign)
    RightX,       ///< -1 .. +1
    RightY,       ///< -1 up .. +1 down
    LeftTrigger,  ///< 0 .. 1
    RightTrigger, ///< 0 .. 1
    Count
};

class Input {
  public:
    // --- keys (held / went down this frame / went up this frame) -------------------------------------
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    /// False while no key is held and no gamepad is connected or injected: every key and gamepad
    /// query then answers no (0 for an axis), but GetKeyUp for a key let go this frame. A quick test
    /// before asking many of them (a key pressed this frame is held in it).
    static bool anyKeyOrPad();

    // --- mouse (button 0 left, 1 right, 2 middle; other numbers are never down) ----------------------
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// Last known pointer position, drawable pixels from the top-left.
    static Vector2 mousePosition();

    // --- touches (this frame's list; the mouse is one of them while its left button is held) ----------
    static int touchCount();
    /// Touch `index` (0 .. touchCount-1) of this frame. Throws std::out_of_range on a bad index.
    static Touch GetTouch(int index);
    /// This frame's touches, in the order they began (the UI consumes this list).
    static const std::vector<Touch>& touches();

    // --- axes --------------------------------------------------------------------------------------------
    /// "Horizontal", "Vertical": arrows / WASD (smoothed: 3 units/s toward the keys, 3 units/s back to
    /// 0, snapping through 0 on a reversal) or the first gamepad's left stick (dead zone 0.19), -1 .. 1.
    /// "Mouse X", "Mouse Y": 0.1 × this frame's drag in pixels of the first touch (else the mouse's
    /// movement); Mouse Y is positive upward. "Mouse ScrollWheel": 0.1 × the wheel's y.
    /// Throws std::invalid_argument for any other name.
    static float GetAxis(std::string_view axisName);
    /// As GetAxis, without smoothing: keys give -1, 0 or 1.
    static float GetAxisRaw(std::string_view axisName);
    static constexpr float kMouseSensitivity = 0.1f;   ///< axis units per pixel
    static constexpr float kKeyAxisSensitivity = 3.0f; ///< units/s toward the pressed direction
    static constexpr float kKeyAxisGravity = 3.0f;     ///< units/s back to 0
    static constexpr float kStickDeadZone = 0.19f;

    // --- tilt -------------------------------------------------------------------------------------------
    /// Device acceleration in g (see the header comment for the frame). Flat at rest: (0, 0, -1).
    static Vector3 acceleration();
    static constexpr KeyCode kTiltLeftKey = KeyCode::J;
    static constexpr KeyCode kTiltRightKey = KeyCode::L;
    static constexpr float kKeyTiltMax = 0.7f;  ///< g of sideways tilt while J or L is held
    static constexpr float kKeyTiltRate = 2.8f; ///< g/s of the ramp

    // --- gamepads (SDL game controllers; pad 0 is the first connected) -------------------------------
    static int gamepadCount();
    static bool GetGamepadButton(GamepadButton button, int pad = 0);
    static bool GetGamepadButtonDown(GamepadButton button, int pad = 0);
    static bool GetGamepadButtonUp(GamepadButton button, int pad = 0);
    /// Sticks -1 .. 1, triggers 0 .. 1 (no dead zone here); 0 for a pad that is not connected.
    static float GetGamepadAxis(GamepadAxis axis, int pad = 0);

    // --- injected input (scripts, tests): the same queue as real input, applied at the next frame ------
    static void InjectKey(KeyCode key, bool down);
    /// `id` becomes the touch's fingerId. Began and Ended/Canceled start and end it; Moved moves it
    /// (Stationary is taken as Moved). x, y in drawable pixels from the top-left.
    static void InjectTouch(int id, TouchPhase phase, float x, float y);
    static void InjectTilt(float x, float y, float z);
    /// Mouse: a button press/release at (x, y) (button 0 also drives the mouse touch), and a move.
    static void InjectMouseButton(int button, bool down, float x, float y);
    static void InjectMouseMove(float x, float y);
    /// Gamepad `pad` (0 .. 3, as GetGamepadButton's): a pad not connected yet is connected by the event
    /// (with any lower-numbered pads missing, idle), as a real controller's first event would. Pads
    /// from SDL connected later come after it. Other pad numbers are ignored.
    static void InjectGamepadButton(GamepadButton button, bool down, int pad = 0);
    /// Sticks -1 .. 1, triggers 0 .. 1 (clamped; NaN reads 0). No dead zone, as SDL's raw value.
    static void InjectGamepadAxis(GamepadAxis axis, float value, int pad = 0);

    // --- plumbing -------------------------------------------------------------------------------------
    /// Takes one SDL event into the queue (the input subsystem subscribes this to the window).
    static void HandleSdlEvent(const SDL_Event& e);
    /// Applies the queued events; `dt` unscaled seconds since the last frame. Called by the input
    /// subsystem at frame step 1; tests without a Runtime may call it.
    static void NewFrame(float dt);
    /// Forgets all state and queued events (start and end of a run).
    static void Reset();

    /// "Escape", "UpArrow", "A", "Alpha1", ... (case-insensitive; "Esc", "Enter", "Back" are accepted
    /// too). Empty for an unknown name.
    static std::optional<KeyCode> KeyCodeFromName(std::string_view name);
};

} // namespace eng
