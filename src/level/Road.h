#pragma once
// Road: a drivable elevated deck built from a path of control points, with kerbs, side rails, a
// game-over zone under the course and a finish gate, and the centre line the autopilot follows.
//
// Authoring (scene JSON). Put a `Road` on an object tagged "Road"; everything else is generated when
// the object wakes (also when an inactive level is switched on):
//
//   {"name": "Road", "tag": "Road", "transform": {"position": [0, 0, 0]}, "components": [
//     {"type": "Road", "thickness": 1.2, "finish": true, "gameOverZone": true,
//      "roadColor": [0.25, 0.25, 0.28], "kerbColor": [0.9, 0.1, 0.1], "kerbColor2": [0.95, 0.95, 0.95],
//      "points": [
//        {"position": [0, 0, 0],    "width": 12},
//        {"position": [0, 0, 120],  "width": 12},
//        {"position": [40, 4, 200], "width": 12, "bank": 8},
//        {"position": [120, 6, 220], "width": 10, "rails": false},
//        {"position": [170, 6, 220], "width": 10, "gap": true},
//        {"position": [200, 6, 220], "width": 10}]}]}
//
// - `points[i].position`: m, in the road object's local space (y is the deck's top surface height).
//   The centre line is a centripetal Catmull-Rom spline through the points, sampled every `step` m.
// - `width` (m, edge to edge, kerbs and rails included) and `bank` (degrees about the direction of
//   travel; + lowers the right edge, i.e. leans into a right-hand bend; keep |bank| < 30) blend
//   smoothly from each point to the next.
// - `rails` / `gap` apply to the stretch from this point to the next: rails off leaves the edge open
//   (a fall is possible); `gap` leaves the stretch without a deck (a jump: put a kicker before it).
//   The last point's flags are unused.
// - The object gets: MeshRenderers (deck; two alternating kerb stripes; the deck's sides, underside
//   and the rails) and one static MeshCollider (deck top, rails). Use the first four MeshRenderers
//   and the first MeshCollider already on the object when present (copies), else adds them.
// - Children made (or reused by name): "GameOverZone" (tag "GameOver", a trigger box under the whole
//   course, `gameOverDepth` m below its lowest point, `gameOverMargin` m wider on every side) when
//   `gameOverZone`; "FinishGate" (tag "Finish", a trigger box across the deck, `finishBack` m before the
//   end) when `finish`. Turn them off to place your own.
// - Several roads in one level: the autopilot follows every active Road with `autopilotOrder >= 0`,
//   joined in ascending order (a split path: give the branch -1). Pieces on the road (kickers,
//   boosters, obstacles) are placed with RoadAnchor.
// - Triangles: the deck and kerbs 6 per sample; the structure (sides, underside, rails) up to 18 per
//   sample on a bend, down to 18 per 8 samples on a straight, level stretch (it keeps only the samples
//   its shape needs, within 1 cm); the collider 14 per sample with rails, every sample.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Mesh;
}

namespace game {

struct BuiltRoad;

/// One control point of a road (scene data).
struct RoadPoint {
    eng::Vector3 position; ///< m, road-local; y = top of the deck
    float width = 12.0f;   ///< m, edge to edge (> 1)
    float bank = 0.0f;     ///< degrees, + lowers the right edge
    bool rails = true;     ///< side rails on the stretch to the next point
    bool gap = false;      ///< no deck on the stretch to the next point (a jump)
    void Fields(eng::FieldVisitor& v);
};

/// One sample of a centre line, in world space.
struct RoadSample {
    eng::Vector3 point;   ///< m, centre of the deck's top surface
    eng::Vector3 tangent; ///< unit, direction of travel
    eng::Vector3 right;   ///< unit, across the deck toward the right edge (banked)
    eng::Vector3 up;      ///< unit, the deck's normal
    float width = 0;      ///< m
    float distance = 0;   ///< m along the line from its start
    bool rails = false;   ///< rails on the stretch to the next sample
    bool gap = false;     ///< no deck on the stretch to the next sample
};

/// A sampled centre line: nearest-point search, interpolation, curvature.
class CentreLine {
  public:
    std::vector<RoadSample> samples;

    bool empty() const { return samples.size() < 2; }
    float length() const { return samples.empty() ? 0.0f : samples.back().distance; }
    /// The line at `distance` m (clamped to 0..length), interpolated between samples.
    RoadSample SampleAt(float distance) const;
    /// Spheres round runs of segments, so a search can pass over runs too far away to hold the
    /// nearest point. Made for one set of samples (BuildIndex); ignored once their count changes.
    struct Index {
        std::vector<eng::Vector3> centre;
        std::vector<float> radius;
        std::vector<float> distance; ///< each sample's, for the search's window
        size_t samples = 0;
        /// The distances never decrease (as built): the window's ends are then looked for from where
        /// even spacing would put them, `perMetre` samples to the metre, not by halving the line.
        bool ordered = false;
        float perMetre = 0;
    };
    Index BuildIndex() const;
    /// Distance along the line of the point nearest `world`. With `hint` >= 0 only the stretch
    /// hint - window .. hint + window is searched (tracking a car); else the whole line. An index
    /// from BuildIndex gives the same answer sooner.
    float Project(const eng::Vector3& world, float hint = -1.0f, float window = 40.0f,
                  const Index* index = nullptr) const;
    /// Heading change per metre (1/m, >= 0) over distance .. distance + span (horizontal plane).
    float CurvatureAt(float distance, float span = 8.0f) const;
    /// Appends `other` after this line (distances continue; a jump between them is a gap).
    void Append(const CentreLine& other);
};

class Road : public eng::Behaviour {
    COMPONENT(Road)
  public:
    // ---- set in the scene ----
    std::vector<RoadPoint> points; ///< at least two
    float step = 2.0f;             ///< m between samples (0.5 .. 10)
    float thickness = 1.2f;        ///< m, depth of the deck under its top surface
    float kerbWidth = 0.7f;        ///< m, painted band along each edge
    float railHeight = 1.1f;       ///< m above the deck
    float railWidth = 0.35f;       ///< m, rails sit on the outer edge of the kerbs
    eng::Color roadColor{0.26f, 0.26f, 0.29f};
    eng::Color kerbColor{0.85f, 0.12f, 0.1f};
    eng::Color kerbColor2{0.95f, 0.95f, 0.95f};
    eng::Color structureColor{0.55f, 0.56f, 0.6f}; ///< sides, underside, rails
    bool gameOverZone = true;                      ///< make the "GameOverZone" child
    float gameOverDepth = 15.0f;                   ///< m below the lowest point of the deck
    float gameOverMargin = 60.0f;                  ///< m beyond the course on every side
    bool finish = true;                            ///< make the "FinishGate" child
    float finishBack = 6.0f;                       ///< m before the end of the road
    int autopilotOrder = 0;                        ///< place in the autopilot's route; < 0: not followed

    void Fields(eng::FieldVisitor& v) override;
    void Awake() override;

    /// Rebuilds meshes, collider and children from `points` (after changing them in code). Bad points
    /// (fewer than two, non-finite, a width under 1 m) are refused with std::invalid_argument.
    void Build();
    /// The centre line in world space, as built (built on first use when the road has not woken).
    const CentreLine& centreLine();
    /// Triangle counts of the last build.
    size_t renderTriangles() const { return m_renderTriangles; }
    size_t colliderTriangles() const { return m_colliderTriangles; }

    /// The active roads the autopilot follows, joined in `autopilotOrder` order.
    static CentreLine Route();

  private:
    /// The line in road-local space.
    std::vector<RoadSample> SampleLocal() const;
    /// Every field the built geometry depends on, in order.
    std::vector<float> GeometryKey() const;
    /// Gives this road the meshes, collider shape, centre line and children of `built`.
    void Place(const BuiltRoad& built);

    CentreLine m_world;
    bool m_built = false;
    size_t m_renderTriangles = 0;
    size_t m_colliderTriangles = 0;
};

} // namespace game
