#pragma once
// A stopwatch text with hundredths: "mm : ss : hh" since the component started, in scaled time.
//
// Expects of the scene: `timerLabel`, a UI Text. Which scenes carry one is up to the scene.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Text;
}

namespace game {

class Timer : public eng::Behaviour {
    COMPONENT(Timer)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Text> timerLabel; ///< shows "{0:00} : {1:00} : {2:00}"

    // ---- run-time state ----
    float starttime = 0; ///< game time at start (s, scaled)
    float timecount = 0; ///< s since start
    int minutes = 0;     ///< whole minutes of timecount
    int seconds = 0;     ///< whole seconds within the minute (0..59)
    int fraction = 0;    ///< hundredths within the second (0..99)
    float time = 0;      ///< unused

    /// "mm : ss : hh" for `elapsed` seconds.
    static std::string Format(float elapsed);

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
};

} // namespace game
