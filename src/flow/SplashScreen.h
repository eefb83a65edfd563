#pragma once
// The splash scene's start-up: the picture for the screen size, the lives of this run, "From".
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace eng {
class Image;
class Sprite;
} // namespace eng

namespace game {

class SplashScreen : public eng::Behaviour {
    COMPONENT(SplashScreen)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Image> image;         ///< the splash picture
    std::shared_ptr<eng::Sprite> MiTab; ///< shown instead on screens larger than 7.5 inches
    std::string scenename;              ///< not used by any operation

    /// Screen diagonal in inches: width and height in pixels, each over the dots per inch. A device
    /// that reports 0 dots per inch has an infinite diagonal.
    float DeviceDiagonalSizeInInches();

    /// Screens with a larger diagonal (inches) get `MiTab`.
    static constexpr float kLargeScreenInches = 7.5f;
    /// Every level starts a run of the app with this many lives (levels 0 to 19).
    static constexpr int kStartLives = 2;
    static constexpr int kLevelsWithLives = 20;

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
};

} // namespace game
