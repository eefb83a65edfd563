#pragma once
// Shared by the car's part switches (mirrors, spoilers): one object per style, one shown at a time.
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace game {

/// Hides every object of `styles`, then sets the active flag of style `id` to `state`. An `id`
/// outside the list shows style 0 instead and logs "<what> <id> of car <car> ...".
void ShowOneStyle(std::vector<eng::Ref<eng::GameObject>>& styles, int id, bool state, const std::string& what,
                  int car);

} // namespace game
