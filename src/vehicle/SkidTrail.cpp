#include "vehicle/SkidTrail.h"

#include <algorithm>

#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"

namespace game {

REGISTER_COMPONENT(SkidTrail)

void SkidTrail::Fields(eng::FieldVisitor& v) {
    v("width", width);
    v("minStep", minStep);
    v("maxPoints", maxPoints);
    v("lifetime", lifetime);
    v("fadeTime", fadeTime);
    v("material", material);
}

void SkidTrail::Awake() {
    m_mesh = std::make_shared<eng::Mesh>();
    m_mesh->name = "skid mark";
    m_material = material ? material->Clone() : std::make_shared<eng::Material>();
    if (!material) {
        m_material->color = {0.05f, 0.05f, 0.05f, 0.7f};
        m_material->transparent = true;
    }
    m_baseAlpha = m_material->color.a;
    m_baseTransparent = m_material->transparent;
    m_alpha = m_baseAlpha;
    auto owned = std::make_unique<eng::GameObject>("Mark");
    eng::GameObject& ribbon = *owned;
    gameObject().AttachChild(std::move(owned));
    auto& renderer = ribbon.AddComponent<eng::MeshRenderer>();
    renderer.SetSharedMaterial(m_material); // the mesh is given with the first two points
    m_ribbon = &ribbon;
    m_renderer = &renderer;
    // Room for the longest mark, so marking never allocates.
    const size_t most = static_cast<size_t>(std::clamp(maxPoints, 2, 4096)) + 1;
    m_points.reserve(most);
    m_mesh->vertices.reserve(2 * most);
    m_mesh->normals.reserve(2 * most);
    m_mesh->triangles.reserve(6 * most);
}

void SkidTrail::Restart() {
    SetEnabled(true);
    Clear();
    m_idle = 0;
    m_alpha = m_baseAlpha;
    m_material->color.a = m_alpha;
    m_material->transparent = m_baseTransparent;
}

void SkidTrail::Clear() {
    m_points.clear();
    Rebuild();
}

void SkidTrail::Mark(const eng::Vector3& point, const eng::Vector3& normal) {
    SetEnabled(true);
    m_idle = 0;
    if (!m_points.empty() && (point - m_points.back().p).magnitude() < minStep) return;
    m_points.push_back({point, normal.sqrMagnitude() > 0 ? normal.normalized() : eng::Vector3::up()});
    if (maxPoints > 1 && m_points.size() > static_cast<size_t>(maxPoints)) m_points.erase(m_points.begin());
    Rebuild();
}

void SkidTrail::Rebuild() {
    auto& m = *m_mesh;
    m.vertices.clear();
    m.normals.clear();
    m.triangles.clear();
    const size_t n = m_points.size();
    if (n >= 2) {
        for (size_t i = 0; i < n; ++i) {
            const Point& a = m_points[i == 0 ? 0 : i - 1];
            const Point& b = m_points[std::min(i + 1, n - 1)];
            eng::Vector3 forward = b.p - a.p;
            eng::Vector3 side = eng::Vector3::Cross(m_points[i].n, forward);
            side = side.sqrMagnitude() > 1e-8f ? side.normalized() : eng::Vector3::right();
            // A little above the road so the mark never flickers into it.
            const eng::Vector3 base = m_points[i].p + m_points[i].n * 0.015f;
            m.vertices.push_back(base - side * (width * 0.5f));
            m.vertices.push_back(base + side * (width * 0.5f));
            m.normals.push_back(m_points[i].n);
            m.normals.push_back(m_points[i].n);
        }
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const uint32_t l0 = 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
            m.triangles.insert(m.triangles.end(), {l0, l1, r1, l0, r1, r0});
        }
    }
    m.MarkChanged();
    // An empty mark draws nothing at all.
    if (m_renderer) m_renderer->SetMesh(n >= 2 ? m_mesh : nullptr);
}

void SkidTrail::Update() {
    if (m_kept && m_points.empty()) {
        // Waiting for its next use, which has nothing to do each frame: a car keeps dozens of these,
        // so it leaves the frame lists until Restart or Mark brings it back.
        SetEnabled(false);
        return;
    }
    m_idle += eng::Time::deltaTime();
    if (m_idle <= lifetime) return;
    const float t = fadeTime > 0 ? (m_idle - lifetime) / fadeTime : 1.0f;
    m_alpha = m_baseAlpha * std::clamp(1.0f - t, 0.0f, 1.0f);
    m_material->color.a = m_alpha;
    m_material->transparent = true;
    if (t < 1.0f) return;
    if (m_kept)
        Clear();
    else
        eng::Destroy(gameObject());
}

void SkidTrail::LateUpdate() {
    // The points are in world space: the drawing child stays at the origin, put back there only
    // after this object (or one above it) moved. An empty mark draws nothing: it is put back when it
    // has points again (before they are drawn).
    if (m_points.empty() || !m_ribbon) return;
    uint64_t stamp = 0;
    for (const eng::Transform* t = &transform(); t; t = t->parent())
        stamp += t->version() + 1;
    if (stamp == m_placed) return;
    m_placed = stamp;
    m_ribbon->transform().SetPosition(eng::Vector3{});
    m_ribbon->transform().SetRotation(eng::Quaternion::identity());
}

} // namespace game
