#pragma once
// Autopilot: a driver that plays a level through the player's own controls. It presses only
// InputSystem's operations (Throttle / ThrottleRelease, Steer / SteerRelease, ToggleReversing, boost)
// and holds the steering the way a desktop key does (SetKeySteering), so every rule of the controls
// holds for it. It follows the route of the level's roads (Road::Route: centre lines joined by
// `autopilotOrder`):
//   - steering: pure pursuit of the centre line, looking ahead `lookAhead + lookAheadPerSpeed × speed`
//     m; the wanted wheel angle becomes a share of full lock that the on/off arrows give by pulsing
//     (a running sum over frames, as a thumb tapping the arrows would);
//   - speed: the slowest of the speeds the bends ahead allow (sqrt(lateralGrip / curvature)), taking
//     the distance left to slow down at `braking` m/s²; above it the throttle is let go, well above it
//     the gear is put in reverse and the throttle pressed (the controls' brake), then back to drive;
//   - crests: eased off over the top of a hill that would throw the car (vertical curvature × v² < g);
//   - jumps: a kicker before a gap is taken at the speed that lands the car just past the far edge
//     (the flight from the lip's angle and the height of the far deck), slowing for it as for a bend;
//   - obstacles (Hardens) on the deck ahead: the aim point moves onto a passing line beside each, on
//     the side nearer the centre line that has room, slowing for the side-step as for a bend;
//   - boosts: held on straights while the stock lasts (the controls count the stock), let go before bends;
//   - stuck (no speed for 2 s): backs off for 1.5 s with the wheel the other way.
//
// What it expects of the scene: one InputSystem (the car is the one InputSystem found) and at least
// one active Road. Add it to any object of a level scene (a script does so), or let the app do it:
//   game::AddAutopilot(runtime)  adds one to every level scene that loads from now on (a lost life
//   reloads the scene; the new scene gets a new driver), and when the level-complete or game-over
//   dialog of LevelLoader (`successDialog` / `failDialog`) shows, prints the result line and ends the
//   run: exit code 0 when finished, kAutopilotNotFinished when not. With endRunAtResult false (a
//   script plays on from the result dialog) it prints the line of the first result and the run goes on.
// With the environment variable AUTOPILOT_TRACE set it prints where it is every AUTOPILOT_TRACE seconds
// (twice a second when it is not a number; tuning tracks).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/Road.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Runtime;
class Rigidbody;
} // namespace eng

namespace game {

class Hardens;
class InputSystem;
class VehicleController2017;

/// Exit code of an autopilot run that ended without reaching the finish.
inline constexpr int kAutopilotNotFinished = 4;

class Autopilot : public eng::Behaviour {
    COMPONENT(Autopilot)
  public:
    // ---- set in the scene (or in code) ----
    float lateralGrip = 7.0f;        ///< m/s², sideways acceleration it allows in bends
    float braking = 5.0f;            ///< m/s², deceleration it counts on when slowing for a bend
    float topSpeed = 58.0f;          ///< m/s, never wants more
    float lookAhead = 5.0f;          ///< m, pursuit distance at a standstill
    float lookAheadPerSpeed = 0.45f; ///< s, pursuit distance added per m/s
    float maxLookAhead = 30.0f;      ///< m
    float wheelBase = 0;             ///< m, front to rear axle (0: measured from the car's wheels)
    float steerGain = 1.6f;          ///< wanted steer × this (pulsed arrows turn less than a held wheel)
    bool useBoosts = true;           ///< boost on straights while there is stock

    void Fields(eng::FieldVisitor& v) override;
    void Update() override;

    // ---- read-outs (tests, the report) ----
    bool started() const { return m_started; }
    float progress() const { return m_progress; } ///< m along the route
    float routeLength() const { return m_route.length(); }
    float targetSpeed() const { return m_target; }     ///< m/s
    float offset() const { return m_offset; }          ///< m, car from the centre line (+ right)
    float worstOffsetShare() const { return m_worst; } ///< largest |offset| / half width so far, on the deck
    float drivingSeconds() const { return m_drivingSeconds; } ///< scaled s since the first throttle
    int boostsUsed() const { return m_boosts; }

    /// Time spent driving (this class's Update and the app driver's per-frame check), summed over all
    /// drivers while MeasureCost(true) is on; benchmarks read it to tell the driver's share of a frame.
    static void MeasureCost(bool on);
    static double costSeconds();

  private:
    enum class Pedal { None, Forward, Coast, Brake };
    /// A kicker over a gap: the speed² (m²/s²) to leave its lip with, so the car lands a little past
    /// the far edge instead of flying over the landing deck. Made once with the route.
    struct Jump {
        float lip = 0;  ///< m along the route
        float land = 0; ///< m along the route: where the car should be down again
        float v2 = 0;
    };
    enum class SteerKey { None, Left, Right, Centre };

    bool Attach();
    void SetPedal(Pedal p);
    void SetSteer(float wanted, float limitDegrees);
    float AllowedSpeed(float speed) const;
    bool NearJump() const; ///< a jump's lip close ahead, or the car not yet down after one
    /// An obstacle on the deck ahead, in route terms.
    struct Obstacle {
        float at = 0;     ///< m along the route
        float across = 0; ///< m from the centre line (+ right)
        float half = 0;   ///< m, half its size across
    };
    void FindObstacles(const eng::Vector3& carPos);
    float PassingOffset(const Obstacle& o, float width) const; ///< m off the line to pass it
    float LaneOffsetAt(float distance, float width) const;     ///< m off the line wanted there
    float LaneSpeed(float width) const;                        ///< m/s for the side-steps ahead
    static std::vector<Jump> JumpsOf(const CentreLine& route);
    static std::vector<float> CrestsOf(const CentreLine& route);
    void DriveFrame();

    eng::Ref<InputSystem> m_input;
    uint64_t m_inputSearched = ~uint64_t{0}; ///< hierarchy version of the last search for the input
    eng::Ref<eng::Rigidbody> m_body;         ///< the car's, found once per car
    const VehicleController2017* m_bodyOf = nullptr;
    CentreLine m_route;
    CentreLine::Index m_routeIndex;
    /// Per route sample: 1 / curvature (m) over the next kCurvatureSpan m, 0 on a straight. Made once
    /// with the route, so a frame reads the bends ahead without sampling the line.
    std::vector<float> m_bendRadius;
    std::vector<Jump> m_jumps;
    std::vector<eng::Ref<Hardens>> m_obstacles;  ///< every obstacle of the scene
    uint64_t m_obstaclesSearched = ~uint64_t{0}; ///< tree version of the last search
    std::vector<Obstacle> m_ahead;               ///< those near the car, by distance
    float m_lastPassed = -1;                     ///< m: the last obstacle passed (the trace)
    float m_laneOffset = 0;                      ///< m off the line aimed at this frame
    /// Per route sample: the speed² (m²/s²) over a crest that would throw the car off the deck, 0 where
    /// there is none (a small hump that only lifts the car into a hop is no crest here).
    std::vector<float> m_crestV2;
    bool m_started = false;
    float m_progress = -1;
    float m_target = 0;
    float m_offset = 0;
    float m_worst = 0;
    float m_drivingSeconds = 0;
    float m_wheelBase = 0;   ///< m, in use (measured once)
    float m_steerSum = 0;    ///< running sum of wanted minus given steer (the pulsing)
    float m_stuckTime = 0;   ///< s without speed while driving
    float m_backOffTime = 0; ///< s of backing off left
    float m_backOffSteer = 0;
    bool m_boosting = false;
    int m_boosts = 0;
    Pedal m_pedal = Pedal::None;
    SteerKey m_steer = SteerKey::None;
    bool m_warned = false;
    bool m_trace = false; ///< AUTOPILOT_TRACE set: a line every m_traceEvery s on stdout
    float m_traceEvery = 0.5f;
    float m_traceClock = 0;
};

/// Drives every level scene from now on (see above). Call once, after the first scene has loaded.
void AddAutopilot(eng::Runtime& rt, bool endRunAtResult = true);

/// At the end of a run with the autopilot: the exit code. A run that ended before either dialog
/// showed (a frame or time limit) prints "autopilot: not finished ..." and gives kAutopilotNotFinished.
int AutopilotEndOfRun();

/// The printed result line of the last run (empty until a dialog has shown).
const std::string& AutopilotResultLine();

} // namespace game
