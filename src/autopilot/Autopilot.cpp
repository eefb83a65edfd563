#include "autopilot/Autopilot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "flow/LevelLoader.h"
#include "level/Hardens.h"
#include "level/LevelUi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "vehicle/InputSystem.h"
#include "vehicle/VehicleController2017.h"

namespace game {

REGISTER_COMPONENT(Autopilot)

using eng::Vector3;

void Autopilot::Fields(eng::FieldVisitor& v) {
    v(FIELD(lateralGrip));
    v(FIELD(braking));
    v(FIELD(topSpeed));
    v(FIELD(lookAhead));
    v(FIELD(lookAheadPerSpeed));
    v(FIELD(maxLookAhead));
    v(FIELD(wheelBase));
    v(FIELD(steerGain));
    v(FIELD(useBoosts));
}

namespace {
constexpr float kStuckSpeed = 1.0f;     ///< m/s: below it the car counts as stuck
constexpr float kStuckSeconds = 2.0f;   ///< s stuck before backing off
constexpr float kBackOffSeconds = 1.5f; ///< s of reverse
constexpr float kLostDistance = 25.0f;  ///< m off the tracked point: search the whole route again
} // namespace

namespace {
double g_costSeconds = 0;
bool g_measureCost = false;

/// Adds the time from its making to its end to the driver's cost while measuring.
class CostMeter {
  public:
    CostMeter() {
        if (g_measureCost) m_start = std::chrono::steady_clock::now();
    }
    ~CostMeter() {
        if (g_measureCost)
            g_costSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    CostMeter(const CostMeter&) = delete;
    CostMeter& operator=(const CostMeter&) = delete;

  private:
    std::chrono::steady_clock::time_point m_start;
};

constexpr float kCurvatureSpan = 8.0f;  ///< m over which a bend's heading change is measured
constexpr float kStraight = 1e-4f;      ///< 1/m: less curvature than this is a straight
constexpr float kKickerAngle = 0.05f;   ///< rad at a gap's lip: steeper is a kicker to take at its speed
constexpr float kLandingMargin = 8.0f;  ///< m past a gap's far edge the car should land, at least
constexpr float kJumpSpeedShare = 1.0f; ///< the lip speed over the computed one
constexpr float kKickerLength = 12.0f;  ///< m before a lip searched for the kicker's angle
constexpr float kGravity = 9.81f;
constexpr float kCrestSpan = 6.0f;             ///< m over which the slope is measured
constexpr float kCrestCurvature = 0.002f;      ///< 1/m of slope change: less is no crest
constexpr float kCrestReach = 60.0f;           ///< m after a crest searched for the fall behind it
constexpr float kCrestDrop = 1.6f;             ///< m: a smaller fall is a hump that gives a hop
constexpr float kCrestShare = 1.1f;            ///< of the speed² at which the car would just leave the deck
constexpr float kBoostFreeBeforeJump = 150.0f; ///< m before a lip where no boost starts
constexpr float kBoostHeading = 4.0f;    ///< degrees off the line: more and the car is not lined up to boost
constexpr float kBoostOffset = 1.5f;     ///< m off the line: more and the car is not lined up to boost
constexpr float kObstacleRange = 140.0f; ///< m from the car within which obstacles are looked at
constexpr float kObstaclePassed = 4.0f;  ///< m behind the car an obstacle still counts
constexpr float kCarHalfWidth = 1.05f;   ///< m
constexpr float kObstacleMargin = 1.4f;  ///< m kept between the car's side and an obstacle
constexpr float kEdgeRoom = 1.9f;        ///< m from the deck's edge to the car's centre, at least
constexpr float kLaneLead = 60.0f;       ///< m before an obstacle the aim point is on the passing line
constexpr float kLaneTrail = 5.0f;       ///< m after it
constexpr float kBoostFreeAfterJump = 120.0f; ///< m after a landing to settle the car before a boost
} // namespace

void Autopilot::MeasureCost(bool on) {
    g_measureCost = on;
    g_costSeconds = 0;
}

double Autopilot::costSeconds() {
    return g_costSeconds;
}

bool Autopilot::Attach() {
    // Look again only after the object trees changed (a car that appears later is still found).
    if (!m_input && m_inputSearched != eng::GameObject::hierarchyVersion()) {
        m_inputSearched = eng::GameObject::hierarchyVersion();
        m_input = eng::FindObjectOfType<InputSystem>();
    }
    if (!m_input || !m_input->Controller()) return false;
    if (m_route.empty()) {
        m_route = Road::Route();
        if (m_route.empty()) {
            if (!m_warned) eng::Log::Warning("Autopilot: no road to follow in this scene");
            m_warned = true;
            return false;
        }
        m_routeIndex = m_route.BuildIndex();
        m_bendRadius.assign(m_route.samples.size(), 0.0f);
        for (size_t i = 0; i < m_route.samples.size(); ++i) {
            const float kappa = m_route.CurvatureAt(m_route.samples[i].distance, kCurvatureSpan);
            m_bendRadius[i] = kappa < kStraight ? 0.0f : 1.0f / kappa;
        }
        m_jumps = JumpsOf(m_route);
        m_crestV2 = CrestsOf(m_route);
    }
    return true;
}

std::vector<float> Autopilot::CrestsOf(const CentreLine& route) {
    std::vector<float> out(route.samples.size(), 0.0f);
    const auto slope = [&](float d) {
        const RoadSample a = route.SampleAt(d - kCrestSpan / 2);
        const RoadSample b = route.SampleAt(d + kCrestSpan / 2);
        return (b.point.y - a.point.y) / kCrestSpan;
    };
    for (size_t i = 0; i < route.samples.size(); ++i) {
        const RoadSample& here = route.samples[i];
        if (here.gap) continue;
        const float d = here.distance;
        const float kappa = (slope(d - kCrestSpan) - slope(d + kCrestSpan)) / (2 * kCrestSpan);
        if (kappa < kCrestCurvature) continue;
        // Only a real hill: the road falls away by more than a hop's height after it (and not the
        // centre line rounding off toward the far side of a gap).
        float lowest = here.point.y;
        bool gap = false;
        for (float a = 0; a <= kCrestReach; a += 2.0f) {
            const RoadSample ahead = route.SampleAt(d + a);
            lowest = std::min(lowest, ahead.point.y);
            gap = gap || ahead.gap;
        }
        if (gap) continue;
        if (here.point.y - lowest < kCrestDrop) continue;
        out[i] = kCrestShare * kGravity / kappa;
    }
    return out;
}

std::vector<Autopilot::Jump> Autopilot::JumpsOf(const CentreLine& route) {
    std::vector<Jump> out;
    const auto& samples = route.samples;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].gap || (i > 0 && samples[i - 1].gap)) continue;
        size_t e = i;
        while (e < samples.size() && samples[e].gap)
            ++e;
        if (e >= samples.size()) break;
        const RoadSample& lip = samples[i];
        // The kicker's angle: the steepest stretch of deck in the last metres before the lip (the
        // centre line rounds the lip itself off toward the far side; the car leaves at the ramp's angle).
        float angle = -1.0f;
        for (size_t k = i; k > 0 && lip.distance - samples[k].distance < kKickerLength; --k) {
            const eng::Vector3 up = samples[k].point - samples[k - 1].point;
            const float run = std::sqrt(up.x * up.x + up.z * up.z);
            if (run > 1e-3f) angle = std::max(angle, std::atan2(up.y, run));
        }
        // The flight y(x) = x·tanθ − g·x² / (2·v²·cos²θ) comes down on the far deck at x = the gap plus
        // a margin.
        const float gap = samples[e].distance - lip.distance;
        const float x = gap + std::max(kLandingMargin, 0.6f * gap);
        // The deck where the car should come down (a landing ramp falls away from the far edge).
        const float landY = route.SampleAt(lip.distance + x).point.y;
        const float rise = x * std::tan(angle) - (landY - lip.point.y);
        if (angle < kKickerAngle || rise < 0.1f) {
            // A flat gap down to a lower deck: any fair speed clears it; no boost over it though.
            out.push_back(
                {lip.distance, lip.distance + x + kLandingMargin, std::numeric_limits<float>::max()});
            continue;
        }
        const float c = std::cos(angle);
        const float v2 = kGravity * x * x / (2 * c * c * rise);
        out.push_back(
            {lip.distance, lip.distance + x + kLandingMargin, v2 * kJumpSpeedShare * kJumpSpeedShare});
    }
    return out;
}

void Autopilot::SetPedal(Pedal p) {
    InputSystem& in = *m_input;
    // With Keyboard controls a released pedal keeps its input: there is no coasting.
    if (p == Pedal::Coast && in.controllType == InputType::Keyboard) p = Pedal::Forward;
    if (p == m_pedal) return;
    m_pedal = p;
    switch (p) {
    case Pedal::Forward:
        if (in.IsReversing()) in.ToggleReversing();
        in.Throttle();
        break;
    case Pedal::Coast:
        in.ThrottleRelease();
        if (in.IsReversing()) in.ToggleReversing();
        break;
    case Pedal::Brake:
        if (!in.IsReversing()) in.ToggleReversing();
        in.Throttle();
        break;
    case Pedal::None:
        in.ThrottleRelease();
        break;
    }
}

void Autopilot::SetSteer(float wanted, float) {
    InputSystem& in = *m_input;
    // The arrows give full lock or nothing: pulse them so the share of full lock over the frames is
    // the wanted one. Keyboard controls keep the last arrow, so they pulse between left and right.
    const bool centreAllowed = in.controllType != InputType::Keyboard;
    m_steerSum += std::clamp(wanted, -1.0f, 1.0f);
    float out;
    if (centreAllowed)
        out = std::clamp(std::round(m_steerSum), -1.0f, 1.0f);
    else
        out = m_steerSum >= 0 ? 1.0f : -1.0f;
    m_steerSum = std::clamp(m_steerSum - out, -2.0f, 2.0f);

    const SteerKey key = out > 0 ? SteerKey::Right : out < 0 ? SteerKey::Left : SteerKey::Centre;
    if (key == m_steer) return;
    m_steer = key;
    if (key == SteerKey::Centre)
        in.SteerRelease();
    else
        in.Steer(key == SteerKey::Right);
}

float Autopilot::AllowedSpeed(float speed) const {
    // The slowest speed any bend within braking reach allows, less what braking on the way takes off:
    // v² = grip × radius + 2 × braking × distance to the bend, over every route sample ahead.
    const float brake = std::max(0.5f, braking);
    const float grip = std::max(0.5f, lateralGrip);
    const float horizon = speed * speed / (2 * brake) + 40.0f;
    const auto& samples = m_route.samples;
    auto it = std::lower_bound(samples.begin(), samples.end(), m_progress,
                               [](const RoadSample& s, float d) { return s.distance < d; });
    // The sample behind the car starts the stretch it is on.
    size_t i = static_cast<size_t>(it - samples.begin());
    if (i > 0) --i;
    float v2 = std::numeric_limits<float>::max();
    for (; i < samples.size() && i < m_bendRadius.size(); ++i) {
        const float d = std::max(0.0f, samples[i].distance - m_progress);
        if (d > horizon) break;
        if (m_bendRadius[i] > 0) v2 = std::min(v2, grip * m_bendRadius[i] + 2 * brake * d);
        if (i < m_crestV2.size() && m_crestV2[i] > 0) v2 = std::min(v2, m_crestV2[i] + 2 * brake * d);
    }
    for (const Jump& j : m_jumps) {
        // Up to the lip the speed for the jump; in the air no more than it either.
        const float d = j.lip - m_progress;
        if (m_progress > j.land || d > horizon) continue;
        v2 = std::min(v2, j.v2 + 2 * brake * std::max(0.0f, d));
    }
    return std::min(topSpeed, std::sqrt(v2));
}

void Autopilot::FindObstacles(const Vector3& carPos) {
    // The list of obstacles (active or not: which are is checked below) is made again only after
    // objects are made, removed or moved (a respawning obstacle is a new object); their places along
    // the route every frame, near the car only.
    if (m_obstaclesSearched != eng::GameObject::treeVersion()) {
        m_obstaclesSearched = eng::GameObject::treeVersion();
        m_obstacles.clear();
        const auto collect = [&](const auto& self, const eng::GameObject& o) -> void {
            for (const auto& c : o.components())
                if (auto* h = dynamic_cast<Hardens*>(c.get()); h && !h->isBeingDestroyed())
                    m_obstacles.emplace_back(h);
            for (const auto& child : o.children())
                self(self, *child);
        };
        if (auto* rt = eng::Runtime::Current())
            rt->ForEachLoadedScene([&](eng::Scene& scene) {
                for (const auto& root : scene.roots())
                    collect(collect, *root);
            });
        m_ahead.reserve(m_obstacles.size()); // the frames until the next search add none
    }
    m_ahead.clear();
    for (const auto& h : m_obstacles) {
        if (!h || !h->gameObject().activeInHierarchy()) continue;
        const Vector3 p = h->transform().position();
        if (Vector3::Distance(p, carPos) > kObstacleRange) continue;
        const float at = m_route.Project(p, m_progress, kObstacleRange + 20.0f, &m_routeIndex);
        const RoadSample rs = m_route.SampleAt(at);
        if (at < m_progress - kObstaclePassed || rs.gap) continue;
        const Vector3 d = p - rs.point;
        const float across = Vector3::Dot(d, rs.right);
        const float up = Vector3::Dot(d, rs.up);
        if (up < -1.0f || up > 4.0f || std::fabs(across) > rs.width * 0.5f) continue; // not on the deck
        const Vector3 size = h->transform().lossyScale();
        m_ahead.push_back({at, across, 0.5f * std::max(size.x, size.z)});
    }
    std::sort(m_ahead.begin(), m_ahead.end(),
              [](const Obstacle& a, const Obstacle& b) { return a.at < b.at; });
    if (m_trace)
        for (const Obstacle& o : m_ahead)
            if (o.at <= m_progress && o.at > m_lastPassed) {
                m_lastPassed = o.at;
                std::printf("autopilot trace: obstacle at %.1f m, %.2f m across, passed %.2f m across\n",
                            static_cast<double>(o.at), static_cast<double>(o.across),
                            static_cast<double>(m_offset));
            }
}

float Autopilot::PassingOffset(const Obstacle& o, float width) const {
    // Pass on the side that asks the smaller move from the centre line, if there is room there.
    const float clear = o.half + kCarHalfWidth + kObstacleMargin;
    if (std::fabs(o.across) >= clear) return 0.0f;
    const float room = std::max(0.0f, width * 0.5f - kEdgeRoom);
    const float left = o.across - clear, right = o.across + clear;
    const bool leftFits = left >= -room, rightFits = right <= room;
    if (leftFits && rightFits) return std::fabs(left) < std::fabs(right) ? left : right;
    if (leftFits) return left;
    if (rightFits) return right;
    return room + o.across > room - o.across ? -room : room; // the wider side, as far as it goes
}

float Autopilot::LaneOffsetAt(float distance, float width) const {
    for (const Obstacle& o : m_ahead)
        if (distance >= o.at - kLaneLead && distance <= o.at + kLaneTrail) return PassingOffset(o, width);
    return 0.0f;
}

float Autopilot::LaneSpeed(float width) const {
    // Slow enough for each side-step onto a passing line (lateral acceleration about 4 · Δ · v² / L²
    // for a step of Δ over the lane's lead L), braking for it as for a bend.
    const float brake = std::max(0.5f, braking);
    const float run = kLaneLead + kLaneTrail;
    float v2 = std::numeric_limits<float>::max();
    float prev = 0, prevAt = -1e9f;
    for (const Obstacle& o : m_ahead) {
        const float p = PassingOffset(o, width);
        if (o.at - prevAt > run) prev = 0; // back on the centre line in between
        const float shift = std::fabs(p - prev);
        if (shift > 0.3f) {
            const float d = std::max(0.0f, o.at - kLaneLead - m_progress);
            v2 = std::min(v2, lateralGrip * run * run / (4.0f * shift) + 2 * brake * d);
        }
        prev = p;
        prevAt = o.at;
    }
    return std::sqrt(v2);
}

bool Autopilot::NearJump() const {
    for (const Jump& j : m_jumps)
        if (m_progress > j.lip - kBoostFreeBeforeJump && m_progress < j.land + kBoostFreeAfterJump)
            return true;
    return false;
}

void Autopilot::Update() {
    CostMeter meter;
    DriveFrame();
}

void Autopilot::DriveFrame() {
    if (eng::Time::timeScale() == 0.0f) return; // paused, or the level is over
    if (!Attach()) return;
    InputSystem& in = *m_input;
    VehicleController2017& car = *in.Controller();
    eng::Transform& t = car.transform();
    if (!m_body || m_bodyOf != &car) {
        m_body = car.GetComponent<eng::Rigidbody>();
        m_bodyOf = &car;
    }
    eng::Rigidbody* body = m_body.get();
    if (!body) return;
    const float dt = eng::Time::deltaTime();

    if (!m_started) {
        m_started = true;
        if (const char* every = std::getenv("AUTOPILOT_TRACE")) {
            m_trace = true;
            const float e = static_cast<float>(std::atof(every));
            m_traceEvery = e > 0 ? e : 0.5f;
            for (const Jump& j : m_jumps)
                std::printf("autopilot trace: jump at %.1f m, down by %.1f m, %.1f m/s\n",
                            static_cast<double>(j.lip), static_cast<double>(j.land),
                            static_cast<double>(std::sqrt(j.v2)));
        }
        in.SetKeySteering(true); // the steering is held by this driver, not the on-screen wheel
        SetPedal(Pedal::Forward);
    }
    m_drivingSeconds += dt;

    // Where the car is on the route.
    const Vector3 pos = t.position();
    const Vector3 velocity = body->velocity();
    const float speed = velocity.magnitude();
    float s = m_route.Project(pos, m_progress, 20.0f + speed, &m_routeIndex);
    RoadSample here = m_route.SampleAt(s);
    if (Vector3::Distance(here.point, pos) > kLostDistance) {
        s = m_route.Project(pos);
        here = m_route.SampleAt(s);
    }
    m_progress = s;
    m_offset = Vector3::Dot(pos - here.point, here.right);
    const float above = Vector3::Dot(pos - here.point, here.up);
    if (!here.gap && above > -1.0f && above < 3.0f && here.width > 0)
        m_worst = std::max(m_worst, std::fabs(m_offset) / (here.width * 0.5f));

    // Steering: pure pursuit.
    if (m_wheelBase <= 0) {
        m_wheelBase = wheelBase > 0 ? wheelBase : 2.6f;
        if (car.Wheel_Colliders.size() >= 4 && car.Wheel_Colliders[0] && car.Wheel_Colliders[2]) {
            const float wb = Vector3::Dot(car.Wheel_Colliders[0]->transform().position() -
                                              car.Wheel_Colliders[2]->transform().position(),
                                          t.forward());
            if (wheelBase <= 0 && wb > 0.5f && wb < 10.0f) m_wheelBase = wb;
        }
    }
    const float ld =
        std::clamp(lookAhead + lookAheadPerSpeed * speed, lookAhead, std::max(lookAhead, maxLookAhead));
    // Obstacles on the deck ahead: the line is shifted sideways past them (an obstacle lane).
    FindObstacles(pos);
    const RoadSample aimAt = m_route.SampleAt(s + ld);
    m_laneOffset = LaneOffsetAt(s + ld, aimAt.width);
    const Vector3 aim = t.InverseTransformPoint(aimAt.point + aimAt.right * m_laneOffset);
    const float alpha = std::atan2(aim.x, aim.z);
    const float reach = std::max(ld, std::sqrt(aim.x * aim.x + aim.z * aim.z));
    const float wantDegrees = std::atan(2.0f * m_wheelBase * std::sin(alpha) / reach) * eng::kRad2Deg;
    const float mph = car.speedMph();
    const float lock = mph > 18.0f ? car.maxSteer * 18.0f / mph : car.maxSteer;
    // Pulsed arrows turn the car less than a held wheel at the same average angle (the tyres are past
    // their linear range at full lock): steer harder than the geometry says.
    const float wanted = lock > 0 ? steerGain * wantDegrees / lock : 0.0f;

    // Speed.
    const float top = std::min(topSpeed, car.maxSpeed / VehicleController2017::kMsToMph);
    m_target = std::min({top, AllowedSpeed(speed), LaneSpeed(here.width)});

    if (m_backOffTime > 0) {
        m_backOffTime -= dt;
        SetPedal(Pedal::Brake);
        SetSteer(m_backOffSteer, lock);
        return;
    }
    if (m_pedal == Pedal::Forward && speed < kStuckSpeed && m_drivingSeconds > 3.0f) {
        m_stuckTime += dt;
        if (m_stuckTime > kStuckSeconds) {
            m_stuckTime = 0;
            m_backOffTime = kBackOffSeconds;
            m_backOffSteer = wanted > 0 ? -1.0f : 1.0f;
            if (m_boosting) in.boost(false);
            m_boosting = false;
        }
    } else {
        m_stuckTime = 0;
    }

    // In the air the wheel is held straight: steering there only turns the wheels for the landing.
    bool grounded = false;
    for (const auto& w : car.Wheel_Colliders)
        if (w && w->isGrounded()) grounded = true;
    if (grounded || car.Wheel_Colliders.empty()) {
        SetSteer(wanted, lock);
    } else {
        m_steerSum = 0;
        SetSteer(0.0f, lock);
    }
    // How far the car points away from the line, degrees (+ to the right).
    const float headingOff =
        std::atan2(Vector3::Dot(t.forward(), here.right), Vector3::Dot(t.forward(), here.tangent)) *
        eng::kRad2Deg;
    if (m_trace && (m_traceClock += dt) >= m_traceEvery) {
        m_traceClock = 0;
        std::printf("autopilot trace: t %.1f s, at %.1f of %.1f m, %.1f m/s (want %.1f), offset %.2f m, "
                    "height %.2f m, steer %.2f, heading %.1f deg off the line, lane %.1f m%s\n",
                    static_cast<double>(m_drivingSeconds), static_cast<double>(s),
                    static_cast<double>(m_route.length()), static_cast<double>(speed),
                    static_cast<double>(m_target), static_cast<double>(m_offset), static_cast<double>(above),
                    static_cast<double>(wanted), static_cast<double>(headingOff),
                    static_cast<double>(m_laneOffset), grounded ? "" : ", in the air");
    }
    if (!grounded && !car.Wheel_Colliders.empty())
        SetPedal(Pedal::Coast); // off the throttle in the air: wheels spun up there slip on landing
    else if (speed < m_target - 0.5f)
        SetPedal(Pedal::Forward);
    else if (speed > m_target + 1.5f && speed > 5.0f)
        SetPedal(Pedal::Brake);
    else if (speed > m_target + 0.3f)
        SetPedal(Pedal::Coast);

    // Boosts on straights.
    // A straight: the bends ahead allow a good deal more speed than the car has.
    const bool straight = speed > 5.0f && m_target > speed + (m_boosting ? 3.0f : 8.0f) &&
                          speed < top - 3.0f && grounded && !NearJump() &&
                          std::fabs(headingOff) < kBoostHeading && std::fabs(m_offset) < kBoostOffset;
    if (m_boosting && (!straight || !in.IsBoosting())) {
        if (in.IsBoosting()) in.boost(false);
        m_boosting = false;
    } else if (!m_boosting && useBoosts && straight && eng::Prefs::GetInt(keys::BoosterNo, 0) > 0) {
        in.boost(true);
        m_boosting = in.IsBoosting();
        if (m_boosting) ++m_boosts;
    }
}

// ---------------------------------------------------------------- the app's driver

namespace {

struct AutopilotRun {
    bool on = false;
    bool endRun = true;
    std::string scene;
    int loads = 0; ///< level scene loads (the first, then one per lost life)
    bool pending = false;
    bool won = false;
    std::string line;
    std::optional<int> code;
};
AutopilotRun& Run() {
    static AutopilotRun run;
    return run;
}

std::string TextOf(eng::GameObject* o) {
    if (!o) return "";
    auto text = o->GetComponent<eng::Text>();
    return text ? text->text : std::string();
}

std::string ResultLine(bool finished, const char* why) {
    AutopilotRun& run = Run();
    const std::string scene = eng::SceneManager::GetActiveScene().name;
    const int level = eng::Prefs::GetInt(keys::LevelID, 0);
    std::string clock = TextOf(eng::GameObject::Find("TimeDownTXT").get());
    std::string runTime;
    float driving = 0;
    if (auto pilot = eng::FindObjectOfType<Autopilot>()) driving = pilot->drivingSeconds();
    if (finished) {
        if (auto loader = eng::FindObjectOfType<LevelLoader>(); loader && loader->successDialog) {
            try {
                runTime = LevelUi::TextAt(*loader->successDialog, LevelUi::RunTimeText).text;
            } catch (const std::exception&) {
                // A dialog laid out differently: the driving time alone.
            }
        }
    }
    char buf[512];
    std::snprintf(
        buf, sizeof buf,
        "autopilot: %s %s level %d%s: clock %s, run time %s, driving %.2f s, lives lost %d, coins %d",
        finished ? "finished" : "not finished", scene.c_str(), level, why,
        clock.empty() ? "-" : clock.c_str(), runTime.empty() ? "-" : runTime.c_str(),
        static_cast<double>(driving), std::max(0, run.loads - 1), eng::Prefs::GetInt(keys::TotalCoins, 0));
    return buf;
}

void Report(const std::string& line, int code) {
    AutopilotRun& run = Run();
    run.line = line;
    run.code = code;
    std::printf("%s\n", line.c_str()); // once on the terminal, whatever the log shows there
    std::fflush(stdout);
    eng::Log::Record(line);
}

class AutopilotService : public eng::Subsystem {
  public:
    const char* name() const override { return "Autopilot"; }

    void SceneLoaded(eng::Scene& scene) override { AttachTo(scene); }

    static void AttachTo(eng::Scene& scene) {
        AutopilotRun& run = Run();
        if (run.scene == scene.name())
            ++run.loads;
        else {
            run.scene = scene.name();
            run.loads = 1;
        }
        auto& root = scene.AddRoot(std::make_unique<eng::GameObject>("Autopilot"));
        root.AddComponent<Autopilot>();
    }

    void AfterLateUpdate() override {
        CostMeter meter;
        AutopilotRun& run = Run();
        if (run.code) return;
        if (run.pending) {
            // One frame after the dialog showed: its texts are written.
            run.pending = false;
            const bool won = run.won;
            Report(ResultLine(won, won ? "" : " (game over)"), won ? 0 : kAutopilotNotFinished);
            if (auto* rt = eng::Runtime::Current(); rt && run.endRun) rt->Quit(*run.code);
            return;
        }
        // The level's loader: kept while it is live; looked for again only after the object trees
        // changed (effects that come and go change them nearly every frame).
        if (!(m_loader && m_loader->gameObject().activeInHierarchy()) &&
            m_searched != eng::GameObject::hierarchyVersion()) {
            m_searched = eng::GameObject::hierarchyVersion();
            m_loader = eng::FindObjectOfType<LevelLoader>();
        }
        LevelLoader* loader = m_loader.get();
        if (!loader) return;
        const bool won = loader->successDialog && loader->successDialog->activeInHierarchy();
        const bool lost = loader->failDialog && loader->failDialog->activeInHierarchy();
        if (won || lost) {
            run.pending = true;
            run.won = won;
        }
    }

  private:
    eng::Ref<LevelLoader> m_loader;
    uint64_t m_searched = ~uint64_t{0}; ///< hierarchy version of the last search
};

} // namespace

void AddAutopilot(eng::Runtime& rt, bool endRunAtResult) {
    AutopilotRun& run = Run();
    run = AutopilotRun{};
    run.on = true;
    run.endRun = endRunAtResult;
    rt.AddSubsystem(std::make_unique<AutopilotService>());
    if (eng::Scene* active = rt.activeScene()) AutopilotService::AttachTo(*active);
}

int AutopilotEndOfRun() {
    AutopilotRun& run = Run();
    if (!run.on) return 0;
    if (!run.code) Report(ResultLine(false, " (the run ended before the level did)"), kAutopilotNotFinished);
    return *run.code;
}

const std::string& AutopilotResultLine() {
    return Run().line;
}

} // namespace game
