/*
 * Switches one object of a list on and the rest off; null entries are skipped.
 */
#include "vehicle/PartStyles.h"

#include "platform/core/Log.h"

namespace game {

void ShowOneStyle(std::vector<eng::Ref<eng::GameObject>>& styles, int id, bool state, const std::string& what,
                  int car) {
    for (auto& obj : styles)
        if (obj) obj->SetActive(false);
    if (id < 0 || static_cast<size_t>(id) >= styles.size()) {
        eng::Log::Warning(what + " " + std::to_string(id) + " of car " + std::to_string(car) +
                          " is not one of the " + std::to_string(styles.size()) + "; showing style 0");
        // An empty list has no entry 0 to fall back on.
        if (styles.empty()) return;
        id = 0;
    }
    // With `state` false nothing is switched back on, so the whole list stays hidden.
    auto& chosen = styles[static_cast<size_t>(id)];
    if (chosen) chosen->SetActive(state);
}

} // namespace game
