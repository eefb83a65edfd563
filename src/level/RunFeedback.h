#pragma once
// RunFeedback: what the player sees of the run beyond the HUD of the Parts, on its own canvas so the
// level canvas's children keep their places:
//   - the car's speed in mph;
//   - a short red flash and "FELL OFF!" when the car drops below the road (before the game-over
//     zone under the course reloads the level), "CRASH!" on a hard hit (a sudden loss of speed);
//   - after such a reload, "-1 LIFE" and the lives left;
//   - while boosting (the car's "BoostFlame" effect is on): streaks at the screen's sides, a wider
//     field of view and a short shake when it starts (the chase camera's), and flames streaming from
//     the exhaust (a BoostTrail added to this object when the car is found).
// All references are optional; a missing one switches its part off.
#include <string>

#include "level/Road.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace eng {
class Image;
class Text;
class Rigidbody;
} // namespace eng

namespace game {

class BoostTrail;
class SmoothFollow;

class RunFeedback : public eng::Behaviour {
    COMPONENT(RunFeedback)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Text> speedText;     ///< "63" (mph)
    eng::Ref<eng::GameObject> message; ///< shown with `messageText` for `messageSeconds`
    eng::Ref<eng::Text> messageText;
    eng::Ref<eng::Image> flash;         ///< full-screen, its alpha pulsed
    eng::Ref<eng::GameObject> streaks;  ///< shown while boosting; children slide down the screen
    eng::Ref<SmoothFollow> chaseCamera; ///< its field of view is widened while boosting
    float messageSeconds = 1.6f;        ///< s (real time)
    float fallDepth = 3.5f;             ///< m below the road's centre line that counts as falling off
    float crashSpeedLoss = 14.0f;       ///< m/s lost in one frame that counts as a crash
    float boostFovKick = 8.0f;          ///< degrees added while boosting
    float boostShake = 0.14f;           ///< m, the camera's shake as a boost starts (0: none)
    float boostShakeSeconds = 0.45f;    ///< s the shake lasts

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;

    /// Shows `text` for messageSeconds with a flash of `flashColor` (alpha = strength).
    void Show(const std::string& text, const eng::Color& flashColor);
    /// The road the car is followed along (the level being played, from its first frame on), and
    /// where the car is on it (m; -1 before the car is first placed).
    const CentreLine& route() const { return m_route; }
    float along() const { return m_along; }

  private:
    void FindCar();
    void Boost(bool on);

    eng::Ref<eng::Rigidbody> m_body;
    eng::Ref<eng::GameObject> m_boostEffect; ///< the car's "BoostFlame", on while it boosts
    eng::Ref<BoostTrail> m_trail;            ///< its flames
    CentreLine m_route;
    CentreLine::Index m_routeIndex;
    bool m_haveRoute = false;
    float m_along = -1;
    float m_lastSpeed = 0;
    float m_messageLeft = 0;
    float m_flashLeft = 0;
    eng::Color m_flashColor;
    bool m_fell = false;
    bool m_boosting = false;
    float m_baseMinFov = 0, m_baseMaxFov = 0;
    float m_streakPhase = 0;
    int m_shownSpeed = -1;
};

} // namespace game
