#pragma once
// Input that scripts inject, through the same path as real input.
#include <string>

namespace app {

struct ScriptInput {
    /// Presses or releases the key named `key` ("Escape", "UpArrow", "Space", "A"...). False when
    /// the name is unknown.
    static bool Key(const std::string& key, bool down);
    /// phase 0 down, 1 move, 2 up; x, y in screen pixels from the top-left.
    static bool Touch(int finger, int phase, float x, float y);
    static bool Tilt(float x, float y, float z);
};

} // namespace app
