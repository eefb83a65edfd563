#include "app/ScriptInput.h"

namespace app {

// Wired to the input module once it exists.
bool ScriptInput::Key(const std::string&, bool) {
    return false;
}
bool ScriptInput::Touch(int, int, float, float) {
    return false;
}
bool ScriptInput::Tilt(float, float, float) {
    return false;
}

} // namespace app
