/*
 * Turns a road's control points into a sampled centre line, and from that line builds the meshes,
 * the collider and the trigger boxes for game over and finish. Awake runs Build, which reuses kept
 * geometry with an equal key or samples the points and builds it afresh; both ways end in Place,
 * which puts the result on the object. Kept samples are in the road's own space, and Place or
 * centreLine turns copies of them into world space. A sample's rails and gap flags describe the
 * stretch from it to the next sample. CentreLine answers questions by distance along the line, and
 * Route joins several roads into one line.
 */
#include "level/Road.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <stdexcept>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Shape.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace game {

REGISTER_COMPONENT(Road)

using eng::Vector3;

// SampleLocal reads all five: position, width and bank are interpolated between points, while
// rails and gap hold unchanged from this point up to the next.
void RoadPoint::Fields(eng::FieldVisitor& v) {
    v(FIELD(position));
    v(FIELD(width));
    v(FIELD(bank));
    v(FIELD(rails));
    v(FIELD(gap));
}

// Settings only; the world line and the triangle counts are left out because Place sets them
// again. A new setting that alters the meshes also has to go into GeometryKey, or a road with a
// different value would be given the old geometry.
void Road::Fields(eng::FieldVisitor& v) {
    v(FIELD(points));
    v(FIELD(step));
    v(FIELD(thickness));
    v(FIELD(kerbWidth));
    v(FIELD(railHeight));
    v(FIELD(railWidth));
    v(FIELD(roadColor));
    v(FIELD(kerbColor));
    v(FIELD(kerbColor2));
    v(FIELD(structureColor));
    v(FIELD(gameOverZone));
    v(FIELD(gameOverDepth));
    v(FIELD(gameOverMargin));
    v(FIELD(finish));
    v(FIELD(finishBack));
    v(FIELD(autopilotOrder));
}

// ---------------------------------------------------------------- CentreLine

namespace {

// The height part of the tangent is ignored, so a crest or dip does not count as a turn. Zero is
// along +z and +pi/2 along +x.
float HorizontalHeading(const Vector3& t) {
    return std::atan2(t.x, t.z);
}

// Brings a difference of two headings to its short way round: 3.1 and -3.1 differ by 6.2, which
// becomes about -0.08 instead of nearly a full turn.
float WrapPi(float a) {
    while (a > eng::kPi)
        a -= 2 * eng::kPi;
    while (a < -eng::kPi)
        a += 2 * eng::kPi;
    return a;
}

} // namespace

RoadSample CentreLine::SampleAt(float distance) const {
    // Distances must not decrease along the line, as the search below is binary. An empty line
    // gives a default sample, and a distance outside the line gives its nearest end, so past this
    // point there is a sample on both sides.
    if (samples.empty()) return {};
    if (samples.size() == 1 || distance <= samples.front().distance) return samples.front();
    if (distance >= samples.back().distance) return samples.back();
    auto it = std::upper_bound(samples.begin(), samples.end(), distance,
                               [](float d, const RoadSample& s) { return d < s.distance; });
    const RoadSample& b = *it;
    const RoadSample& a = *(it - 1);
    const float span = b.distance - a.distance;
    // With a at 10 m and b at 12 m, a distance of 11.5 gives t = 0.75.
    const float t = span > 0 ? (distance - a.distance) / span : 0.0f;
    // Starting from a copy of a brings its rails and gap flags along, which are the right ones for
    // the whole stretch up to b. The axes are normalized again below because blending two unit
    // vectors shortens them.
    RoadSample out = a;
    out.point = Vector3::Lerp(a.point, b.point, t);
    out.tangent = Vector3::Lerp(a.tangent, b.tangent, t).normalized();
    out.right = Vector3::Lerp(a.right, b.right, t).normalized();
    out.up = Vector3::Lerp(a.up, b.up, t).normalized();
    out.width = eng::mathf::Lerp(a.width, b.width, t);
    out.distance = distance;
    return out;
}

namespace {
constexpr size_t kIndexRun = 8; // segments in each of an index's spheres

/// The first of the ordered `d` at or past `v`, as std::lower_bound finds it, found from `guess`:
/// steps of 1, 2, 4... away from it bracket the answer, then a binary search within the bracket.
size_t LowerFrom(const std::vector<float>& d, float v, size_t guess) {
    const size_t n = d.size();
    guess = std::min(guess, n);
    size_t lo = 0, hi = n; // the answer lies in lo .. hi
    if (guess < n && d[guess] < v) {
        // Example with d = 0, 2, 4, ... and v = 11 from guess 2: lo starts at 3, the probes at 3
        // and 5 are still below v, and the probe at 9 holds 18, so the search is left with 6 .. 9
        // and finds 6.
        lo = guess + 1; // d[lo - 1] < v
        for (size_t step = 1;; step *= 2) {
            const size_t probe = lo + step - 1;
            // Past the end there is nothing to probe; hi is still n, which is the answer when
            // every element is below v.
            if (probe >= n) break;
            if (!(d[probe] < v)) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
    } else {
        hi = guess; // hi == n or d[hi] >= v
        for (size_t step = 1;; step *= 2) {
            // Tested before subtracting, since hi - step is unsigned and would wrap round below
            // zero. lo stays 0, so the binary search covers the rest of the front.
            if (hi < step) break;
            const size_t probe = hi - step;
            if (d[probe] < v) {
                lo = probe + 1;
                break;
            }
            hi = probe;
        }
    }
    return static_cast<size_t>(std::lower_bound(d.begin() + static_cast<std::ptrdiff_t>(lo),
                                                d.begin() + static_cast<std::ptrdiff_t>(hi), v) -
                               d.begin());
}
} // namespace

// Prepares what Project needs for quick searches: a compact copy of the distances and one bounding
// sphere per run of segments. The index is a snapshot and must be built again after the samples
// change; Project can only notice a changed count.
CentreLine::Index CentreLine::BuildIndex() const {
    Index index;
    index.samples = samples.size();
    if (samples.size() < 2) return index;
    for (const RoadSample& s : samples)
        index.distance.push_back(s.distance);
    // Finite ends together with the pairwise check rule out a NaN or infinity in the middle too,
    // because a comparison with NaN is false.
    index.ordered = std::isfinite(index.distance.front()) && std::isfinite(index.distance.back());
    for (size_t i = 1; i < index.distance.size() && index.ordered; ++i)
        index.ordered = index.distance[i - 1] <= index.distance[i];
    const float span = index.distance.back() - index.distance.front();
    // Samples per metre, for guessing a position from a distance: 101 samples over 200 m give 0.5,
    // so 50 m past the start is guessed at sample 25.
    if (index.ordered && span > 0) index.perMetre = static_cast<float>(samples.size() - 1) / span;
    // Neighbouring runs share a point, so that no segment falls between two spheres. With 20
    // samples the runs cover points 0..8, 8..16 and 16..19.
    for (size_t first = 0; first + 1 < samples.size(); first += kIndexRun) {
        const size_t last = std::min(first + kIndexRun, samples.size() - 1); // the run's last point
        Vector3 lo = samples[first].point, hi = lo;
        for (size_t i = first + 1; i <= last; ++i) {
            const Vector3& p = samples[i].point;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        // The sphere sits at the middle of the points' bounding box and reaches the farthest
        // point. A sphere is convex, so the segments between its points lie inside it as well.
        const Vector3 c = (lo + hi) * 0.5f;
        float r = 0;
        for (size_t i = first; i <= last; ++i)
            r = std::max(r, (samples[i].point - c).magnitude());
        index.centre.push_back(c);
        index.radius.push_back(r);
    }
    return index;
}

float CentreLine::Project(const Vector3& world, float hint, float window, const Index* index) const {
    // Returns the distance along the line of the point nearest to world. A hint of 0 or more
    // limits the search to about window metres either side of it, which keeps the answer on the
    // right part where the road passes near itself; a negative hint searches the whole line and
    // does not use the index.
    if (samples.empty()) return 0.0f;
    if (samples.size() == 1) return samples.front().distance;
    const bool indexed =
        index && index->samples == samples.size() && index->distance.size() == samples.size() && hint >= 0;
    auto lower = [&](float d) { // the first sample at or past distance d
        if (indexed && index->ordered) {
            // The index's own copy of the distances, searched from where even spacing puts d.
            const float at = (d - index->distance.front()) * index->perMetre;
            const float last = static_cast<float>(samples.size() - 1);
            // Limited before the cast, because converting a negative, NaN or oversized float to
            // size_t is undefined. The guess affects speed only; LowerFrom reaches the same answer
            // from anywhere.
            const size_t guess = at > 0 ? static_cast<size_t>(std::min(at, last)) : 0; // NaN: 0
            return LowerFrom(index->distance, d, guess);
        }
        if (indexed) // the index's own copy of the distances: a short walk through memory
            return static_cast<size_t>(std::lower_bound(index->distance.begin(), index->distance.end(), d) -
                                       index->distance.begin());
        return static_cast<size_t>(
            std::lower_bound(samples.begin(), samples.end(), d,
                             [](const RoadSample& s, float v) { return s.distance < v; }) -
            samples.begin());
    };
    size_t from = 0, to = samples.size() - 1;
    if (hint >= 0) {
        // One sample is taken back because the segment holding hint - window starts before the
        // sample found. With samples every 2 m, hint 10 and window 3, the search for 7 finds
        // sample 4 (8 m), so from is 3, and to is 7 (14 m).
        from = lower(hint - window);
        from = from > 0 ? from - 1 : 0;
        to = std::min(lower(hint + window), samples.size() - 1);
        // Hint and window both 0 put both ends on sample 0, so the range is widened to one
        // segment. If the hint lies beyond the end by more than the window, there is no segment
        // left to widen to and the line's last distance is returned.
        if (to <= from) to = std::min(from + 1, samples.size() - 1);
        if (to <= from) return samples[from].distance;
    }
    auto squared = [&](size_t i, float& t) { // squared distance to segment i, and where along it
        const Vector3 a = samples[i].point, b = samples[i + 1].point;
        const Vector3 ab = b - a;
        const float len2 = ab.sqrMagnitude();
        // Clamped so that the nearest point stays on the segment and not on its extension. A
        // segment of no length counts as its start point, which avoids dividing by zero.
        t = len2 > 0 ? std::clamp(Vector3::Dot(world - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        return (a + ab * t - world).sqrMagnitude();
    };
    // With an index, a run whose sphere lies farther than some segment's point (one near the hint)
    // cannot hold the nearest point, nor tie with it: its segments are passed over. The nearest is
    // still the first segment at the least distance, so the answer is the full search's.
    float bound = std::numeric_limits<float>::infinity();
    if (indexed) {
        // The segment that ends at the first sample at or past the hint. The clamp keeps k within
        // from .. to - 1, and the subtraction cannot wrap because from + 1 is at least 1. Its
        // distance belongs to a real candidate, so the best one can never be farther.
        const size_t k = std::clamp(lower(hint), from + 1, to) - 1;
        float t;
        bound = squared(k, t);
    }
    float best = std::numeric_limits<float>::max();
    // Gives a defined result even if no segment compares as nearer, as happens when world holds a
    // NaN.
    float bestDistance = samples[from].distance;
    for (size_t i = from; i < to;) {
        // Run ends are counted from the start of the line, not from the first segment searched, so
        // that they line up with the index's spheres: starting at 13, the first piece ends at 16
        // and belongs to run 1.
        const size_t runEnd = std::min((i / kIndexRun + 1) * kIndexRun, to);
        if (indexed) {
            // A centimetre of slack against rounding: it passes over a little less, never more.
            const size_t run = i / kIndexRun;
            const float gap = (world - index->centre.at(run)).magnitude() - index->radius.at(run) - 0.01f;
            // The sign is tested first: inside the sphere the gap is negative, and its square
            // alone could exceed the bound and drop the very run that holds the point.
            if (gap > 0 && gap * gap > bound) {
                i = runEnd;
                continue;
            }
        }
        for (; i < runEnd; ++i) {
            float t;
            const float d2 = squared(i, t);
            if (d2 < best) {
                best = d2;
                bestDistance = eng::mathf::Lerp(samples[i].distance, samples[i + 1].distance, t);
            }
        }
    }
    return bestDistance;
}

// Mean turn per metre over the span, without a sign for left or right. A heading change of 0.5 rad
// over 10 m gives 0.05, the curvature of a 20 m radius.
float CentreLine::CurvatureAt(float distance, float span) const {
    if (samples.size() < 2 || span <= 0) return 0.0f;
    const RoadSample a = SampleAt(distance);
    const RoadSample b = SampleAt(distance + span);
    // Taken from the samples and not from span, because SampleAt stops at the ends: near the end
    // the turn is divided by the shorter stretch really covered, and beyond it the result is 0.
    const float ds = b.distance - a.distance;
    if (ds <= 1e-3f) return 0.0f;
    return std::fabs(WrapPi(HorizontalHeading(b.tangent) - HorizontalHeading(a.tangent))) / ds;
}

void CentreLine::Append(const CentreLine& other) {
    if (other.samples.empty()) return;
    float offset = 0;
    if (!samples.empty()) {
        // The stretch between the two lines has no deck of either road.
        samples.back().gap = true;
        samples.back().rails = false;
        // The straight hop between the roads counts as length. A line ending at 100 m followed by
        // one that starts 15 m away gives an offset of 115, so distances keep rising across the
        // join as the searches require.
        offset =
            samples.back().distance + Vector3::Distance(samples.back().point, other.samples.front().point);
    }
    // Samples are taken by value, so the other road's line keeps its own distances.
    for (RoadSample s : other.samples) {
        s.distance += offset;
        samples.push_back(s);
    }
}

// ---------------------------------------------------------------- sampling

namespace {

/// Centripetal Catmull-Rom (Barry-Goldman) through p1..p2 with neighbours p0, p3; u in 0..1.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float u) {
    // Knots are spaced by the square root of the distance between points, so points 4 m apart are
    // 2 apart and points 9 m apart are 3. This spacing prevents loops and cusps within a segment
    // when points are unevenly spaced. The lower limit keeps two knots from coinciding, which
    // would make mix divide by zero.
    auto knot = [](float t, const Vector3& a, const Vector3& b) {
        return t + std::max(std::sqrt(Vector3::Distance(a, b)), 1e-3f);
    };
    const float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    // Only the middle interval is used, so u = 0 lands on p1 and u = 1 on p2; the outer points
    // merely shape the curve.
    const float t = eng::mathf::Lerp(t1, t2, u);
    auto mix = [](const Vector3& a, const Vector3& b, float ta, float tb, float tt) {
        return a * ((tb - tt) / (tb - ta)) + b * ((tt - ta) / (tb - ta));
    };
    const Vector3 a1 = mix(p0, p1, t0, t1, t), a2 = mix(p1, p2, t1, t2, t), a3 = mix(p2, p3, t2, t3, t);
    const Vector3 b1 = mix(a1, a2, t0, t2, t), b2 = mix(a2, a3, t1, t3, t);
    return mix(b1, b2, t1, t2, t);
}

// Has zero slope at 0 and 1, so width and bank ease in and out at each control point without a
// kink. An input of 0.25 gives about 0.16, and 0.5 stays 0.5.
float Smooth(float u) {
    return u * u * (3 - 2 * u);
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

std::vector<RoadSample> Road::SampleLocal() const {
    // Checks the points, lays raw positions along the curve, then gives each position its axes and
    // distance. Bad points throw std::invalid_argument; otherwise the result has at least two
    // samples, in the road's own space.
    const std::string where = "Road '" + gameObject().name() + "': ";
    if (points.size() < 2)
        throw std::invalid_argument(where + "needs at least two points, has " +
                                    std::to_string(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        const RoadPoint& p = points[i];
        // Finiteness is tested by itself because a NaN would pass both range comparisons.
        if (!Finite(p.position) || !std::isfinite(p.width) || !std::isfinite(p.bank) || p.width < 1.0f ||
            std::fabs(p.bank) > 80.0f)
            throw std::invalid_argument(where + "point " + std::to_string(i) +
                                        " has a bad position, width (>= 1 m) or bank (|bank| <= 80)");
        // Only neighbours are compared, so a course may come back to a point it has already
        // passed.
        if (i > 0 && Vector3::Distance(p.position, points[i - 1].position) < 0.1f)
            throw std::invalid_argument(where + "points " + std::to_string(i - 1) + " and " +
                                        std::to_string(i) + " coincide");
    }
    // A step that is not finite becomes 2 m, 0 becomes 0.5 m and 50 becomes 10 m, which bounds the
    // number of samples per metre.
    const float h = std::clamp(std::isfinite(step) ? step : 2.0f, 0.5f, 10.0f);

    struct Raw {
        Vector3 p;
        float width, bank;
        bool rails, gap;
    };
    std::vector<Raw> raw;
    const size_t n = points.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vector3 p1 = points[i].position, p2 = points[i + 1].position;
        // An end point has no outer neighbour, so one is made by mirroring: points at x = 0 and 10
        // get a neighbour at -10. The same is done at the far end.
        const Vector3 p0 = i > 0 ? points[i - 1].position : p1 * 2.0f - p2;
        const Vector3 p3 = i + 2 < n ? points[i + 2].position : p2 * 2.0f - p1;
        // A 9 m stretch with a 2 m step gets 5 pieces. The loop stops at u = 0.8, since u = 1 is
        // the first sample of the next stretch and would otherwise appear twice.
        const int k = std::max(1, static_cast<int>(std::ceil(Vector3::Distance(p1, p2) / h)));
        for (int j = 0; j < k; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(k);
            raw.push_back({CatmullRom(p0, p1, p2, p3, u),
                           eng::mathf::Lerp(points[i].width, points[i + 1].width, Smooth(u)),
                           eng::mathf::Lerp(points[i].bank, points[i + 1].bank, Smooth(u)), points[i].rails,
                           points[i].gap});
        }
    }
    // The last point closes the line. No stretch starts here, so its flags are off.
    raw.push_back({points.back().position, points.back().width, points.back().bank, false, false});

    std::vector<RoadSample> out(raw.size());
    Vector3 lastRight = Vector3::right();
    float distance = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        RoadSample& s = out[i];
        // The direction runs from the previous sample to the next one, which smooths it; the first
        // and last samples use their single neighbour.
        const Vector3 prev = raw[i > 0 ? i - 1 : i].p, next = raw[i + 1 < raw.size() ? i + 1 : i].p;
        Vector3 tangent = (next - prev).normalized();
        // A unit vector has squared length 1, so less than half means that no direction could be
        // formed, and the one before is kept.
        if (tangent.sqrMagnitude() < 0.5f) tangent = i > 0 ? out[i - 1].tangent : Vector3::forward();
        Vector3 flatRight = Vector3::Cross(Vector3::up(), tangent);
        // On a vertical stretch the cross product with up vanishes. Keeping the last sideways
        // direction stops the deck from losing its orientation there.
        flatRight = flatRight.sqrMagnitude() > 1e-6f ? flatRight.normalized() : lastRight;
        lastRight = flatRight;
        const Vector3 flatUp = Vector3::Cross(tangent, flatRight).normalized();
        const float b = raw[i].bank * eng::kDeg2Rad;
        // + bank lowers the right edge.
        s.right = (flatRight * std::cos(b) - flatUp * std::sin(b)).normalized();
        // Worked out again from the banked right, so that all three axes stay perpendicular.
        s.up = Vector3::Cross(tangent, s.right).normalized();
        s.tangent = tangent;
        s.point = raw[i].p;
        s.width = raw[i].width;
        s.rails = raw[i].rails && !raw[i].gap;
        s.gap = raw[i].gap;
        // Adds up straight lines between samples, the same segments that Project measures along,
        // and gives the rising order that the binary searches rely on.
        if (i > 0) distance += Vector3::Distance(raw[i].p, raw[i - 1].p);
        s.distance = distance;
    }
    return out;
}

// ---------------------------------------------------------------- geometry

namespace {

// Collects the triangles of one mesh. Each strip or quad appends vertices of its own, with one uv
// per vertex, so surfaces that meet at an edge do not share vertices there.
struct Geometry {
    std::vector<Vector3> vertices;
    std::vector<eng::Vector2> uv;
    std::vector<uint32_t> triangles;

    /// A strip along samples from..to between the edges a(i) and b(i); faces Cross(along, b - a).
    template <class A, class B>
    void Strip(size_t from, size_t to, const std::vector<RoadSample>& s, A a, B b) {
        if (to <= from) return;
        // Read before anything is added, because indices count from the start of the whole mesh.
        // Each sample then adds two vertices, a and b, so 3 samples make 6 vertices and 4
        // triangles.
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (size_t i = from; i <= to; ++i)
            Edge(s[i], a, b);
        for (uint32_t q = 0; q < to - from; ++q)
            Quads(base + 2 * q);
    }
    /// The same through the samples `at` alone (in order along the road).
    template <class A, class B>
    void Strip(const std::vector<size_t>& at, const std::vector<RoadSample>& s, A a, B b) {
        if (at.size() < 2) return;
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (size_t i : at)
            Edge(s[i], a, b);
        for (uint32_t q = 0; q + 1 < at.size(); ++q)
            Quads(base + 2 * q);
    }
    /// A quad p0 p1 p2 p3 facing Cross(p1 - p0, p3 - p0).
    void Quad(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {p0, p1, p2, p3});
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        triangles.insert(triangles.end(), {base, base + 1, base + 3, base + 3, base + 1, base + 2});
    }

  private:
    template <class A, class B>
    void Edge(const RoadSample& x, A& a, B& b) {
        vertices.push_back(a(x));
        vertices.push_back(b(x));
        // Taken from the distance and not from the sample's number, 1 per 4 m of road, so leaving
        // samples out does not stretch the texture.
        uv.push_back({0, x.distance / 4.0f});
        uv.push_back({1, x.distance / 4.0f});
    }
    void Quads(uint32_t a0) {
        const uint32_t b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
        // The corner order decides which way the face looks. Both triangles give Cross(along, b -
        // a): with a on the left and b on the right the strip faces up, and swapping a and b turns
        // it over.
        triangles.insert(triangles.end(), {a0, a1, b0, b0, a1, b1});
    }

  public:
    std::shared_ptr<eng::Mesh> ToMesh(const std::string& name) const {
        auto mesh = std::make_shared<eng::Mesh>();
        mesh->name = name;
        mesh->vertices = vertices;
        mesh->uv = uv;
        mesh->triangles = triangles;
        mesh->RecalculateNormals();
        mesh->MarkChanged();
        return mesh;
    }
};

/// Maximal runs [from, to] of samples whose stretches all satisfy `keep`.
template <class F>
std::vector<std::pair<size_t, size_t>> Runs(const std::vector<RoadSample>& s, F keep) {
    // The flag of sample j covers the stretch j to j + 1, so a run ends on the first sample that
    // fails, whose point still closes the stretch before it. With 6 samples and a gap on sample 2
    // the runs are 0..2 and 3..5. A run therefore holds at least one stretch, and the last
    // sample's flag is never asked.
    std::vector<std::pair<size_t, size_t>> runs;
    size_t i = 0;
    while (i + 1 < s.size()) {
        if (!keep(s[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < s.size() && keep(s[j]))
            ++j;
        runs.emplace_back(i, j);
        i = j;
    }
    return runs;
}

Vector3 At(const RoadSample& s, float across, float height = 0) {
    return s.point + s.right * across + s.up * height;
}

/// The samples of from..to that a surface of the road's cross-section (corners at +-half width,
/// from `low` to `high` above the deck) needs to keep its shape within `tolerance` m: on a straight,
/// level stretch of one width and bank the samples between two kept ones add only triangles. At most
/// `maxSpan` samples apart, so a stretch still culls and fogs in short pieces.
std::vector<size_t> ShapeSamples(const std::vector<RoadSample>& s, size_t from, size_t to, float low,
                                 float high, float tolerance, size_t maxSpan) {
    std::vector<size_t> at{from};
    auto corner = [&](const RoadSample& x, int c) {
        // Bit 0 of c picks the right edge and bit 1 the upper one, so c = 0..3 visits the four
        // corners.
        return At(x, (c & 1) ? x.width * 0.5f : -x.width * 0.5f, (c & 2) ? high : low);
    };
    auto fits = [&](size_t k, size_t j) { // every sample between k and j on the straight k..j
        const float d0 = s[k].distance, span = s[j].distance - d0;
        // Also refuses a NaN span, so the division below is sound.
        if (!(span > 0)) return false;
        for (size_t m = k + 1; m < j; ++m) {
            const float t = (s[m].distance - d0) / span;
            for (int c = 0; c < 4; ++c) {
                const Vector3 want = corner(s[m], c);
                const Vector3 got = Vector3::Lerp(corner(s[k], c), corner(s[j], c), t);
                if ((want - got).sqrMagnitude() > tolerance * tolerance) return false;
            }
        }
        return true;
    };
    size_t k = from;
    while (k < to) {
        // Starting one past k guarantees progress even if nothing fits. From there the reach grows
        // while the next sample still fits: on a plain straight of samples 0..20 with maxSpan 8
        // the kept ones are 0, 8, 16 and 20.
        size_t j = k + 1;
        while (j < to && j - k < maxSpan && fits(k, j + 1))
            ++j;
        at.push_back(j);
        k = j;
    }
    return at;
}

eng::GameObject& ChildNamed(eng::GameObject& parent, const std::string& name) {
    // An existing child is used again, so placing a road twice does not pile up zones or gates.
    if (eng::GameObject* c = parent.FindChild(name)) return *c;
    parent.AttachChild(std::make_unique<eng::GameObject>(name));
    eng::GameObject& c = parent.child(parent.childCount() - 1);
    c.RefreshActivity();
    return c;
}

template <class T>
T& ComponentOn(eng::GameObject& o) {
    if (auto c = o.GetComponent<T>()) return *c;
    return o.AddComponent<T>();
}

} // namespace

void Road::Awake() {
    Build();
}

const CentreLine& Road::centreLine() {
    // Until Build has run, the line is worked out afresh at each call and so follows changes to
    // the points or the transform; afterwards it stays as last placed. Bad points make this throw,
    // which Route catches. Widths and distances are carried over as they are, so they are world
    // metres for an unscaled road.
    if (!m_built) {
        // Not woken yet (an inactive level): the line alone, in world space.
        m_world.samples = SampleLocal();
        const eng::Transform& t = transform();
        for (RoadSample& s : m_world.samples) {
            s.point = t.TransformPoint(s.point);
            s.tangent = t.TransformDirection(s.tangent);
            s.right = t.TransformDirection(s.right);
            s.up = t.TransformDirection(s.up);
        }
    }
    return m_world;
}

/// A road's geometry as built: the same road built again (its level loaded again after a lost life)
/// takes it instead of building its meshes and its collider's search tree again. Keyed on every field
/// the geometry depends on; the colours are applied to the materials, not the meshes.
struct BuiltRoad {
    std::vector<float> key;
    std::vector<RoadSample> samples;
    // In the order deck, kerb A, kerb B, structure, which Place pairs with its colours by index.
    // Every road with the same key is handed these same meshes, so they must not be altered for
    // one road alone.
    std::shared_ptr<eng::Mesh> meshes[4];
    std::shared_ptr<eng::physics::Shape> collider;
    size_t renderTriangles = 0, colliderTriangles = 0;
};

namespace {

constexpr size_t kBuiltRoadsKept = 16;   ///< the roads of a level pack's level or two
constexpr float kShapeTolerance = 0.01f; ///< m the structure's corners may stray from the samples
constexpr size_t kShapeSpan = 8;         ///< samples at most between two of the structure's

std::list<BuiltRoad>& BuiltRoads() {
    // Lives as long as the program and not the scene, which is how a reloaded level finds its
    // roads here.
    static std::list<BuiltRoad> kept; // most recently used first
    return kept;
}

} // namespace

std::vector<float> Road::GeometryKey() const {
    // Five settings and seven values per point, so 3 points give 26 floats. Whatever else Build
    // comes to use for the geometry has to be added; the zone and finish settings are absent
    // because Place applies them every time.
    std::vector<float> k{step, thickness, kerbWidth, railHeight, railWidth};
    k.reserve(k.size() + 7 * points.size());
    for (const RoadPoint& p : points)
        k.insert(k.end(), {p.position.x, p.position.y, p.position.z, p.width, p.bank, p.rails ? 1.0f : 0.0f,
                           p.gap ? 1.0f : 0.0f});
    return k;
}

void Road::Build() {
    std::vector<float> key = GeometryKey();
    auto& kept = BuiltRoads();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        // Compared bit for bit (a NaN never matches, and is refused by a fresh build anyway).
        if (it->key.size() != key.size() ||
            std::memcmp(it->key.data(), key.data(), key.size() * sizeof(float)) != 0)
            continue;
        // Moves the entry to the front without copying it, which keeps the list in order of use.
        kept.splice(kept.begin(), kept, it);
        Place(kept.front());
        return;
    }
    BuiltRoad built;
    built.key = std::move(key);
    // Throws on bad points before anything is stored, so the list never holds a road that could
    // not be built.
    built.samples = SampleLocal();
    const std::vector<RoadSample>& s = built.samples;
    const float kerb = std::max(0.0f, kerbWidth);
    const float rw = std::max(0.05f, railWidth);
    const float rh = std::max(0.1f, railHeight);
    // Place repeats this limit to find the road's lowest level, so the two must stay the same.
    const float depth = std::max(0.05f, thickness);
    auto half = [](const RoadSample& x) { return x.width * 0.5f; };
    // Limited to 15% of the width, so a narrow road keeps most of its deck: 2 m wide with a 0.5 m
    // kerb setting gets 0.3 m.
    auto kerbOf = [&](const RoadSample& x) { return std::min(kerb, x.width * 0.15f); };

    Geometry deck, kerbA, kerbB, structure, collider;
    const auto deckRuns = Runs(s, [](const RoadSample& x) { return !x.gap; });
    const auto railRuns = Runs(s, [](const RoadSample& x) { return x.rails && !x.gap; });

    for (auto [from, to] : deckRuns) {
        // Top between the kerbs, and the full top for the collider.
        deck.Strip(
            from, to, s, [&](const RoadSample& x) { return At(x, -half(x) + kerbOf(x)); },
            [&](const RoadSample& x) { return At(x, half(x) - kerbOf(x)); });
        // The collider's top runs from edge to edge in one strip, without seams where the drawn
        // kerbs begin.
        collider.Strip(
            from, to, s, [&](const RoadSample& x) { return At(x, -half(x)); },
            [&](const RoadSample& x) { return At(x, half(x)); });
        // Kerbs in stripes of two samples, alternating colours.
        for (size_t i = from; i < to; i += 2) {
            const size_t end = std::min(i + 2, to);
            // Samples 0..2 go to A, 2..4 to B, 4..6 to A. The step of 2 keeps the colours
            // alternating for a run that starts on an odd sample too.
            Geometry& g = ((i / 2) % 2 == 0) ? kerbA : kerbB;
            g.Strip(
                i, end, s, [&](const RoadSample& x) { return At(x, -half(x)); },
                [&](const RoadSample& x) { return At(x, -half(x) + kerbOf(x)); });
            g.Strip(
                i, end, s, [&](const RoadSample& x) { return At(x, half(x) - kerbOf(x)); },
                [&](const RoadSample& x) { return At(x, half(x)); });
        }
        // Sides (left faces left, right faces right) and the underside.
        auto sides = [&, from = from, to = to](Geometry& g) {
            g.Strip(
                from, to, s, [&](const RoadSample& x) { return At(x, -half(x), -depth); },
                [&](const RoadSample& x) { return At(x, -half(x)); });
            g.Strip(
                from, to, s, [&](const RoadSample& x) { return At(x, half(x)); },
                [&](const RoadSample& x) { return At(x, half(x), -depth); });
        };
        // The structure through the samples its shape needs (the collider and the deck take all).
        const std::vector<size_t> shape =
            ShapeSamples(s, from, to, -depth, 0.0f, kShapeTolerance, kShapeSpan);
        // The collider gets top, sides and rails, but neither the underside nor the end caps,
        // which are only drawn.
        sides(collider);
        structure.Strip(
            shape, s, [&](const RoadSample& x) { return At(x, -half(x), -depth); },
            [&](const RoadSample& x) { return At(x, -half(x)); });
        structure.Strip(
            shape, s, [&](const RoadSample& x) { return At(x, half(x)); },
            [&](const RoadSample& x) { return At(x, half(x), -depth); });
        // The edges go from right to left here, which turns the face downwards.
        structure.Strip(
            shape, s, [&](const RoadSample& x) { return At(x, half(x), -depth); },
            [&](const RoadSample& x) { return At(x, -half(x), -depth); });
        // End caps: the start faces back, the end forward.
        const RoadSample& a = s[from];
        // Caps are made for each run, so the deck is also closed on both sides of a gap.
        structure.Quad(At(a, -half(a), -depth), At(a, -half(a)), At(a, half(a)), At(a, half(a), -depth));
        const RoadSample& b = s[to];
        structure.Quad(At(b, half(b), -depth), At(b, half(b)), At(b, -half(b)), At(b, -half(b), -depth));
    }
    // Rails have runs of their own, because they can begin and end in the middle of a deck run.
    for (auto [from, to] : railRuns) {
        auto rails = [&](Geometry& g, const auto& at) {
            // Left rail: inner face (faces right), top, outer face (faces left).
            g.Strip(
                at, s, [&](const RoadSample& x) { return At(x, -half(x) + rw, rh); },
                [&](const RoadSample& x) { return At(x, -half(x) + rw); });
            g.Strip(
                at, s, [&](const RoadSample& x) { return At(x, -half(x), rh); },
                [&](const RoadSample& x) { return At(x, -half(x) + rw, rh); });
            // Right rail: inner face (faces left), top.
            g.Strip(
                at, s, [&](const RoadSample& x) { return At(x, half(x) - rw); },
                [&](const RoadSample& x) { return At(x, half(x) - rw, rh); });
            g.Strip(
                at, s, [&](const RoadSample& x) { return At(x, half(x) - rw, rh); },
                [&](const RoadSample& x) { return At(x, half(x), rh); });
        };
        std::vector<size_t> all;
        for (size_t i = from; i <= to; ++i)
            all.push_back(i);
        rails(collider, all);
        const std::vector<size_t> shape = ShapeSamples(s, from, to, 0.0f, rh, kShapeTolerance, kShapeSpan);
        rails(structure, shape);
        // The outer faces go into the drawn structure only; the collider has just the inner faces
        // and tops.
        structure.Strip(
            shape, s, [&](const RoadSample& x) { return At(x, -half(x)); },
            [&](const RoadSample& x) { return At(x, -half(x), rh); });
        structure.Strip(
            shape, s, [&](const RoadSample& x) { return At(x, half(x), rh); },
            [&](const RoadSample& x) { return At(x, half(x)); });
    }

    // Meshes: deck, kerb stripes, structure.
    const struct {
        Geometry* g;
        const char* name;
    } parts[] = {
        {&deck, "RoadDeck"}, {&kerbA, "RoadKerbA"}, {&kerbB, "RoadKerbB"}, {&structure, "RoadStructure"}};
    for (size_t i = 0; i < 4; ++i) {
        built.meshes[i] = parts[i].g->ToMesh(parts[i].name);
        built.renderTriangles += parts[i].g->triangles.size() / 3;
    }
    std::vector<int> indices(collider.triangles.begin(), collider.triangles.end());
    // Counted before the next line moves the indices away.
    built.colliderTriangles = indices.size() / 3;
    built.collider = eng::physics::Shape::Mesh(std::move(collider.vertices), std::move(indices));
    kept.push_front(std::move(built));
    // The new entry is at the front, so the one dropped is the one unused for longest.
    if (kept.size() > kBuiltRoadsKept) kept.pop_back();
    Place(kept.front());
}

void Road::Place(const BuiltRoad& built) {
    // Runs after a fresh build and after a reuse alike, so everything that depends on this road's
    // transform or on settings outside the key belongs here. It can run again on the same object,
    // since renderers, collider and children are reused.
    const std::vector<RoadSample>& s = built.samples;
    const float depth = std::max(0.05f, thickness);
    auto half = [](const RoadSample& x) { return x.width * 0.5f; };

    // Renderers: deck, kerb stripes, structure.
    eng::GameObject& self = gameObject();
    auto renderers = self.GetComponents<eng::MeshRenderer>();
    while (renderers.size() < 4)
        renderers.push_back(eng::Ref<eng::MeshRenderer>(&self.AddComponent<eng::MeshRenderer>()));
    const eng::Color colors[4] = {roadColor, kerbColor, kerbColor2, structureColor};
    for (size_t i = 0; i < 4; ++i) {
        eng::MeshRenderer& r = *renderers[i];
        r.SetMesh(built.meshes[i]);
        // A renderer with a material asset of its own keeps that material's colour.
        if (!r.materialAsset) r.material().color = colors[i];
    }
    m_renderTriangles = built.renderTriangles;

    // Collider.
    m_colliderTriangles = built.colliderTriangles;
    ComponentOn<eng::MeshCollider>(self).SetTriangleShape(built.collider);

    // World centre line.
    const eng::Transform& t = transform();
    // A copy is transformed, because the kept samples must stay in the road's space for the next
    // road that takes them.
    m_world.samples = s;
    for (RoadSample& x : m_world.samples) {
        x.point = t.TransformPoint(x.point);
        x.tangent = t.TransformDirection(x.tangent);
        x.right = t.TransformDirection(x.right);
        x.up = t.TransformDirection(x.up);
    }
    m_built = true;

    // Game-over zone under the whole course.
    if (gameOverZone) {
        // The box is measured over both deck edges in the road's space, so width and bank count as
        // well as the centre line.
        Vector3 lo = s.front().point, hi = lo;
        for (const RoadSample& x : s) {
            const float r = half(x);
            for (const Vector3& p : {At(x, -r), At(x, r)}) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        }
        const float margin = std::max(0.0f, gameOverMargin);
        // With the lowest edge at -2, a thickness of 0.5 and a depth of 5 the top lies at -7.5,
        // and the 10 m box reaches down to -17.5 with its centre at -12.5.
        const float top = lo.y - depth - std::max(1.0f, gameOverDepth);
        constexpr float kZoneHeight = 10.0f;
        eng::GameObject& zone = ChildNamed(self, "GameOverZone");
        zone.SetTag("GameOver");
        zone.transform().SetLocalPosition(
            {(lo.x + hi.x) * 0.5f, top - kZoneHeight * 0.5f, (lo.z + hi.z) * 0.5f});
        zone.transform().SetLocalRotation(eng::Quaternion::identity());
        auto& box = ComponentOn<eng::BoxCollider>(zone);
        box.isTrigger = true;
        box.size = {hi.x - lo.x + 2 * margin, kZoneHeight, hi.z - lo.z + 2 * margin};
        box.MarkChanged();
    }
    // Finish gate across the deck near the end.
    if (finish) {
        CentreLine local;
        local.samples = s;
        // On a 200 m road a finishBack of 10 puts the gate at 190 m. More than the whole length
        // puts it at the start, and a negative value at the end.
        const RoadSample end = local.SampleAt(std::max(0.0f, local.length() - std::max(0.0f, finishBack)));
        eng::GameObject& gate = ChildNamed(self, "FinishGate");
        gate.SetTag("Finish");
        // Raised by half the box's 5 m height along the banked up, so it stands on the deck.
        gate.transform().SetLocalPosition(end.point + end.up * 2.5f);
        gate.transform().SetLocalRotation(eng::Quaternion::LookRotation(end.tangent, end.up));
        auto& box = ComponentOn<eng::BoxCollider>(gate);
        box.isTrigger = true;
        // Reaches 1 m past each edge of the deck and is 2 m deep along the road.
        box.size = {end.width + 2.0f, 5.0f, 2.0f};
        box.MarkChanged();
    }
}

CentreLine Road::Route() {
    auto roads = eng::FindObjectsOfType<Road>();
    std::vector<Road*> follow;
    // A negative order keeps a road out of the route.
    for (auto& r : roads)
        if (r && r->autopilotOrder >= 0) follow.push_back(r.get());
    // Stable, so roads with equal orders stay in the sequence in which they were found.
    std::stable_sort(follow.begin(), follow.end(),
                     [](const Road* a, const Road* b) { return a->autopilotOrder < b->autopilotOrder; });
    CentreLine route;
    for (Road* r : follow) {
        try {
            // The line is worked out before Append starts, so a road that throws leaves the route
            // untouched, and the next road is joined straight to the one before it.
            route.Append(r->centreLine());
        } catch (const std::invalid_argument&) {
            // A road with bad points is left out; its own Awake has reported it.
        }
    }
    return route;
}

} // namespace game
