// Input in a headless run: injected and SDL events go through one queue applied at frame step 1.
#include <gtest/gtest.h>

#include <SDL.h>

#include "core/CoreFixture.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"

using namespace eng;

namespace {

// Pins down when queued input becomes visible to game code: a test queues events through an Inject
// call or a hand-built SDL event, steps the runtime with Frames, and then reads keys, touches,
// axes, tilt or pause calls. Down and up states last a single frame, so the number of frames
// stepped between an event and its check is part of what is tested. Key packs the three states of
// a key into one comparable value, while Sdl and LeftButton build zeroed events in which a test
// fills just the fields it needs.
class InputTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        runtime->NewScene("Input");
    }
    struct Flags {
        bool held, down, up;
        // Lets one EXPECT_EQ check all three states together, so a flag that lingers a frame too
        // long fails even when the other two are right.
        bool operator==(const Flags&) const = default;
    };
    static Flags Key(KeyCode k) { return {Input::GetKey(k), Input::GetKeyDown(k), Input::GetKeyUp(k)}; }
    static SDL_Event Sdl(uint32_t type) {
        // Zeroed, so a field a test leaves alone has a known meaning: repeat 0 is a first press,
        // and a mouse `which` of 0 is not SDL's touch mouse.
        SDL_Event e{};
        e.type = type;
        return e;
    }
    /// A left-button press or release (`type`) at window pixel (x, y), top-left origin.
    static SDL_Event LeftButton(uint32_t type, int x, int y) {
        SDL_Event e = Sdl(type);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
};

// Keeps the pause calls in order, so a test sees their number as well as their values; a second
// broadcast of the same state would show up as an extra element.
class PauseRecorder : public Behaviour {
    COMPONENT(PauseRecorder)
  public:
    std::vector<bool> calls;
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};
REGISTER_COMPONENT(PauseRecorder)

} // namespace

TEST_F(InputTest, KeyIsDownForOneFrameHeldThenUpForOneFrame) {
    Input::InjectKey(KeyCode::Space, true);
    EXPECT_EQ(Key(KeyCode::Space), (Flags{false, false, false})); // nothing before the next frame
    Frames(1);
    EXPECT_EQ(Key(KeyCode::Space), (Flags{true, true, false}));
    Frames(1);
    EXPECT_EQ(Key(KeyCode::Space), (Flags{true, false, false}));
    Input::InjectKey(KeyCode::Space, false);
    Frames(1);
    EXPECT_EQ(Key(KeyCode::Space), (Flags{false, false, true}));
    Frames(1);
    EXPECT_EQ(Key(KeyCode::Space), (Flags{false, false, false}));

    // A press and release inside one frame: seen down, then up on the next frame.
    Input::InjectKey(KeyCode::A, true);
    // Both events are queued before the same frame step, so the release has to wait a frame. If
    // both took effect at once, code that polls once per frame would miss the tap.
    Input::InjectKey(KeyCode::A, false);
    Frames(1);
    EXPECT_EQ(Key(KeyCode::A), (Flags{true, true, false}));
    Frames(1);
    EXPECT_EQ(Key(KeyCode::A), (Flags{false, false, true}));
}

TEST_F(InputTest, BackButtonIsEscapeAndKeyRepeatIsIgnored) {
    SDL_Event e = Sdl(SDL_KEYDOWN);
    // Only the scancode is filled in, so the mapping to Escape has to come from it and not from
    // the key symbol.
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    Input::HandleSdlEvent(e);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    // The same press again with no key-up between, as SDL reports a key that is kept down. The key
    // stays held but must not count as newly pressed.
    e.key.repeat = 1;
    Input::HandleSdlEvent(e);
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));

    // Lookup also takes a lower-case name and a bare digit ("7" gives Alpha7). An unknown name
    // gives an empty result, not some default key.
    EXPECT_EQ(Input::KeyCodeFromName("escape"), KeyCode::Escape);
    EXPECT_EQ(Input::KeyCodeFromName("UpArrow"), KeyCode::UpArrow);
    EXPECT_EQ(Input::KeyCodeFromName("7"), KeyCode::Alpha7);
    EXPECT_FALSE(Input::KeyCodeFromName("Hyper"));
}

TEST_F(InputTest, TouchPhasesFollowTheFinger) {
    Input::InjectTouch(3, TouchPhase::Began, 100, 200);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // The argument is a position in the touch list, not a finger id: finger 3 is at index 0
    // because it is the only one. `t` is a copy, so it has to be fetched again after later frames.
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 3);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(t.position.x, 100);
    EXPECT_FLOAT_EQ(t.position.y, 200);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::InjectTouch(3, TouchPhase::Moved, 110, 190);
    Input::InjectTouch(3, TouchPhase::Moved, 130, 180);
    Frames(1);
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    // x goes 100, 110, 130 and y goes 200, 190, 180, so the frame's delta is (30, -20). Keeping
    // just the last move would give (20, -10).
    EXPECT_FLOAT_EQ(t.deltaPosition.x, 30); // both moves of the frame
    EXPECT_FLOAT_EQ(t.deltaPosition.y, -20);
    Input::InjectTouch(3, TouchPhase::Ended, 130, 180);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // An ended touch stays listed for one frame so that its end can be seen, and is dropped on the
    // next.
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);

    // A tap inside one frame is Began, then Ended; a second finger is listed after the first.
    Input::InjectTouch(0, TouchPhase::Began, 5, 5);
    // The end of finger 0 is put off to the second frame because its start is in the first. That
    // must not hold back finger 1, which is queued behind it and still appears in the first frame.
    Input::InjectTouch(0, TouchPhase::Ended, 5, 5);
    Input::InjectTouch(1, TouchPhase::Began, 50, 50);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, MouseIsOneTouchAndItsDragDrivesMouseX) {
    SDL_Event down = LeftButton(SDL_MOUSEBUTTONDOWN, 400, 300);
    Input::HandleSdlEvent(down);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::GetTouch(0).fromMouse);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);

    SDL_Event move = Sdl(SDL_MOUSEMOTION);
    // xrel and yrel stay 0, so the movement has to come from the positions: 450 - 400 = 50 across,
    // and 300 - 290 = 10 upward, since SDL's y grows downward.
    move.motion.x = 450;
    move.motion.y = 290;
    Input::HandleSdlEvent(move);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 50 * Input::kMouseSensitivity);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 10 * Input::kMouseSensitivity); // up is positive
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 450);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0); // no movement this frame

    SDL_Event up = LeftButton(SDL_MOUSEBUTTONUP, 450, 290);
    Input::HandleSdlEvent(up);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);

    // SDL's mouse copy of a real touch moves the mouse but adds no second touch.
    SDL_Event synthetic = down;
    // SDL puts this id on mouse events it makes from a finger. Such a finger also sends its own
    // touch events, so making a touch from the copy would count it twice.
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    Input::HandleSdlEvent(synthetic);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);

    EXPECT_THROW(Input::GetAxis("Mouse Z"), std::invalid_argument);
}

TEST_F(InputTest, HorizontalAxisIsSmoothedRawIsNot) {
    Input::InjectKey(KeyCode::RightArrow, true);
    Frames(10); // 1/6 s at 3 units/s
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
    // 30 frames at 3 units/s would come to 1.5, so this also checks that the value stops at 1.
    Frames(20);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);
    Input::InjectKey(KeyCode::RightArrow, false);
    // The smoothed value drops from 1 to 0 on the change of sign and then moves one frame's step,
    // 3/60 = 0.05, to the left. Without the snap it would read 0.95.
    Input::InjectKey(KeyCode::A, true); // reversal snaps through 0
    Frames(1);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-3);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);

    // A gamepad stick, past its dead zone, wins over smaller key values.
    SDL_Event axis = Sdl(SDL_CONTROLLERAXISMOTION);
    // This is SDL's id for the controller, not a pad number: id 7 still gives a count of one pad.
    axis.caxis.which = 7;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL's stick y is negative when pushed up while "Vertical" is positive, so the sign is turned
    // round. The full 1 is there after one frame, where a key would have reached only 0.05.
    axis.caxis.value = -32767; // pushed fully up
    Input::HandleSdlEvent(axis);
    Frames(1);
    EXPECT_EQ(Input::gamepadCount(), 1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);
}

TEST_F(InputTest, TiltComesFromKeysOnADesktopOrFromInjection) {
    Vector3 rest = Input::acceleration();
    EXPECT_FLOAT_EQ(rest.x, 0);
    EXPECT_FLOAT_EQ(rest.z, -1);
    Input::InjectKey(Input::kTiltRightKey, true);
    Frames(6); // 0.1 s at 2.8 g/s
    EXPECT_NEAR(Input::acceleration().x, 0.28f, 1e-3);
    // 36 frames at 2.8 g/s would come to 1.68 g, so the tilt has to be stopped at kKeyTiltMax.
    Frames(30);
    EXPECT_FLOAT_EQ(Input::acceleration().x, Input::kKeyTiltMax);
    // The key is let go and given half a second, so that the value read after the injection is the
    // injected one and not a rest of the key's tilt.
    Input::InjectKey(Input::kTiltRightKey, false);
    Frames(30);
    Input::InjectTilt(-0.4f, 0.1f, -0.9f);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::acceleration().x, -0.4f);
    EXPECT_FLOAT_EQ(Input::acceleration().y, 0.1f);
}

TEST_F(InputTest, BackgroundAndMinimiseBroadcastApplicationPauseOncePerChange) {
    auto& go = runtime->activeScene()->AddRoot(std::make_unique<GameObject>("App"));
    go.RefreshActivity();
    auto& rec = go.AddComponent<PauseRecorder>();
    // Going to the background and being minimised both mean a pause. Arriving in the same frame,
    // they must produce one call, not two.
    Input::HandleSdlEvent(Sdl(SDL_APP_WILLENTERBACKGROUND));
    SDL_Event minimised = Sdl(SDL_WINDOWEVENT);
    minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
    Input::HandleSdlEvent(minimised);
    Frames(1);
    EXPECT_EQ(rec.calls, std::vector<bool>{true});
    // The window is never reported as restored, yet this event alone ends the pause: the two
    // causes are not counted against each other.
    Input::HandleSdlEvent(Sdl(SDL_APP_DIDENTERFOREGROUND));
    Frames(1);
    EXPECT_EQ(rec.calls, (std::vector<bool>{true, false}));

    // Losing focus releases held keys.
    Input::InjectKey(KeyCode::W, true);
    // Two frames take W past its down frame, so it is plainly held when focus goes. A window
    // without focus gets no key-up from SDL, and the key would otherwise stay held.
    Frames(2);
    SDL_Event focus = Sdl(SDL_WINDOWEVENT);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::HandleSdlEvent(focus);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
}

TEST_F(InputTest, AnyKeyOrPadFollowsHeldKeysAndPadsAndButtonsStillGoUpOnce) {
    EXPECT_FALSE(Input::anyKeyOrPad());
    Input::InjectKey(KeyCode::W, true);
    Input::InjectKey(KeyCode::W, true); // a repeat holds nothing more
    Input::InjectKey(KeyCode::D, true);
    Frames(1);
    EXPECT_TRUE(Input::anyKeyOrPad());
    // One release has to undo both presses of W. Had the repeat been counted, anyKeyOrPad would
    // still be true further down, after D has gone up.
    Input::InjectKey(KeyCode::W, false);
    Frames(1);
    EXPECT_TRUE(Input::anyKeyOrPad()); // D is still held
    Input::HandleSdlEvent([] {
        SDL_Event e = Sdl(SDL_WINDOWEVENT);
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        return e;
    }());
    Frames(1);
    EXPECT_EQ(Key(KeyCode::D), (Flags{false, false, true})); // losing focus lets go of it
    EXPECT_FALSE(Input::anyKeyOrPad());
    Frames(1);
    EXPECT_EQ(Key(KeyCode::D), (Flags{false, false, false}));

    // Mouse and pad buttons: down for one frame, then held, then up for one frame.
    Input::InjectMouseButton(1, true, 10, 10);
    Input::InjectGamepadButton(GamepadButton::A, true);
    Frames(1);
    EXPECT_TRUE(Input::anyKeyOrPad()); // the injected pad
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(1) && !Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::A) && !Input::GetGamepadButtonDown(GamepadButton::A));
    Input::InjectMouseButton(1, false, 10, 10);
    Input::InjectGamepadButton(GamepadButton::A, false);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(1) && Input::GetGamepadButtonUp(GamepadButton::A));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonUp(1) || Input::GetGamepadButtonUp(GamepadButton::A));
}
