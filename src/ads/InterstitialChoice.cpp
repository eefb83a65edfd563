#include "ads/InterstitialChoice.h"

namespace game {

// The ad managers join this rule when they exist; until then every caller simply goes on.
void InterstitialChoice::Show() {}

} // namespace game
