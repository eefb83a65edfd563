/*
 * Builds Bullet collision shapes behind shared, immutable Shape objects. The factories clamp or
 * check their input, create the Bullet object and store beside it whatever Bullet refers to by
 * pointer, so that the data lives as long as the shape. MeshOf adds a process-wide cache in front
 * of Mesh: it digests the source data, looks for a kept shape of the same owner, scale and digest,
 * and builds one if none matches. A mutex guards that cache, but not the building itself.
 */
#include "platform/physics/Shape.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/physics/BulletMath.h"

namespace eng::physics {

Shape::Shape(Kind kind) : m_kind(kind) {}

// Defined here, where the Bullet types are complete, because the unique_ptr members need that to
// delete them.
Shape::~Shape() = default;

std::shared_ptr<Shape> Shape::Box(const Vector3& halfExtents) {
    // Plain new instead of make_shared, which could not reach the private constructor.
    std::shared_ptr<Shape> s(new Shape(Kind::Box));
    // Zero or negative extents become 1 mm, so the box keeps some volume.
    Vector3 h{std::max(halfExtents.x, 1e-3f), std::max(halfExtents.y, 1e-3f), std::max(halfExtents.z, 1e-3f)};
    s->m_shape = std::make_unique<btBoxShape>(ToBt(h));
    return s;
}

std::shared_ptr<Shape> Shape::Sphere(float radius) {
    std::shared_ptr<Shape> s(new Shape(Kind::Sphere));
    s->m_shape = std::make_unique<btSphereShape>(std::max(radius, 1e-3f));
    return s;
}

std::shared_ptr<Shape> Shape::Capsule(float radius, float height) {
    std::shared_ptr<Shape> s(new Shape(Kind::Capsule));
    radius = std::max(radius, 1e-3f);
    // Bullet takes the length between the cap centres, not the full height. Radius 0.5 and height
    // 2 give 1; height 0.6 would give -0.4 and is clamped to 0, leaving a sphere of diameter 1.
    float cylinder = std::max(height - 2.0f * radius, 0.0f);
    s->m_shape = std::make_unique<btCapsuleShape>(radius, cylinder);
    return s;
}

std::shared_ptr<Shape> Shape::Mesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    if (vertices.empty() || indices.size() < 3 || indices.size() % 3 != 0)
        throw std::invalid_argument("mesh shape needs vertices and a whole number of triangles");
    // Bullet reads vertices through these indices unchecked, so a bad one must be caught here. The
    // negative test comes first because the cast would turn -1 into a huge number.
    for (int i : indices)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size())
            throw std::invalid_argument("mesh shape index " + std::to_string(i) + " out of range (" +
                                        std::to_string(vertices.size()) + " vertices)");
    std::shared_ptr<Shape> s(new Shape(Kind::Mesh));
    s->m_vertices.reserve(vertices.size() * 3);
    for (const Vector3& v : vertices) {
        s->m_vertices.push_back(v.x);
        s->m_vertices.push_back(v.y);
        s->m_vertices.push_back(v.z);
    }
    // The indices must be in their final place before data() is taken below: Bullet keeps these
    // pointers, so neither array may be resized afterwards.
    s->m_indices = std::move(indices);
    s->m_meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(s->m_indices.size() / 3), s->m_indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices.size()), s->m_vertices.data(), static_cast<int>(3 * sizeof(float)));
    s->m_shape = std::make_unique<btBvhTriangleMeshShape>(s->m_meshArray.get(), true);
    return s;
}

namespace {

/// A 64-bit digest of the bytes, eight at a time (the data of one mesh: a few MB at most).
uint64_t Digest(const void* data, size_t size, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    auto mix = [&h](uint64_t w) {
        h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        // memcpy reads the word without requiring the data to be aligned to 8 bytes.
        std::memcpy(&w, p + i, 8);
        mix(w);
    }
    // The last 0 to 7 bytes are padded with zeros. For 12 bytes, one word is mixed above and 4
    // bytes remain here; mixing in the size tells real trailing zeros from padding.
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    mix(tail ^ size);
    return h;
}

// The weak pointer lets the owner die while its entry exists; the shape is held strongly until the
// entry is erased.
struct KeptMesh {
    std::weak_ptr<const void> owner;
    Vector3 scale;
    uint64_t digest = 0;
    std::shared_ptr<Shape> shape;
};

} // namespace

std::shared_ptr<Shape> Shape::MeshOf(const std::shared_ptr<const void>& owner,
                                     std::span<const Vector3> vertices, std::span<const uint32_t> triangles,
                                     const Vector3& scale) {
    static std::mutex lock;
    static std::vector<KeptMesh> kept;
    // Digesting reads all the data on every call, hit or miss, and is done before the lock is
    // taken.
    uint64_t digest = Digest(vertices.data(), vertices.size_bytes(), 0x243f6a8885a308d3ull);
    digest = Digest(triangles.data(), triangles.size_bytes(), digest);
    digest = Digest(&scale, sizeof scale, digest);
    {
        std::lock_guard<std::mutex> hold(lock);
        // Expired owners go first. A null owner counts as expired too, so its shape is not found
        // again by a later call.
        std::erase_if(kept, [](const KeptMesh& k) { return k.owner.expired(); });
        for (const KeptMesh& k : kept)
            if (!k.owner.owner_before(owner) && !owner.owner_before(k.owner) && k.scale == scale &&
                k.digest == digest)
                return k.shape;
    }
    // Built without the lock, so other threads are not held up. Two threads may build the same
    // mesh at once; the later one replaces the kept entry, and the earlier caller's shape stays
    // valid through its own pointer.
    std::vector<Vector3> v;
    v.reserve(vertices.size());
    for (const Vector3& p : vertices)
        v.push_back(Vector3::Scale(p, scale));
    // An index too large for int turns negative, as 3000000000 becomes -1294967296, and Mesh
    // rejects it.
    std::vector<int> idx(triangles.begin(), triangles.end());
    auto shape = Mesh(std::move(v), std::move(idx)); // throws on bad data, before anything is kept
    std::lock_guard<std::mutex> hold(lock);
    // One shape per owner and scale: the one for data changed since goes.
    std::erase_if(kept, [&](const KeptMesh& k) {
        // Neither pointer ordering before the other means they share ownership, which can be asked
        // without locking the weak pointer.
        return !k.owner.owner_before(owner) && !owner.owner_before(k.owner) && k.scale == scale;
    });
    kept.push_back({owner, scale, digest, shape});
    return shape;
}

std::shared_ptr<Shape> Shape::Compound(std::vector<ChildShape> children) {
    std::shared_ptr<Shape> s(new Shape(Kind::Compound));
    // `true` gives the compound a bounding tree over its children; the count just reserves room.
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(children.size()));
    for (const ChildShape& c : children) {
        if (!c.shape || c.shape->kind() == Kind::Mesh || c.shape->kind() == Kind::Compound)
            throw std::invalid_argument("compound children must be boxes, spheres or capsules");
        // Children are added in list order, so Bullet's child index, as ray hits report it, also
        // indexes children().
        compound->addChildShape(ToBt(c.position, c.rotation.normalized()), c.shape->bt());
    }
    s->m_shape = std::move(compound);
    // Bullet holds the children by raw pointer; keeping the list here keeps them alive.
    s->m_children = std::move(children);
    return s;
}

} // namespace eng::physics
