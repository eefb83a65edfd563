/*
 * Passes key, touch and tilt input to eng::Input's inject calls and keeps no state; false means
 * the arguments were rejected and nothing was injected.
 */
#include "app/ScriptInput.h"

#include "platform/input/Input.h"

namespace app {

bool ScriptInput::Key(const std::string& key, bool down) {
    auto code = eng::Input::KeyCodeFromName(key);
    if (!code) return false;
    eng::Input::InjectKey(*code, down);
    return true;
}

bool ScriptInput::Touch(int finger, int phase, float x, float y) {
    // Indexed by phase, so the order is fixed; a new entry also needs the range check below
    // widened, or its phase is refused.
    static constexpr eng::TouchPhase phases[] = {eng::TouchPhase::Began, eng::TouchPhase::Moved,
                                                 eng::TouchPhase::Ended};
    if (phase < 0 || phase > 2) return false;
    eng::Input::InjectTouch(finger, phases[phase], x, y);
    return true;
}

bool ScriptInput::Tilt(float x, float y, float z) {
    eng::Input::InjectTilt(x, y, z);
    return true;
}

} // namespace app
