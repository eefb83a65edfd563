// Injected gamepad input goes through the same queue as a controller's SDL events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "core/CoreFixture.h"
#include "platform/input/Input.h"

using namespace eng;

namespace {

class GamepadInjectTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        runtime->NewScene("Pads");
    }
    struct Flags {
        bool held, down, up;
        bool operator==(const Flags&) const = default;
    };
    static Flags Button(GamepadButton b, int pad = 0) {
        return {Input::GetGamepadButton(b, pad), Input::GetGamepadButtonDown(b, pad),
                Input::GetGamepadButtonUp(b, pad)};
    }
};

} // namespace

TEST_F(GamepadInjectTest, InjectedButtonsAndAxesActAsAControllerWould) {
    // A tap within one frame: down this frame, up the next (as for keys).
    Input::InjectGamepadButton(GamepadButton::A, true);
    Input::InjectGamepadButton(GamepadButton::A, false);
    Frames(1);
    EXPECT_EQ(Input::gamepadCount(), 1);
    EXPECT_EQ(Button(GamepadButton::A), (Flags{true, true, false}));
    Frames(1);
    EXPECT_EQ(Button(GamepadButton::A), (Flags{false, false, true}));
    Frames(1);
    EXPECT_EQ(Button(GamepadButton::A), (Flags{false, false, false}));

    // Axes are clamped to their ranges; the left stick drives "Horizontal" past its dead zone.
    Input::InjectGamepadAxis(GamepadAxis::LeftX, -3);
    Input::InjectGamepadAxis(GamepadAxis::RightTrigger, -0.5f);
    Input::InjectGamepadAxis(GamepadAxis::LeftTrigger, NAN);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), -1);
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 0);
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftTrigger), 0);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.1f);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);

    // Pad 2 connects pad 1 with it (idle); a real controller's events come in as a pad after them.
    Input::InjectGamepadAxis(GamepadAxis::RightTrigger, 0.8f, 2);
    Input::InjectGamepadButton(GamepadButton::X, true, 7); // no such pad number: ignored
    Input::InjectGamepadButton(GamepadButton::X, true, -1);
    SDL_Event sdl{};
    sdl.type = SDL_CONTROLLERBUTTONDOWN;
    sdl.cbutton.which = 0;
    sdl.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
    Input::HandleSdlEvent(sdl);
    Frames(1);
    ASSERT_EQ(Input::gamepadCount(), 4);
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger, 2), 0.8f);
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger, 1), 0);
    EXPECT_EQ(Button(GamepadButton::Y, 3), (Flags{true, true, false}));
    for (int pad = 0; pad < 4; ++pad)
        EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::X, pad)) << pad;
}
