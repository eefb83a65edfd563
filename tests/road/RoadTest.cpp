// The road builder: the deck under the centre line, banking, gaps, rails that hold a car, generated
// zones, the render meshes' facing, triangle budgets and refused data.
#include <cmath>

#include "core/CoreFixture.h"
#include "level/Road.h"
#include "level/RoadAnchor.h"
#include "platform/core/Assets.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "vehicle/VehicleController2017.h"

namespace {

using eng::Vector3;
using game::Road;

std::string RoadScene(const std::string& points, const std::string& extra = "") {
    return R"({"objects": [{"id": 1, "name": "Road", "tag": "Road", "components": [{"type": "Road", "points": )" +
           points + "}]}" + extra + "]}";
}

/// Distance from `p` to the triangle abc (the closest point by its Voronoi regions).
float DistanceToTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return (p - a).magnitude();
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return bp.magnitude();
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).magnitude();
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return cp.magnitude();
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).magnitude();
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).magnitude();
    const float denom = 1.0f / (va + vb + vc);
    return (p - (a + ab * (vb * denom) + ac * (vc * denom))).magnitude();
}

class RoadTest : public testing_core::CoreTest {
  protected:
    Road& TheRoad() { return *Obj("Road").GetComponent<Road>(); }
    /// A ray straight down from 20 m above `p`.
    bool Down(const Vector3& p, eng::RaycastHit& hit) {
        return eng::Physics::Raycast(p + Vector3{0, 20, 0}, Vector3::down(), hit, 60.0f);
    }
};

TEST_F(RoadTest, DeckLiesUnderTheCentreLineOfAWindingHillyRoad) {
    Load("Road", RoadScene(R"([{"position": [0, 0, 0]}, {"position": [0, 3, 80]}, {"position": [60, 8, 140]},
        {"position": [140, 4, 150], "width": 8}, {"position": [200, 0, 100]}])"));
    Frames(1);
    const game::CentreLine& line = TheRoad().centreLine();
    ASSERT_FALSE(line.empty());
    EXPECT_GT(line.length(), 300.0f);
    int checked = 0;
    for (const game::RoadSample& s : line.samples) {
        eng::RaycastHit hit;
        ASSERT_TRUE(Down(s.point, hit)) << "at " << s.distance << " m";
        EXPECT_EQ(hit.collider->gameObject().tag(), "Road");
        EXPECT_NEAR(hit.point.y, s.point.y, 0.1f) << "at " << s.distance << " m";
        EXPECT_GT(hit.normal.y, 0.9f);
        // Sample spacing stays near the 2 m step.
        if (&s != &line.samples.front()) {
            EXPECT_LT(s.distance - (&s - 1)->distance, 2.6f);
        }
        ++checked;
    }
    EXPECT_GT(checked, 150);
    // Just past an edge there is no deck.
    const game::RoadSample mid = line.SampleAt(200);
    eng::RaycastHit hit;
    EXPECT_FALSE(Down(mid.point + mid.right * (mid.width * 0.5f + 0.5f), hit));
    // Width follows the points: 12 m at the start, 8 m at point 3.
    EXPECT_NEAR(line.samples.front().width, 12.0f, 1e-4f);
}

TEST_F(RoadTest, BankingTiltsTheDeckTowardTheLoweredSide) {
    struct Case {
        float bank;
        float normalX; // sign of the normal's x on a road heading +Z
    } cases[] = {{12, 1}, {-12, -1}, {0, 0}};
    for (const Case& c : cases) {
        const std::string b = std::to_string(c.bank);
        Load("Road", RoadScene(R"([{"position": [0, 0, 0], "bank": )" + b +
                               R"(}, {"position": [0, 0, 100], "bank": )" + b + "}]"));
        Frames(1);
        eng::RaycastHit centre, right;
        ASSERT_TRUE(Down({0, 0, 50}, centre));
        ASSERT_TRUE(Down({4, 0, 50}, right));
        EXPECT_NEAR(centre.normal.x, c.normalX * std::sin(std::fabs(c.bank) * eng::kDeg2Rad), 0.02f)
            << c.bank;
        // + bank lowers the right edge.
        EXPECT_NEAR(right.point.y - centre.point.y, -4.0f * std::tan(c.bank * eng::kDeg2Rad), 0.05f)
            << c.bank;
        const game::RoadSample s = TheRoad().centreLine().SampleAt(50);
        EXPECT_NEAR(Vector3::Dot(s.up, centre.normal), 1.0f, 1e-3f);
    }
}

TEST_F(RoadTest, TheStructureKeepsItsShapeWithOnlyTheSamplesItNeeds) {
    // 300 m straight and level, then a climbing bend with rails: every corner of the cross-section
    // at every sample lies on the structure, which spends few triangles on the straight.
    Load("Road", RoadScene(R"([{"position": [0, 0, 0]}, {"position": [0, 0, 300]},
        {"position": [0, 0, 301], "rails": false}, {"position": [60, 10, 380]}, {"position": [140, 10, 400]}])"));
    Frames(1);
    Road& road = TheRoad();
    const eng::Mesh& structure = *Obj("Road").GetComponents<eng::MeshRenderer>()[3]->mesh;
    const std::vector<game::RoadSample>& samples = road.centreLine().samples;
    float worst = 0;
    size_t straight = 0;
    for (const game::RoadSample& x : samples) {
        if (x.gap) continue;
        straight += x.point.z < 300.0f;
        const float h = x.width * 0.5f;
        std::vector<Vector3> corners{x.point - x.right * h - x.up * road.thickness,
                                     x.point + x.right * h - x.up * road.thickness, x.point - x.right * h,
                                     x.point + x.right * h};
        if (x.rails) {
            corners.push_back(x.point - x.right * h + x.up * road.railHeight);
            corners.push_back(x.point + x.right * h + x.up * road.railHeight);
        }
        for (const Vector3& p : corners) {
            float best = 1e9f;
            for (size_t t = 0; t + 2 < structure.triangles.size(); t += 3)
                best = std::min(best, DistanceToTriangle(p, structure.vertices[structure.triangles[t]],
                                                         structure.vertices[structure.triangles[t + 1]],
                                                         structure.vertices[structure.triangles[t + 2]]));
            worst = std::max(worst, best);
        }
    }
    EXPECT_LT(worst, 0.015f);
    // The straight's ~150 samples: its rails, sides and underside (9 quads a sample at full detail)
    // every 8 samples at most.
    ASSERT_GT(straight, 140u);
    EXPECT_LT(structure.triangleCount(), (samples.size() - straight) * 18 + straight * 18 / 6);
}

TEST_F(RoadTest, RenderMeshesFaceOutwardAndStayWithinBudget) {
    // A kilometre with a bend: deck and kerbs face up, the underside down; all meshes drawable.
    Load("Road",
         RoadScene(R"([{"position": [0, 0, 0]}, {"position": [0, 0, 400]}, {"position": [300, 0, 600]},
        {"position": [600, 0, 600], "rails": false}, {"position": [700, 0, 650]}])"));
    Frames(1);
    auto renderers = Obj("Road").GetComponents<eng::MeshRenderer>();
    ASSERT_EQ(renderers.size(), 4u);
    for (int i = 0; i < 3; ++i) { // deck, two kerb stripes
        const eng::Mesh& m = *renderers[i]->mesh;
        EXPECT_EQ(m.Validate(), "");
        ASSERT_GT(m.triangleCount(), 0u);
        for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            const Vector3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]],
                          c = m.vertices[m.triangles[t + 2]];
            ASSERT_GT(Vector3::Cross(b - a, c - a).y, 0.0f) << m.name << " triangle " << t / 3;
        }
    }
    const eng::Mesh& structure = *renderers[3]->mesh;
    EXPECT_EQ(structure.Validate(), "");
    int down = 0;
    for (const Vector3& n : structure.normals)
        down += n.y < -0.99f;
    EXPECT_GT(down, 100); // the underside
    Road& road = TheRoad();
    EXPECT_GT(road.centreLine().length(), 1000.0f);
    EXPECT_GE(road.renderTriangles(), 5000u);
    EXPECT_LE(road.renderTriangles(), 20000u);
    EXPECT_LE(road.colliderTriangles(), 20000u);
    // Kerb stripes alternate: both colours are in use.
    EXPECT_EQ(renderers[1]->sharedMaterial()->color, road.kerbColor);
    EXPECT_EQ(renderers[2]->sharedMaterial()->color, road.kerbColor2);
}

TEST_F(RoadTest, GapHasNoDeckAndZonesCoverTheCourse) {
    Load("Road", RoadScene(R"([{"position": [0, 5, 0]}, {"position": [0, 5, 60], "gap": true},
        {"position": [0, 2, 80]}, {"position": [0, 2, 150]}])"));
    Frames(1);
    eng::RaycastHit hit;
    EXPECT_TRUE(Down({0, 5, 50}, hit));
    EXPECT_FALSE(Down({0, 5, 70}, hit)); // the gap
    EXPECT_TRUE(Down({0, 2, 90}, hit));

    auto zone = eng::GameObject::FindWithTag("GameOver");
    ASSERT_TRUE(zone);
    auto box = zone->GetComponent<eng::BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isTrigger);
    const Vector3 c = zone->transform().position();
    EXPECT_LT(c.y + box->size.y * 0.5f, 2.0f - Obj("Road").GetComponent<Road>()->thickness); // under the deck
    EXPECT_LT(c.z - box->size.z * 0.5f, 0.0f);
    EXPECT_GT(c.z + box->size.z * 0.5f, 150.0f);
    EXPECT_GT(box->size.x, 100.0f); // beside the road too

    auto gate = eng::GameObject::FindWithTag("Finish");
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->GetComponent<eng::BoxCollider>()->isTrigger);
    EXPECT_NEAR(gate->transform().position().z, 150.0f - TheRoad().finishBack, 0.5f);

    // Built again (copies, code changes): the zones are reused, not doubled.
    TheRoad().Build();
    EXPECT_EQ(eng::GameObject::FindGameObjectsWithTag("GameOver").size(), 1u);
    EXPECT_EQ(eng::GameObject::FindGameObjectsWithTag("Finish").size(), 1u);
    EXPECT_EQ(Obj("Road").GetComponents<eng::MeshRenderer>().size(), 4u);
    EXPECT_EQ(Obj("Road").GetComponents<eng::MeshCollider>().size(), 1u);
}

// A road built again with the same geometry (its level loaded again) shares the meshes and the
// collider made the first time; its own colours still apply, and a moved point builds anew.
TEST_F(RoadTest, TheSameRoadBuiltAgainSharesItsGeometryUntilAPointMoves) {
    const std::string points =
        R"([{"position": [0, 0, 0]}, {"position": [0, 4, 90]}, {"position": [50, 4, 160]}])";
    Load("Road", RoadScene(points));
    Frames(1);
    const auto firstDeck = Obj("Road").GetComponent<eng::MeshRenderer>()->mesh;
    ASSERT_TRUE(firstDeck);
    Load("Road", RoadScene(points) /* the same text */);
    Frames(1);
    Load("Other", R"({"objects": [{"id": 1, "name": "Road", "tag": "Road", "components": [{"type": "Road",
        "roadColor": [0, 0, 1], "points": )" +
                      points + "}]}]}");
    Frames(1);
    auto deck = Obj("Road").GetComponent<eng::MeshRenderer>();
    EXPECT_EQ(deck->mesh.get(), firstDeck.get());
    EXPECT_EQ(deck->sharedMaterial()->color, (eng::Color{0, 0, 1}));
    eng::RaycastHit hit;
    ASSERT_TRUE(Down({0, 4, 90}, hit));
    EXPECT_NEAR(hit.point.y, 4.0f, 0.1f);

    TheRoad().points[1].position.y = 9;
    TheRoad().Build();
    EXPECT_NE(deck->mesh.get(), firstDeck.get());
    ASSERT_TRUE(Down({0, 9, 90}, hit));
    EXPECT_NEAR(hit.point.y, 9.0f, 0.1f);
}

TEST_F(RoadTest, RailsHoldACarThatDrivesIntoThemAndOpenEdgesDoNot) {
    for (bool rails : {true, false}) {
        Load("Road", RoadScene(std::string(R"([{"position": [0, 0, -20], "rails": )") +
                               (rails ? "true" : "false") + R"(}, {"position": [0, 0, 200]}])"));
        std::string error;
        auto prefab = eng::detail::AssetLoader<eng::Prefab>::Load("prefabs/TestCar.json", error);
        ASSERT_TRUE(prefab) << error;
        // Heading 40° right of the road at 20 m/s, 2 m right of the centre: into the right edge.
        auto car = eng::Instantiate(prefab->root(), Vector3{2, 0.8f, 0}, eng::Quaternion::Euler(0, 40, 0));
        Frames(1);
        car->GetComponent<eng::Rigidbody>()->SetVelocity(car->transform().forward() * 20.0f);
        Frames(180);
        const Vector3 p = car->transform().position();
        if (rails) {
            EXPECT_LT(p.x, 6.0f) << "through the rail";
            EXPECT_GT(p.y, -1.0f) << "off the deck";
        } else {
            EXPECT_LT(p.y, -1.0f) << "an open edge should let the car fall";
        }
    }
}

TEST_F(RoadTest, BadPointsAreRefusedWithTheRoadsName) {
    eng::LogCapture log;
    Load("Road", RoadScene(R"([{"position": [0, 0, 0]}])"));
    Frames(1);
    EXPECT_TRUE(log.Contains("Exception in Road.Awake: Road 'Road': needs at least two points"));
    Load("Road", RoadScene(R"([{"position": [0, 0, 0]}, {"position": [0, 0, 50], "width": 0.2}])"));
    Frames(1);
    EXPECT_TRUE(log.Contains("point 1 has a bad position, width"));
    EXPECT_FALSE(eng::GameObject::FindWithTag("GameOver"));
}

TEST_F(RoadTest, AnchorsStandOnTheBankedDeck) {
    Load("Road", RoadScene(R"([{"position": [0, 0, 0], "bank": 10}, {"position": [0, 0, 100], "bank": 10}])",
                           R"(, {"name": "Kicker", "components": [{"type": "RoadAnchor", "road": {"ref": 1},
                                 "distance": 40, "across": 2, "height": 0.5}]},
                              {"name": "Late", "components": [{"type": "RoadAnchor", "distance": -10}]})"));
    Frames(1);
    const eng::Transform& k = Obj("Kicker").transform();
    EXPECT_NEAR(k.position().z, 40.0f, 0.1f);
    EXPECT_NEAR(k.position().x, 2 * std::cos(10 * eng::kDeg2Rad) + 0.5f * std::sin(10 * eng::kDeg2Rad),
                0.05f);
    EXPECT_NEAR(Vector3::Dot(k.forward(), Vector3::forward()), 1.0f, 1e-3f);
    EXPECT_NEAR(k.up().x, std::sin(10 * eng::kDeg2Rad), 1e-3f);
    EXPECT_NEAR(Obj("Late").transform().position().z, 90.0f, 0.1f);
}

TEST(CentreLineTest, ProjectionCurvatureAndJoining) {
    game::CentreLine a;
    for (int i = 0; i <= 50; ++i) {
        game::RoadSample s;
        s.point = {0, 0, 2.0f * i};
        s.tangent = Vector3::forward();
        s.right = Vector3::right();
        s.up = Vector3::up();
        s.width = 10;
        s.distance = 2.0f * i;
        a.samples.push_back(s);
    }
    EXPECT_NEAR(a.Project({3, 1, 37.5f}), 37.5f, 1e-3f);
    EXPECT_NEAR(a.Project({0, 0, 90}, 10, 20), 30.0f, 1e-3f); // the window limits the search
    EXPECT_NEAR(a.Project({0, 0, -5}), 0.0f, 1e-4f);
    EXPECT_NEAR(a.SampleAt(500).distance, 100.0f, 1e-4f);
    EXPECT_NEAR(a.CurvatureAt(20), 0.0f, 1e-5f);

    // A quarter circle of radius 50 m: curvature 1/50.
    game::CentreLine arc;
    for (int i = 0; i <= 40; ++i) {
        const float t = eng::kPi / 2 * i / 40.0f;
        game::RoadSample s;
        s.point = {50 - 50 * std::cos(t), 0, 50 * std::sin(t)};
        s.tangent = Vector3{std::sin(t), 0, std::cos(t)};
        s.distance = 50 * t;
        arc.samples.push_back(s);
    }
    EXPECT_NEAR(arc.CurvatureAt(20, 10), 1.0f / 50.0f, 1e-3f);

    game::CentreLine joined = a;
    joined.Append(arc);
    EXPECT_TRUE(joined.samples[50].gap);
    EXPECT_NEAR(joined.length(),
                100.0f + Vector3::Distance(a.samples.back().point, arc.samples.front().point) + arc.length(),
                1e-3f);
}

// The index only lets the search pass over runs that cannot hold the nearest point: its answers are
// the full search's, on a line that winds, climbs and passes over itself, and for points exactly
// between two stretches (a tie, where the first stretch wins).
TEST(CentreLineTest, IndexedProjectionGivesTheFullSearchsAnswer) {
    game::CentreLine loop; // a figure of eight with a climb, so the line passes over itself
    float distance = 0;
    for (int i = 0; i <= 400; ++i) {
        const float u = 2 * eng::kPi * i / 400.0f;
        game::RoadSample s;
        s.point = {120 * std::sin(u), 8 * std::sin(u / 2) + 4, 60 * std::sin(2 * u)};
        if (i > 0) distance += Vector3::Distance(s.point, loop.samples.back().point);
        s.distance = distance;
        loop.samples.push_back(s);
    }
    const game::CentreLine::Index index = loop.BuildIndex();
    uint32_t seed = 7;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int checked = 0;
    for (int n = 0; n < 3000; ++n) {
        const float along = random() * loop.length();
        const game::RoadSample at = loop.SampleAt(along);
        const Vector3 p = at.point + Vector3{random() - 0.5f, random() - 0.5f, random() - 0.5f} * 30.0f;
        const float hint = along + (random() - 0.5f) * 20.0f;
        for (float window : {5.0f, 40.0f, 400.0f}) {
            ASSERT_EQ(loop.Project(p, hint, window, &index), loop.Project(p, hint, window))
                << "point " << n << ", window " << window;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 9000);

    game::CentreLine two; // two parallel stretches 10 m apart, joined at the far end
    for (int i = 0; i <= 20; ++i) {
        game::RoadSample s;
        s.point = {0, 0, 2.0f * i};
        s.distance = 2.0f * i;
        two.samples.push_back(s);
    }
    for (int i = 0; i <= 20; ++i) {
        game::RoadSample s;
        s.point = {10, 0, 40 - 2.0f * i};
        s.distance = 50 + 2.0f * i;
        two.samples.push_back(s);
    }
    const game::CentreLine::Index twoIndex = two.BuildIndex();
    for (float z : {3.0f, 17.0f, 31.0f}) {
        const Vector3 between{5, 0, z};
        EXPECT_EQ(two.Project(between, 45, 60, &twoIndex), two.Project(between, 45, 60));
        EXPECT_NEAR(two.Project(between, 45, 60, &twoIndex), z, 1e-4f); // the first stretch
    }
    // Unevenly spaced: close samples, a long jump, then far apart ones, so the window's ends lie far
    // from where even spacing would put them. Hints run from the start to past the end.
    game::CentreLine uneven;
    for (int i = 0; i <= 300; ++i) {
        game::RoadSample s;
        s.point = {std::sin(i * 0.05f) * 6, 0, 0.5f * i};
        s.distance = 0.5f * i;
        uneven.samples.push_back(s);
    }
    game::CentreLine far;
    for (int i = 0; i <= 30; ++i) {
        game::RoadSample s;
        s.point = {400 + 10.0f * i, 5, 150 + std::cos(i * 0.3f) * 20};
        s.distance = 10.0f * i;
        far.samples.push_back(s);
    }
    uneven.Append(far);
    const game::CentreLine::Index unevenIndex = uneven.BuildIndex();
    for (int n = 0; n < 2000; ++n) {
        const float hint = random() * (uneven.length() + 100.0f);
        const Vector3 p = uneven.SampleAt(random() * uneven.length()).point +
                          Vector3{random() - 0.5f, random() - 0.5f, random() - 0.5f} * 20.0f;
        for (float window : {0.2f, 5.0f, 40.0f, 400.0f})
            ASSERT_EQ(uneven.Project(p, hint, window, &unevenIndex), uneven.Project(p, hint, window))
                << "hint " << hint << ", window " << window;
    }

    // An index made for other samples is not used.
    game::CentreLine shorter = two;
    shorter.samples.resize(30);
    EXPECT_EQ(shorter.Project({5, 0, 17}, 45, 60, &twoIndex), shorter.Project({5, 0, 17}, 45, 60));
}

} // namespace
