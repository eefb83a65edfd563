/*
 * Turns keyboard, mouse, touch, gamepad and tilt events into a state that stays fixed for a whole
 * frame and that the queries read. SDL events and injected ones are translated into one raw queue
 * and change nothing until NewFrame applies them in order, so both take the same path. A press and
 * a release of the same thing never land in one frame: the second waits in the queue, so even a
 * very quick tap is seen. NewFrame must run once per frame before the queries. All of it shares
 * one state object, used without a lock.
 */
#include "platform/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Screen.h"

namespace eng {

namespace {

// Button 0 is left, 1 right and 2 middle, which is the numbering HandleSdlEvent maps SDL's buttons
// to.
constexpr int kMouseButtons = 3;
constexpr int kMaxTouches = 10;
constexpr int kMaxPads = 4;
constexpr int kButtonCount = static_cast<int>(GamepadButton::Count);
constexpr int kAxisCount = static_cast<int>(GamepadAxis::Count);

// `down` and `up` are never both set: ApplyButton refuses the opposite edge until NewFrame has
// cleared the first one. `held` lasts across frames, the other two for one frame.
struct ButtonState {
    bool held = false;
    bool down = false; ///< went down this frame
    bool up = false;   ///< went up this frame
};

/// One raw event in the queue. `code` is a key, a button or an axis; `id` a finger or a pad.
struct RawEvent {
    enum Kind {
        Key,
        MouseButton, ///< code button, down, x y (position), synthetic: from a touch (no mouse touch)
        MouseMove,   ///< x y position, synthetic as above
        MouseWheel,  ///< x y
        TouchDown,   ///< id (source key), x y
        TouchMove,
        TouchUp,
        TouchCancel,
        Tilt, ///< x y z in g (injected)
        TiltClear,
        PadAdded,   ///< id instance, code device index (-1: none to open)
        PadRemoved, ///< id instance
        PadButton,  ///< id instance (synthetic: id is a pad number, injected), code button, down
        PadAxis,    ///< id instance (synthetic as above), code axis, x value
        PadSensor,  ///< id instance, x y z in g (device frame)
        AppPause,   ///< down: true paused
        FocusLost,
    };
    Kind kind;
    int code = 0;
    bool down = false;
    bool synthetic = false;
    int64_t id = 0;
    float x = 0, y = 0, z = 0;
};

/// Where a touch comes from: an SDL finger, the mouse, or an injected id.
enum class TouchSource { Finger, Mouse, Injected };

// A tracked touch, found again by source and sourceId together. It stays listed for the frame in
// which it ended or was cancelled and is dropped at the start of the next NewFrame.
struct TouchState {
    Touch touch;
    TouchSource source = TouchSource::Finger;
    int64_t sourceId = 0;
    Vector2 framePosition; ///< position at the start of the frame
};

// A pad's number for callers is its place in State::pads, so removing one moves those behind it
// down by one. `instance` is the identity that stays the same.
struct Pad {
    int32_t instance = -1;
    // Owned by the entry in State::pads, though copying a Pad copies only the pointer. ClosePad
    // must run before the entry goes away, or the controller stays open.
    SDL_GameController* handle = nullptr;
    std::array<ButtonState, kButtonCount> buttons{};
    std::array<float, kAxisCount> axes{};
    bool hasAccel = false;
};

// Everything that lasts between frames. Reset replaces it as a whole, so a new field needs only a
// default value here to be reset as well.
struct State {
    std::vector<RawEvent> queue;
    std::array<ButtonState, static_cast<size_t>(KeyCode::Count)> keys{};
    std::array<ButtonState, kMouseButtons> mouse{};
    Vector2 mousePos;
    Vector2 mouseFramePos;
    Vector2 mouseDelta;
    Vector2 scroll;
    std::vector<TouchState> touchStates;
    std::vector<Touch> touches; ///< this frame's list (what touches() returns)
    std::vector<Pad> pads;
    float keyAxis[2] = {0, 0}; ///< smoothed Horizontal, Vertical from keys
    float keyTilt = 0;         ///< g
    bool sensorValid = false;  ///< a pad's accelerometer or an injected tilt has given a value
    bool injectedTilt = false;
    // Gravity for a device lying flat. It is read only while sensorValid is set; otherwise
    // acceleration() works out its vector from keyTilt.
    Vector3 sensor{0, 0, -1};
    bool paused = false;
    int32_t nextInjectedPad = -2; ///< instance ids of injected pads count down, clear of SDL's (>= 0)
    int keysHeld = 0;             ///< keys whose `held` is set
    bool edges = false;           ///< some button's `down` or `up` is set (cleared at the next frame)
};

State& S() {
    static State s;
    return s;
}

// --- key names and SDL scancodes ---------------------------------------------------------------------

KeyCode FromScancode(SDL_Scancode sc) {
    // Letters map by offset, which needs both enums to keep A to Z consecutive and in the same
    // order: C is 2 past A in both.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
    // SDL places 0 after 9, so the offset covers only 1 to 9 and 0 has its own case below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    case SDL_SCANCODE_0:
        return KeyCode::Alpha0;
    case SDL_SCANCODE_UP:
        return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN:
        return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT:
        return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT:
        return KeyCode::RightArrow;
    case SDL_SCANCODE_SPACE:
        return KeyCode::Space;
    case SDL_SCANCODE_RETURN:
        return KeyCode::Return;
    case SDL_SCANCODE_ESCAPE:
        return KeyCode::Escape;
    case SDL_SCANCODE_AC_BACK:
        return KeyCode::Escape; // a device's back button is the back key
    case SDL_SCANCODE_BACKSPACE:
        return KeyCode::Backspace;
    case SDL_SCANCODE_TAB:
        return KeyCode::Tab;
    case SDL_SCANCODE_LSHIFT:
        return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL:
        return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL:
        return KeyCode::RightControl;
    case SDL_SCANCODE_LALT:
        return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT:
        return KeyCode::RightAlt;
    case SDL_SCANCODE_INSERT:
        return KeyCode::Insert;
    case SDL_SCANCODE_DELETE:
        return KeyCode::Delete;
    case SDL_SCANCODE_HOME:
        return KeyCode::Home;
    case SDL_SCANCODE_END:
        return KeyCode::End;
    case SDL_SCANCODE_PAGEUP:
        return KeyCode::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
        return KeyCode::PageDown;
    case SDL_SCANCODE_MINUS:
        return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS:
        return KeyCode::Equals;
    case SDL_SCANCODE_LEFTBRACKET:
        return KeyCode::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
        return KeyCode::RightBracket;
    case SDL_SCANCODE_SEMICOLON:
        return KeyCode::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
        return KeyCode::Quote;
    case SDL_SCANCODE_COMMA:
        return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD:
        return KeyCode::Period;
    case SDL_SCANCODE_SLASH:
        return KeyCode::Slash;
    case SDL_SCANCODE_BACKSLASH:
        return KeyCode::Backslash;
    case SDL_SCANCODE_GRAVE:
        return KeyCode::BackQuote;
    case SDL_SCANCODE_KP_ENTER:
        return KeyCode::KeypadEnter;
    // HandleSdlEvent drops keys that come out as None, so a key without a mapping never reaches
    // the queue.
    default:
        return KeyCode::None;
    }
}

// Gives the slot in State::keys, or -1 for value 0 and for anything outside the enum. The queries
// then answer false and Apply discards the event.
int KeyIndex(KeyCode k) {
    int i = static_cast<int>(k);
    return (i > 0 && i < static_cast<int>(KeyCode::Count)) ? i : -1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts to unsigned char are needed because std::tolower is undefined for negative values,
    // which a plain char may hold for non-ASCII bytes.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// --- applying events ---------------------------------------------------------------------------------

/// Applies a press or release; false when it must wait for the next frame (a release of a key that
/// went down this frame, or a press of one that went up this frame).
bool ApplyButton(ButtonState& b, bool down) {
    // Press, release, press arriving in one frame takes three: the first press applies now, the
    // release next frame because `down` is set, and the second press the frame after because `up`
    // is set.
    if (down) {
        if (b.held) return true; // auto-repeat or a second source: already down
        if (b.up) return false;
        b.held = true;
        b.down = true;
    } else {
        // Releasing something that is not held counts as done. Returning false here would keep the
        // event in the queue for good.
        if (!b.held) return true;
        if (b.down) return false;
        b.held = false;
        b.up = true;
    }
    // NewFrame clears the edges only when this flag is set. Code that set `down` or `up` without
    // it would leave that edge showing in later frames.
    S().edges = true;
    return true;
}

/// ApplyButton for a key, counting the keys held.
bool ApplyKey(ButtonState& k, bool down) {
    // The count moves by the change in `held`: +1 for a new press, -1 for a release, 0 for a
    // repeat or a deferred event. Keys must change through here, or anyKeyOrPad() goes by a wrong
    // count.
    const bool was = k.held;
    const bool applied = ApplyButton(k, down);
    S().keysHeld += static_cast<int>(k.held) - static_cast<int>(was);
    return applied;
}

// Also finds touches that finished this frame. The pointer is good only until touchStates grows or
// is pruned.
TouchState* FindTouch(TouchSource src, int64_t id) {
    for (auto& t : S().touchStates)
        if (t.source == src && t.sourceId == id) return &t;
    return nullptr;
}

// Takes the smallest number no listed touch uses: with 0 and 2 in use the next finger gets 1. A
// finished touch keeps its number until NewFrame drops it, so two entries in one frame don't get
// the same number from here.
int FreeFingerId() {
    for (int id = 0;; ++id) {
        bool used = false;
        for (auto& t : S().touchStates)
            used |= t.touch.fingerId == id;
        if (!used) return id;
    }
}

/// Touch down / move / up / cancel from a source; false when it must wait for the next frame.
bool ApplyTouch(TouchSource src, int64_t id, RawEvent::Kind kind, Vector2 pos) {
    auto& s = S();
    TouchState* t = FindTouch(src, id);
    const bool finished =
        t && (t->touch.phase == TouchPhase::Ended || t->touch.phase == TouchPhase::Canceled);
    switch (kind) {
    case RawEvent::TouchDown:
        if (finished) return false; // the same finger again: after this frame's Ended
        if (t) {
            t->touch.position = pos; // already down: a move
            return true;
        }
        // The extra finger's event is used up, not deferred. Its later moves and release find no
        // entry and are ignored too, so it stays unseen even if another finger lifts.
        if (static_cast<int>(s.touchStates.size()) >= kMaxTouches) return true; // more fingers than tracked
        {
            TouchState n;
            n.source = src;
            n.sourceId = id;
            // An injected touch keeps the id its caller chose, so a test can look for it; fingers
            // and the mouse get the smallest free number.
            n.touch.fingerId = src == TouchSource::Injected ? static_cast<int>(id) : FreeFingerId();
            n.touch.position = pos;
            n.touch.phase = TouchPhase::Began;
            n.touch.fromMouse = src == TouchSource::Mouse;
            n.framePosition = pos;
            s.touchStates.push_back(n);
        }
        return true;
    case RawEvent::TouchMove:
        // Only the position changes here. NewFrame decides between Moved and Stationary once all
        // events are in, so many moves in one frame add up to a single delta.
        if (t && !finished) t->touch.position = pos;
        return true;
    case RawEvent::TouchUp:
    case RawEvent::TouchCancel:
        if (!t || finished) return true;
        if (t->touch.phase == TouchPhase::Began) return false; // a tap: let Began be seen for a frame
        t->touch.position = pos;
        t->touch.phase = kind == RawEvent::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
        return true;
    default:
        return true;
    }
}

// SDL pads are matched by instance id. With `create`, an unknown instance gets an entry unless
// kMaxPads are connected. The pointer goes stale as soon as a pad is added or removed.
Pad* FindPad(int64_t instance, bool create) {
    auto& pads = S().pads;
    for (auto& p : pads)
        if (p.instance == instance) return &p;
    if (!create || static_cast<int>(pads.size()) >= kMaxPads) return nullptr;
    Pad p;
    p.instance = static_cast<int32_t>(instance);
    pads.push_back(p);
    return &pads.back();
}

/// Pad number `index` for an injected event, connecting pads up to it; null for a bad number.
Pad* InjectedPad(int64_t index) {
    auto& s = S();
    if (index < 0 || index >= kMaxPads) return nullptr;
    // Injecting for pad 2 with none connected creates pads 0, 1 and 2, with instance ids -2, -3
    // and -4. If a real pad already has that number, the injected event drives it instead.
    while (static_cast<int64_t>(s.pads.size()) <= index) {
        Pad p;
        p.instance = s.nextInjectedPad--;
        s.pads.push_back(p);
    }
    return &s.pads[static_cast<size_t>(index)];
}

void ClosePad(Pad& p) {
    if (p.handle) SDL_GameControllerClose(p.handle);
    p.handle = nullptr;
}

// Only ever clears the flag, once neither a pad's accelerometer nor an injected tilt is left; a
// new reading sets it again. It must follow each removal of a source, or acceleration() would go
// on returning the last reading.
void RefreshSensorFlag() {
    auto& s = S();
    bool any = false;
    for (auto& p : s.pads)
        any |= p.hasAccel;
    if (!any && !s.injectedTilt) s.sensorValid = false;
}

/// Key of the thing an event acts on, so later events for it wait behind a deferred one.
int64_t BlockKey(const RawEvent& e) {
    // The part from bit 40 up tells the kinds apart and the bits below name the key, button or
    // touch. All events of one touch share a key, so a move cannot overtake its deferred touch
    // down. Pad buttons put the pad in bits 8 to 23 and the button under it. The default, -1,
    // means the event neither blocks others nor is blocked.
    switch (e.kind) {
    case RawEvent::Key:
        return (1ll << 40) | e.code;
    case RawEvent::MouseButton:
        return (2ll << 40) | e.code;
    case RawEvent::TouchDown:
    case RawEvent::TouchMove:
    case RawEvent::TouchUp:
    case RawEvent::TouchCancel:
        return (3ll << 40) ^ e.id;
    case RawEvent::PadButton:
        return (4ll << 40) | ((e.id & 0xffff) << 8) | e.code;
    default:
        return -1;
    }
}

// Source ids of touches inside the queue: SDL fingers, the mouse (0) and injected ids live in separate
// ranges of RawEvent::id so that one block key covers one touch.
constexpr int64_t kMouseTouchId = 1ll << 36;
// Injected ids are stored as this base plus 2^20 plus the id, so negative ids down to -2^20 still
// fall at or above the base and are recognised as injected.
constexpr int64_t kInjectedBase = 1ll << 37;
// Keeps the low 36 bits, which makes the id non-negative and below kMouseTouchId, so a finger
// cannot be taken for the mouse or an injected touch.
int64_t FingerSourceKey(int64_t fingerId) {
    return fingerId & ((1ll << 36) - 1);
}

TouchSource SourceOf(int64_t key) {
    if (key == kMouseTouchId) return TouchSource::Mouse;
    if (key >= kInjectedBase) return TouchSource::Injected;
    return TouchSource::Finger;
}
// Undoes the offset InjectTouch adds: id 7 is queued as base + 2^20 + 7 and comes back as 7.
// Finger and mouse keys are used as they are.
int64_t SourceId(int64_t key) {
    return key >= kInjectedBase ? key - kInjectedBase - (1ll << 20) : key;
}

// Returns false only when the event has to wait for the next frame. Events that are invalid or
// have nothing to act on return true, since false would put them back in the queue every frame.
bool Apply(const RawEvent& e) {
    auto& s = S();
    switch (e.kind) {
    case RawEvent::Key: {
        int i = KeyIndex(static_cast<KeyCode>(e.code));
        return i < 0 || ApplyKey(s.keys[i], e.down);
    }
    case RawEvent::MouseButton: {
        if (e.code < 0 || e.code >= kMouseButtons) return true;
        auto& b = s.mouse[e.code];
        // Check before changing anything: the button and its touch move together.
        if (e.down ? (!b.held && b.up) : (b.held && b.down)) return false;
        // The result can be ignored because the test above has ruled out a deferral. Applying the
        // touch first and then deferring the button would run the touch twice.
        ApplyButton(b, e.down);
        s.mousePos = {e.x, e.y};
        // The left button doubles as a touch, so code that reads only touches works with a mouse.
        // The other buttons do not.
        if (e.code == 0 && !e.synthetic)
            ApplyTouch(TouchSource::Mouse, kMouseTouchId, e.down ? RawEvent::TouchDown : RawEvent::TouchUp,
                       s.mousePos);
        return true;
    }
    case RawEvent::MouseMove:
        s.mousePos = {e.x, e.y};
        // A mouse moving with no button held is no touch, so only the pointer position follows it.
        if (!e.synthetic && s.mouse[0].held)
            ApplyTouch(TouchSource::Mouse, kMouseTouchId, RawEvent::TouchMove, s.mousePos);
        return true;
    case RawEvent::MouseWheel:
        // Several wheel events in a frame add up; NewFrame sets the sum back to zero before it
        // applies the next batch.
        s.scroll += Vector2{e.x, e.y};
        return true;
    case RawEvent::TouchDown:
    case RawEvent::TouchMove:
    case RawEvent::TouchUp:
    case RawEvent::TouchCancel:
        return ApplyTouch(SourceOf(e.id), SourceId(e.id), e.kind, {e.x, e.y});
    case RawEvent::Tilt:
        s.sensor = {e.x, e.y, e.z};
        s.sensorValid = true;
        s.injectedTilt = true;
        return true;
    case RawEvent::TiltClear:
        s.injectedTilt = false;
        RefreshSensorFlag();
        return true;
    case RawEvent::PadAdded: {
        if (FindPad(e.id, false)) return true;
        Pad* p = FindPad(e.id, true);
        if (!p) return true;
        // Without a device index to open, the pad is still listed and counted but has no handle
        // and no accelerometer.
        if (e.code >= 0) {
            p->handle = SDL_GameControllerOpen(e.code);
            // The sensor must be switched on before SDL sends its readings, and the call returns 0
            // on success. hasAccel is set only then, and PadSensor events are ignored without it.
            if (p->handle && SDL_GameControllerHasSensor(p->handle, SDL_SENSOR_ACCEL) &&
                SDL_GameControllerSetSensorEnabled(p->handle, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
                p->hasAccel = true;
            }
            const char* name = p->handle ? SDL_GameControllerName(p->handle) : nullptr;
            Log::Info(std::string("Input: gamepad connected: ") + (name ? name : "unnamed") +
                      (p->hasAccel ? " (with accelerometer)" : ""));
        }
        return true;
    }
    case RawEvent::PadRemoved: {
        auto& pads = s.pads;
        for (auto it = pads.begin(); it != pads.end(); ++it)
            if (it->instance == e.id) {
                // The handle is closed while the entry still exists, and the loop stops right
                // after the erase because that invalidates the iterator.
                ClosePad(*it);
                pads.erase(it);
                Log::Info("Input: gamepad disconnected");
                break;
            }
        RefreshSensorFlag();
        return true;
    }
    case RawEvent::PadButton: {
        // An SDL event names the pad by instance id, an injected one by its number. A pad heard
        // from before it was announced gets its entry here.
        Pad* p = e.synthetic ? InjectedPad(e.id) : FindPad(e.id, true);
        if (!p || e.code < 0 || e.code >= kButtonCount) return true;
        return ApplyButton(p->buttons[e.code], e.down);
    }
    case RawEvent::PadAxis: {
        Pad* p = e.synthetic ? InjectedPad(e.id) : FindPad(e.id, true);
        if (p && e.code >= 0 && e.code < kAxisCount) p->axes[e.code] = e.x;
        return true;
    }
    case RawEvent::PadSensor: {
        // While a tilt is injected it wins, so a real pad's steady stream of readings cannot
        // overwrite it.
        if (Pad* p = FindPad(e.id, false); p && p->hasAccel && !s.injectedTilt) {
            s.sensor = {e.x, e.y, e.z};
            s.sensorValid = true;
        }
        return true;
    }
    case RawEvent::FocusLost: {
        // Lets go of whatever is held when the window loses focus, as a release made elsewhere may
        // not arrive here. Keys and buttons that went down in this same frame are passed over,
        // because ApplyButton would refuse their release.
        for (auto& k : s.keys)
            if (k.held && !k.down) ApplyKey(k, false);
        for (auto& m : s.mouse)
            if (m.held && !m.down) ApplyButton(m, false);
        // The mouse's touch is cancelled, not ended, so a drag cut short does not look like a
        // finished one. Finger and injected touches carry on.
        for (auto& t : s.touchStates)
            if (t.source == TouchSource::Mouse && t.touch.phase != TouchPhase::Began &&
                t.touch.phase != TouchPhase::Ended)
                t.touch.phase = TouchPhase::Canceled;
        return true;
    }
    case RawEvent::AppPause:
        return true; // handled after the frame's state is built
    }
    return true;
}

// Gives -1, 0 or 1. Two keys for the same direction count once, and opposite directions cancel out
// to 0.
float KeyAxisTarget(KeyCode plusA, KeyCode plusB, KeyCode minusA, KeyCode minusB) {
    float v = 0;
    if (Input::GetKey(plusA) || Input::GetKey(plusB)) v += 1;
    if (Input::GetKey(minusA) || Input::GetKey(minusB)) v -= 1;
    return v;
}

// Takes the strongest deflection over all pads, so any pad can steer. `sign` flips the axis for
// callers that want up as positive.
float StickValue(GamepadAxis axis, float sign) {
    float best = 0;
    for (auto& p : S().pads) {
        float v = p.axes[static_cast<int>(axis)] * sign;
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    float m = std::fabs(best);
    if (m < Input::kStickDeadZone) return 0;
    // Rescales what lies beyond the dead zone to 0..1, so the value starts at 0 at the edge
    // instead of jumping. With a dead zone of 0.2, a deflection of 0.6 would give (0.6 - 0.2) /
    // 0.8 = 0.5.
    float scaled = (m - Input::kStickDeadZone) / (1 - Input::kStickDeadZone);
    return std::copysign(std::min(scaled, 1.0f), best);
}

// Stops at the target and never passes it. `step` must not be negative, which NewFrame ensures by
// setting a bad dt to 0.
float MoveToward(float v, float target, float step) {
    if (v < target) return std::min(v + step, target);
    return std::max(v - step, target);
}

void UpdateKeyAxis(float& v, float target, float dt) {
    if (target != 0 && v != 0 && (target > 0) != (v > 0)) v = 0; // snap through 0 on a reversal
    // Sensitivity is the rate towards a pressed direction and gravity the rate back to 0 once the
    // keys are released.
    v = MoveToward(v, target, (target != 0 ? Input::kKeyAxisSensitivity : Input::kKeyAxisGravity) * dt);
}

// Mouse events come in window units while the game works in pixels. A window 800 units wide with
// 1600 pixels gives sx = 2, so x = 100 becomes 200. Without a window, or with a size of zero, the
// scale stays 1.
float PixelScaleFor(uint32_t windowId, float& sx, float& sy) {
    sx = sy = 1;
    SDL_Window* w = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!w) return 0;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    if (ww > 0 && wh > 0 && pw > 0 && ph > 0) {
        sx = static_cast<float>(pw) / static_cast<float>(ww);
        sy = static_cast<float>(ph) / static_cast<float>(wh);
    }
    return 1;
}

void Push(const RawEvent& e) {
    auto& q = S().queue;
    // Once 4096 events wait, new ones are dropped and the older ones keep their order.
    if (q.size() < 4096) q.push_back(e); // a frame that never ends must not grow the queue forever
}

} // namespace

// --- queries -------------------------------------------------------------------------------------------

bool Input::anyKeyOrPad() {
    // A connected pad is enough to make this true, even with no button pressed; for keys, at least
    // one must be held.
    const auto& s = S();
    return s.keysHeld > 0 || !s.pads.empty();
}

bool Input::GetKey(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && S().keys[i].held;
}
bool Input::GetKeyDown(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && S().keys[i].down;
}
bool Input::GetKeyUp(KeyCode key) {
    int i = KeyIndex(key);
    return i >= 0 && S().keys[i].up;
}

bool Input::GetMouseButton(int button) {
    return button >= 0 && button < kMouseButtons && S().mouse[button].held;
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < kMouseButtons && S().mouse[button].down;
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < kMouseButtons && S().mouse[button].up;
}
Vector2 Input::mousePosition() {
    return S().mousePos;
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    auto& t = S().touches;
    // An index is valid only for the current frame's list, so a loop should read touchCount() anew
    // each frame.
    if (index < 0 || index >= static_cast<int>(t.size()))
        throw std::out_of_range("Input.GetTouch: index " + std::to_string(index) +
                                " out of range (touchCount " + std::to_string(t.size()) + ")");
    return t[static_cast<size_t>(index)];
}
// Refers to the live list, which NewFrame clears and refills. Copy it to keep touches beyond the
// frame.
const std::vector<Touch>& Input::touches() {
    return S().touches;
}

namespace {
enum class AxisId { Horizontal, Vertical, MouseX, MouseY, Wheel };
// Names are matched exactly, including case and spaces. Any other name throws, so a misspelt axis
// shows up at once instead of reading as 0.
AxisId ParseAxis(std::string_view name) {
    if (name == "Horizontal") return AxisId::Horizontal;
    if (name == "Vertical") return AxisId::Vertical;
    if (name == "Mouse X") return AxisId::MouseX;
    if (name == "Mouse Y") return AxisId::MouseY;
    if (name == "Mouse ScrollWheel") return AxisId::Wheel;
    throw std::invalid_argument("Input axis '" + std::string(name) + "' is not set up");
}
Vector2 PointerDelta() {
    auto& s = S();
    // While there is a touch, the first one replaces the mouse. This includes the touch made by
    // the left button, whose delta is 0 in the frame it begins.
    return s.touches.empty() ? s.mouseDelta : s.touches.front().deltaPosition;
}
float AxisValue(std::string_view name, bool raw) {
    auto& s = S();
    switch (ParseAxis(name)) {
    case AxisId::Horizontal:
    case AxisId::Vertical: {
        bool h = ParseAxis(name) == AxisId::Horizontal;
        // SDL reports a stick pushed down as positive, so LeftY is negated to make up positive
        // like the Up key.
        float stick = h ? StickValue(GamepadAxis::LeftX, 1) : StickValue(GamepadAxis::LeftY, -1);
        float keys = raw ? (h ? KeyAxisTarget(KeyCode::RightArrow, KeyCode::D, KeyCode::LeftArrow, KeyCode::A)
                              : KeyAxisTarget(KeyCode::UpArrow, KeyCode::W, KeyCode::DownArrow, KeyCode::S))
                         : s.keyAxis[h ? 0 : 1];
        // The stronger input wins and the two are not added, so stick and keys together stay
        // within -1..1. On a tie the keys win.
        return std::fabs(stick) > std::fabs(keys) ? stick : keys;
    }
    case AxisId::MouseX:
        return PointerDelta().x * Input::kMouseSensitivity;
    case AxisId::MouseY:
        // Pointer positions grow downwards, so the sign is turned to make an upward movement
        // positive.
        return -PointerDelta().y * Input::kMouseSensitivity;
    case AxisId::Wheel:
        return s.scroll.y * Input::kMouseSensitivity;
    }
    return 0;
}
} // namespace

float Input::GetAxis(std::string_view axisName) {
    return AxisValue(axisName, false);
}
float Input::GetAxisRaw(std::string_view axisName) {
    return AxisValue(axisName, true);
}

Vector3 Input::acceleration() {
    auto& s = S();
    // Tilt keys override any sensor while they act or return to rest. The vector keeps length 1: a
    // keyTilt of 0.6 gives (0.6, 0, -0.8). The max keeps the square root from getting a negative
    // value if x passes 1.
    if (s.keyTilt != 0 || !s.sensorValid) {
        float x = s.keyTilt;
        return {x, 0, -std::sqrt(std::max(0.0f, 1 - x * x))};
    }
    return s.sensor;
}

int Input::gamepadCount() {
    return static_cast<int>(S().pads.size());
}
namespace {
// Null for a bad pad number or button, which the three queries below turn into false, so asking
// about a pad that is not connected is fine.
const ButtonState* PadButtonState(GamepadButton b, int pad) {
    auto& pads = S().pads;
    int i = static_cast<int>(b);
    if (pad < 0 || pad >= static_cast<int>(pads.size()) || i < 0 || i >= kButtonCount) return nullptr;
    return &pads[static_cast<size_t>(pad)].buttons[static_cast<size_t>(i)];
}
} // namespace
bool Input::GetGamepadButton(GamepadButton b, int pad) {
    auto* s = PadButtonState(b, pad);
    return s && s->held;
}
bool Input::GetGamepadButtonDown(GamepadButton b, int pad) {
    auto* s = PadButtonState(b, pad);
    return s && s->down;
}
bool Input::GetGamepadButtonUp(GamepadButton b, int pad) {
    auto* s = PadButtonState(b, pad);
    return s && s->up;
}
// The stored value with no dead zone applied, unlike GetAxis, so a stick at rest may read slightly
// off 0. A missing pad reads 0.
float Input::GetGamepadAxis(GamepadAxis axis, int pad) {
    auto& pads = S().pads;
    int i = static_cast<int>(axis);
    if (pad < 0 || pad >= static_cast<int>(pads.size()) || i < 0 || i >= kAxisCount) return 0;
    return pads[static_cast<size_t>(pad)].axes[static_cast<size_t>(i)];
}

// --- injection -----------------------------------------------------------------------------------------

void Input::InjectKey(KeyCode key, bool down) {
    RawEvent e{RawEvent::Key};
    e.code = static_cast<int>(key);
    e.down = down;
    Push(e);
}

void Input::InjectTouch(int id, TouchPhase phase, float x, float y) {
    RawEvent e{RawEvent::TouchMove};
    switch (phase) {
    case TouchPhase::Began:
        e.kind = RawEvent::TouchDown;
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        e.kind = RawEvent::TouchMove;
        break;
    case TouchPhase::Ended:
        e.kind = RawEvent::TouchUp;
        break;
    case TouchPhase::Canceled:
        e.kind = RawEvent::TouchCancel;
        break;
    }
    e.id = kInjectedBase + (1ll << 20) + id;
    e.x = x;
    e.y = y;
    Push(e);
}

void Input::InjectTilt(float x, float y, float z) {
    RawEvent e{RawEvent::Tilt};
    e.x = x;
    e.y = y;
    e.z = z;
    Push(e);
}

// `synthetic` stays false, so an injected left button also makes a touch, as a real mouse does.
void Input::InjectMouseButton(int button, bool down, float x, float y) {
    RawEvent e{RawEvent::MouseButton};
    e.code = button;
    e.down = down;
    e.x = x;
    e.y = y;
    Push(e);
}

void Input::InjectMouseMove(float x, float y) {
    RawEvent e{RawEvent::MouseMove};
    e.x = x;
    e.y = y;
    Push(e);
}

void Input::InjectGamepadButton(GamepadButton button, bool down, int pad) {
    RawEvent e{RawEvent::PadButton};
    e.synthetic = true;
    e.id = pad;
    e.code = static_cast<int>(button);
    e.down = down;
    Push(e);
}

void Input::InjectGamepadAxis(GamepadAxis axis, float value, int pad) {
    const bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    RawEvent e{RawEvent::PadAxis};
    e.synthetic = true;
    e.id = pad;
    e.code = static_cast<int>(axis);
    // Triggers run from 0 to 1 and sticks from -1 to 1. NaN is handled first because std::clamp
    // would let it through.
    e.x = std::isnan(value) ? 0.0f : std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    Push(e);
}

// --- SDL events ----------------------------------------------------------------------------------------

void Input::HandleSdlEvent(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat is dropped here, so holding a key does not fill the queue.
        if (ev.key.repeat) return;
        KeyCode k = FromScancode(ev.key.keysym.scancode);
        if (k != KeyCode::None) InjectKey(k, ev.type == SDL_KEYDOWN);
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL numbers the buttons left, middle, right, so the order needs this mapping and not a
        // subtraction. Side buttons give -1 and are ignored.
        int button = ev.button.button == SDL_BUTTON_LEFT     ? 0
                     : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                     : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                             : -1;
        if (button < 0) return;
        float sx, sy;
        PixelScaleFor(ev.button.windowID, sx, sy);
        RawEvent e{RawEvent::MouseButton};
        e.code = button;
        e.down = ev.type == SDL_MOUSEBUTTONDOWN;
        e.synthetic = ev.button.which == SDL_TOUCH_MOUSEID; // SDL's copy of a touch: no second touch
        e.x = static_cast<float>(ev.button.x) * sx;
        e.y = static_cast<float>(ev.button.y) * sy;
        Push(e);
        return;
    }
    case SDL_MOUSEMOTION: {
        float sx, sy;
        PixelScaleFor(ev.motion.windowID, sx, sy);
        RawEvent e{RawEvent::MouseMove};
        e.synthetic = ev.motion.which == SDL_TOUCH_MOUSEID;
        e.x = static_cast<float>(ev.motion.x) * sx;
        e.y = static_cast<float>(ev.motion.y) * sy;
        Push(e);
        return;
    }
    case SDL_MOUSEWHEEL: {
        RawEvent e{RawEvent::MouseWheel};
        // With reversed scrolling SDL reports the opposite sign and marks the event as flipped;
        // turning it back gives the same direction for all mice.
        float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        e.x = ev.wheel.preciseX * flip;
        e.y = ev.wheel.preciseY * flip;
        Push(e);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return; // SDL's copy of the mouse
        RawEvent e{ev.type == SDL_FINGERDOWN ? RawEvent::TouchDown
                   : ev.type == SDL_FINGERUP ? RawEvent::TouchUp
                                             : RawEvent::TouchMove};
        e.id = FingerSourceKey(static_cast<int64_t>(ev.tfinger.fingerId));
        // Finger positions are 0..1 of the window; the drawable size turns them into pixels.
        e.x = std::clamp(ev.tfinger.x, 0.0f, 1.0f) * static_cast<float>(Screen::width());
        e.y = std::clamp(ev.tfinger.y, 0.0f, 1.0f) * static_cast<float>(Screen::height());
        Push(e);
        return;
    }
    case SDL_CONTROLLERDEVICEADDED: {
        RawEvent e{RawEvent::PadAdded};
        e.code = ev.cdevice.which; // device index
        // The added event carries a device index, while every later event names the pad by
        // instance id. It is converted now so that those events find the same pad.
        e.id = SDL_WasInit(SDL_INIT_GAMECONTROLLER) ? SDL_JoystickGetDeviceInstanceID(ev.cdevice.which) : -1;
        if (e.id < 0) e.code = -1;
        Push(e);
        return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        RawEvent e{RawEvent::PadRemoved};
        e.id = ev.cdevice.which; // instance id
        Push(e);
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // Indexed by SDL's button number, so the entries must stay in the order of
        // SDL_GameControllerButton. Buttons past the end of the table, such as paddles, are
        // dropped by the check below.
        static constexpr GamepadButton kMap[] = {
            GamepadButton::A,
            GamepadButton::B,
            GamepadButton::X,
            GamepadButton::Y,
            GamepadButton::Back,
            GamepadButton::Guide,
            GamepadButton::Start,
            GamepadButton::LeftStick,
            GamepadButton::RightStick,
            GamepadButton::LeftShoulder,
            GamepadButton::RightShoulder,
            GamepadButton::DpadUp,
            GamepadButton::DpadDown,
            GamepadButton::DpadLeft,
            GamepadButton::DpadRight,
        };
        if (ev.cbutton.button >= std::size(kMap)) return;
        RawEvent e{RawEvent::PadButton};
        e.id = ev.cbutton.which;
        e.code = static_cast<int>(kMap[ev.cbutton.button]);
        e.down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        Push(e);
        return;
    }
    case SDL_CONTROLLERAXISMOTION: {
        if (ev.caxis.axis >= kAxisCount) return; // SDL's axis order is ours
        RawEvent e{RawEvent::PadAxis};
        e.id = ev.caxis.which;
        e.code = ev.caxis.axis;
        // SDL's range is -32768..32767, so full left would come out slightly below -1 without the
        // clamp.
        e.x = std::clamp(static_cast<float>(ev.caxis.value) / 32767.0f, -1.0f, 1.0f);
        Push(e);
        return;
    }
    case SDL_CONTROLLERSENSORUPDATE: {
        if (ev.csensor.sensor != SDL_SENSOR_ACCEL) return;
        // SDL: m/s², +X right, +Y up out of the pad's face, +Z toward the player; it reads the reaction
        // to gravity (+Y = +g lying flat). Ours is gravity in a phone-like frame lying flat in
        // landscape: x right, y toward the far edge, z out of the face (flat: (0, 0, -1)).
        RawEvent e{RawEvent::PadSensor};
        e.id = ev.csensor.which;
        // Dividing by standard gravity turns m/s² into g. Lying flat, SDL's (0, g, 0) becomes (0,
        // 0, -1); with the right side straight down it reads (-g, 0, 0), which becomes (1, 0, 0).
        const float g = SDL_STANDARD_GRAVITY;
        e.x = -ev.csensor.data[0] / g;
        e.y = ev.csensor.data[2] / g;
        e.z = -ev.csensor.data[1] / g;
        Push(e);
        return;
    }
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND: {
        RawEvent e{RawEvent::AppPause};
        e.down = ev.type == SDL_APP_WILLENTERBACKGROUND;
        Push(e);
        return;
    }
    case SDL_WINDOWEVENT: {
        // Minimising on a desktop is treated like going to the background on a phone. If both are
        // reported for one change, NewFrame still broadcasts it once.
        if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_RESTORED) {
            RawEvent e{RawEvent::AppPause};
            e.down = ev.window.event == SDL_WINDOWEVENT_MINIMIZED;
            Push(e);
        } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            Push(RawEvent{RawEvent::FocusLost});
        }
        return;
    }
    default:
        return;
    }
}

// --- the frame -----------------------------------------------------------------------------------------

void Input::NewFrame(float dt) {
    auto& s = S();
    // The old edges must go before any event is applied, since ApplyButton takes a set `down` or
    // `up` as a change made in this frame.
    if (s.edges) { // most frames no button went down or up
        s.edges = false;
        for (auto& k : s.keys)
            k.down = k.up = false;
        for (auto& m : s.mouse)
            m.down = m.up = false;
        for (auto& p : s.pads)
            for (auto& b : p.buttons)
                b.down = b.up = false;
    }
    // Finished touches have been visible for their one frame. Removing them before the events run
    // lets a waiting touch down from the same finger start a new touch.
    std::erase_if(s.touchStates, [](const TouchState& t) {
        return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
    });
    // Survivors start as Stationary from their present position; the pass after the events changes
    // that to Moved if they ended up elsewhere.
    for (auto& t : s.touchStates) {
        t.framePosition = t.touch.position;
        t.touch.phase = TouchPhase::Stationary;
    }
    s.mouseFramePos = s.mousePos;
    s.scroll = {};

    std::vector<RawEvent> work;
    // Taking the queue out first means events pushed while applying go to a fresh queue and cannot
    // disturb this loop.
    work.swap(s.queue);
    std::vector<RawEvent> later;
    std::vector<int64_t> blocked;
    std::vector<bool> pauses;
    for (const auto& e : work) {
        int64_t key = BlockKey(e);
        // Once an event waits, later ones with the same key wait too, even if they could apply
        // now; otherwise a second press could pass its deferred release and be lost as a repeat.
        // Events for other keys go ahead.
        bool wait = key >= 0 && std::find(blocked.begin(), blocked.end(), key) != blocked.end();
        if (!wait && !Apply(e)) wait = true;
        if (wait) {
            later.push_back(e);
            if (key >= 0) blocked.push_back(key);
        } else if (e.kind == RawEvent::AppPause) {
            pauses.push_back(e.down);
        }
    }
    // Anything queued while applying (nothing today) stays behind what waits from this frame.
    later.insert(later.end(), s.queue.begin(), s.queue.end());
    // Deferred events are now at the front of the queue, so next frame they apply before anything
    // newer.
    s.queue.swap(later);

    s.mouseDelta = s.mousePos - s.mouseFramePos;
    s.touches.clear();
    for (auto& t : s.touchStates) {
        if (t.touch.phase == TouchPhase::Began) {
            t.touch.deltaPosition = {};
        } else {
            t.touch.deltaPosition = t.touch.position - t.framePosition;
            // Only Stationary is promoted, so Ended and Canceled keep their phase even if the
            // touch moved. A touch that moved and came back within the frame has delta 0 and stays
            // Stationary.
            if (t.touch.phase == TouchPhase::Stationary &&
                (t.touch.deltaPosition.x != 0 || t.touch.deltaPosition.y != 0))
                t.touch.phase = TouchPhase::Moved;
        }
        s.touches.push_back(t.touch);
    }

    // Written this way round so that NaN is caught as well as negative values; both count as no
    // time passed.
    if (!(dt >= 0)) dt = 0;
    // Key targets are read through GetKey, so this has to follow the event loop to use this
    // frame's keys. Index 0 is horizontal and 1 vertical, as AxisValue expects.
    UpdateKeyAxis(s.keyAxis[0],
                  KeyAxisTarget(KeyCode::RightArrow, KeyCode::D, KeyCode::LeftArrow, KeyCode::A), dt);
    UpdateKeyAxis(s.keyAxis[1], KeyAxisTarget(KeyCode::UpArrow, KeyCode::W, KeyCode::DownArrow, KeyCode::S),
                  dt);
    float tiltTarget =
        (GetKey(kTiltRightKey) ? kKeyTiltMax : 0.0f) - (GetKey(kTiltLeftKey) ? kKeyTiltMax : 0.0f);
    s.keyTilt = MoveToward(s.keyTilt, tiltTarget, kKeyTiltRate * dt);

    // Sent last, so whoever handles the pause sees the finished input state. Repeats are skipped:
    // true, true, false sends one pause and one resume.
    for (bool paused : pauses) {
        if (paused == s.paused) continue;
        s.paused = paused;
        if (Runtime* rt = Runtime::Current()) rt->BroadcastApplicationPause(paused);
    }
}

void Input::Reset() {
    auto& s = S();
    // The handles must be closed before the state is replaced, because the new state has no record
    // of them. Waiting events are dropped with the rest.
    for (auto& p : s.pads)
        ClosePad(p);
    s = State{};
}

std::optional<KeyCode> Input::KeyCodeFromName(std::string_view name) {
    if (EqualsNoCase(name, "Esc") || EqualsNoCase(name, "Back")) return KeyCode::Escape;
    if (EqualsNoCase(name, "Enter")) return KeyCode::Return;
    // A single digit means the key in the number row: "7" is Alpha0 + 7, which relies on Alpha0 to
    // Alpha9 being consecutive.
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])))
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    const auto& names = EnumNames<KeyCode>::names;
    // Starts at 1 so that the name of value 0 is not accepted as a key; an unknown name gives
    // nullopt.
    for (size_t i = 1; i < std::size(names); ++i)
        if (EqualsNoCase(name, names[i])) return static_cast<KeyCode>(i);
    return std::nullopt;
}

} // namespace eng
