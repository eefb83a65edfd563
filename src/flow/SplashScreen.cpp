/*
 * Prepares a run of the app at the splash scene: it stores the splash as the "From" value, picks
 * the picture by the screen's physical diagonal and resets the stored lives of levels 0 to 19.
 */
#include "flow/SplashScreen.h"

#include <cmath>
#include <limits>

#include "platform/core/TypeRegistry.h"
#include "platform/render/Screen.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(SplashScreen)

void SplashScreen::Fields(eng::FieldVisitor& v) {
    v(FIELD(image));
    v(FIELD(MiTab));
    v(FIELD(scenename));
}

float SplashScreen::DeviceDiagonalSizeInInches() {
    const float dpi = eng::Screen::dpi();
    // The negated test also catches NaN. Infinity exceeds kLargeScreenInches, so such a device
    // gets MiTab.
    if (!(dpi > 0.0f)) return std::numeric_limits<float>::infinity();
    const float w = static_cast<float>(eng::Screen::width()) / dpi;
    const float h = static_cast<float>(eng::Screen::height()) / dpi;
    return std::sqrt(w * w + h * h);
}

void SplashScreen::Start() {
    eng::Prefs::SetString(keys::From, keys::FromSplash);
    if (DeviceDiagonalSizeInInches() > kLargeScreenInches) image->sprite = MiTab;
    eng::Prefs::Atomic([] {
        for (int n = 0; n < kLevelsWithLives; ++n)
            eng::Prefs::SetInt(keys::GameOverCount(n), kStartLives);
    });
}

} // namespace game
