// Signs of the conventions: left-handed, +Z forward, degrees, Euler order Z, X, Y.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/GameObject.h"

using namespace eng;

namespace {
// Compares the three components one by one, each within 1e-4, since turns by sines and cosines
// rarely land on exact zeros and ones. A miss is reported with the case's name and the test goes
// on.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}
} // namespace

TEST(TransformSigns, RotationsAndDirections) {
    struct Case {
        const char* what;
        Vector3 euler;
        Vector3 forward, right, up;
    } cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"+90 about Y turns right", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"+90 about X pitches the nose down", {90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"+90 about Z rolls right side down", {0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    // A new object for each case, so no turn carries over. In the 90 about Y row, +Z ends on +X
    // and +X on -Z, which is the left-handed sign; a right-handed one would swap both.
    for (auto& c : cases) {
        GameObject go;
        go.transform().SetEulerAngles(c.euler);
        ExpectNear(go.transform().forward(), c.forward, c.what);
        ExpectNear(go.transform().right(), c.right, c.what);
        ExpectNear(go.transform().up(), c.up, c.what);
    }
}

TEST(TransformSigns, EulerOrderIsZThenXThenY) {
    Quaternion q = Quaternion::Euler(30, 60, 45);
    // A product of quaternions applies its rightmost factor first: 45 about Z, then 30 about X,
    // then 60 about Y.
    Quaternion byHand = Quaternion::AngleAxis(60, Vector3::up()) *
                        Quaternion::AngleAxis(30, Vector3::right()) *
                        Quaternion::AngleAxis(45, Vector3::forward());
    EXPECT_LT(Quaternion::Angle(q, byHand), 0.1f);
    Vector3 e = q.eulerAngles();
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 60, 1e-3);
    EXPECT_NEAR(e.z, 45, 1e-3);
    // Angles read back lie in the range from 0 to 360, not around zero, so -10 comes back as 350
    // and -20 as 340.
    Vector3 neg = Quaternion::Euler(-10, -20, 0).eulerAngles();
    EXPECT_NEAR(neg.x, 350, 1e-3);
    EXPECT_NEAR(neg.y, 340, 1e-3);
}

TEST(TransformSigns, HeadingIsTheEulerAnglesYToTheLastBit) {
    // The chase camera turns after the heading; any other rounding than eulerAngles' would move it.
    std::vector<Quaternion> cases = {
        Quaternion::identity(),           Quaternion::Euler(0, 50, 0),
        Quaternion::Euler(12, 181, -7),   Quaternion::Euler(-35, 359.9f, 170),
        Quaternion::Euler(90, 30, 0),   // looking straight down: the other branch
        Quaternion::Euler(-90, 200, 0), // straight up
        Quaternion::Euler(89.5f, 75, 10), Quaternion{0.3f, -1.7f, 0.2f, 2.4f}, // not unit length
        Quaternion{0, 0, 0, -1},
    };
    // A fixed seed gives the same 2000 quaternions on every run, so a failure can be repeated. The
    // unsigned multiplication wraps by definition. The top 24 bits fit a float exactly and map to
    // -1 up to but not including 1: the first step gives 87628868, shifted 342300, so about
    // -0.959.
    uint32_t r = 12345u;
    auto random = [&r] {
        r = r * 1664525u + 1013904223u;
        return static_cast<float>(r >> 8) / static_cast<float>(1u << 24) * 2 - 1;
    };
    for (int i = 0; i < 2000; ++i)
        cases.push_back(Quaternion{random(), random(), random(), random()});
    for (const Quaternion& q : cases) {
        const float expected = q.eulerAngles().y;
        const float heading = q.heading();
        // Compares the bytes, as a float comparison would let 0 and -0 pass as equal and would
        // fail on two identical NaNs.
        EXPECT_EQ(std::memcmp(&expected, &heading, sizeof(float)), 0)
            << q.x << " " << q.y << " " << q.z << " " << q.w << ": " << expected << " vs " << heading;
    }
}

TEST(TransformSigns, PointsLookAtRotateAround) {
    GameObject go;
    Transform& t = go.transform();
    t.SetPosition({1, 2, 3});
    t.SetEulerAngles({0, 90, 0});
    t.SetLocalScale({2, 2, 2});
    // Scale comes first, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), turns to (2,
    // 0, 0) and lands on (3, 2, 3). The inverse below undoes these steps in reverse order.
    ExpectNear(t.TransformPoint({0, 0, 1}), {3, 2, 3}, "forward one unit, scaled 2");
    ExpectNear(t.InverseTransformPoint({3, 2, 3}), {0, 0, 1}, "inverse");
    // The scale is still 2 here, yet the result has length 1: directions are turned back but not
    // scaled.
    ExpectNear(t.InverseTransformDirection({1, 0, 0}), {0, 0, 1}, "world +X is local forward");

    t.SetLocalScale({1, 1, 1});
    // The target shares x and y with the position (1, 2, 3), so the way to it is straight along
    // -Z.
    t.LookAt(Vector3{1, 2, -10});
    ExpectNear(t.forward(), {0, 0, -1}, "LookAt behind");
    t.SetPosition({5, 0, 0});
    t.SetRotation(Quaternion::identity());
    t.RotateAround({0, 0, 0}, Vector3::up(), 90);
    ExpectNear(t.position(), {0, 0, -5}, "RotateAround +90 about Y: +X goes to -Z");
    ExpectNear(t.forward(), {1, 0, 0}, "and turns with it");
    // Starts from identity again, so that the two turns of 45 about Y make 90 and forward ends on
    // +X.
    t.SetRotation(Quaternion::identity());
    t.Rotate({0, 45, 0});
    t.Rotate({0, 45, 0});
    ExpectNear(t.forward(), {1, 0, 0}, "Rotate adds up");
}

// A part placed in its body's space lands where the world route (body pose composed in, then undone
// through the parent chain) puts it, whatever lies between; with a plain chain the local pose is the
// given one exactly.
TEST(TransformPose, SetPoseInMatchesTheWorldRoute) {
    struct Case {
        const char* what;
        Vector3 midPos, midScale;
        Vector3 midEuler;
        bool spaceAbove; // false: the space is an unrelated object
    };
    const Case cases[] = {
        {"plain holder", {}, {1, 1, 1}, {}, true},
        {"moved and turned holder", {0.5f, -0.2f, 1}, {1, 1, 1}, {5, -30, 12}, true},
        {"scaled holder (world route)", {0.5f, -0.2f, 1}, {1, 2, 1}, {0, 20, 0}, true},
        {"space not above (world route)", {0.5f, -0.2f, 1}, {1, 1, 1}, {0, 20, 0}, false},
    };
    const Vector3 p{-0.76f, -0.31f, 1.3f};
    // The -250 is the same turn as 110 about X, but the half-angle formula gives it a negative w.
    // The comparison of rotations below has to allow for that sign.
    const Quaternion q =
        Quaternion::AngleAxis(17, Vector3::up()) * Quaternion::AngleAxis(-250, Vector3::right());
    for (const Case& c : cases) {
        GameObject body("body"), other("other");
        body.transform().SetPositionAndRotation({3, 1, -2}, Quaternion::Euler(10, 40, 5));
        other.transform().SetPositionAndRotation({-7, 0, 4}, Quaternion::Euler(0, -60, 0));
        auto holderOwned = std::make_unique<GameObject>("holder");
        // The reference is taken before the unique_ptr is moved into the body. The move hands over
        // ownership and leaves the object where it is, so the holder can still be posed through
        // it.
        GameObject& holder = *holderOwned;
        body.AttachChild(std::move(holderOwned));
        holder.transform().SetLocalPosition(c.midPos);
        holder.transform().SetLocalEulerAngles(c.midEuler);
        holder.transform().SetLocalScale(c.midScale);
        auto partOwned = std::make_unique<GameObject>("part");
        Transform& part = partOwned->transform();
        holder.AttachChild(std::move(partOwned));
        // In the last case the pose is given in the space of an object that is no ancestor of the
        // part, while the part still hangs below the body.
        const Transform& space = c.spaceAbove ? body.transform() : other.transform();

        part.SetPoseIn(space, p, q);
        const Quaternion r = space.rotation();
        // Neither possible space is given a scale, so the expected place needs just its rotation
        // and position. The holder's scale must not show in the result.
        ExpectNear(part.position(), space.position() + r * p, c.what);
        const Quaternion want = (r * q).normalized(), got = part.rotation();
        // A quaternion and its negative are the same rotation, so a dot product of -1 counts as a
        // match too.
        EXPECT_NEAR(std::fabs(Quaternion::Dot(want, got)), 1.0f, 1e-6f) << c.what;
        // Picks the plain holder by address, so it must stay first in the table and c must stay a
        // reference. The checks inside are exact: a detour through world space could round the
        // last bits.
        if (&c == &cases[0]) {
            EXPECT_EQ(part.localPosition(), p) << c.what;
            EXPECT_EQ(part.localRotation(), q.normalized()) << c.what;
        }
    }
}
