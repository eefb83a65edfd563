#pragma once
// The level's music and the driver controls' engine sound as the countdown, the level result and the
// pause menu reach them: the music is the LevelLoader's backgroundSound (found by type), the engine
// sound the InputSystem's continueSound (found by type). A level without either simply has nothing to
// stop or play.
#include "platform/core/Object.h"

namespace eng {
class AudioSource;
}

namespace game {

class LevelSounds {
  public:
    /// The level music, or empty when the scene has no LevelLoader.
    static eng::Ref<eng::AudioSource> Music();
    /// The driver controls' engine sound, or empty when the scene has no InputSystem.
    static eng::Ref<eng::AudioSource> EngineSound();
    /// The driver controls take keyboard input (the pause menu then hides the on-screen controls).
    static bool KeyboardControls();

    /// At the end of a run: the warning counter off, the music stopped when "Music" is 1, the
    /// engine sound stopped.
    static void StopForRunEnd();
};

} // namespace game
