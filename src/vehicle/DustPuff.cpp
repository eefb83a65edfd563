#include "vehicle/DustPuff.h"

#include <algorithm>

#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"

namespace game {

REGISTER_COMPONENT(DustPuff)

namespace {
constexpr int kMostPuffs = 256; ///< a bound on maxPuffs, so bad data can't make thousands of objects
}

void DustPuff::Fields(eng::FieldVisitor& v) {
    v("color", color);
    v("interval", interval);
    v("puffLife", puffLife);
    v("startSize", startSize);
    v("endSize", endSize);
    v("rise", rise);
    v("idleLife", idleLife);
    v("maxPuffs", maxPuffs);
}

void DustPuff::Start() {
    m_last = transform().position();
    m_sinceEmit = interval; // the first puff comes at once
    MakePuffs();
}

void DustPuff::MakePuffs() {
    // Puffs stand in the world, not on the moving effect: each is a root object. A puff that is not
    // showing has no mesh, so the renderer passes it over.
    m_sphere = eng::Mesh::Builtin("sphere");
    eng::GameObject tree("DustPuff");
    tree.AddComponent<eng::MeshRenderer>();
    const int n = std::clamp(maxPuffs, 0, kMostPuffs);
    m_puffs.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto copy = eng::Instantiate(tree);
        if (!copy) break;
        Puff p;
        p.obj = copy;
        p.renderer = copy->GetComponent<eng::MeshRenderer>();
        p.mat = std::make_shared<eng::Material>();
        p.mat->color = color;
        p.mat->transparent = true;
        if (p.renderer) p.renderer->SetSharedMaterial(p.mat);
        m_puffs.push_back(std::move(p));
    }
}

void DustPuff::Restart(const eng::Vector3& position) {
    transform().SetPosition(position);
    m_last = position;
    m_idle = 0;
}

size_t DustPuff::puffCount() const {
    return static_cast<size_t>(
        std::count_if(m_puffs.begin(), m_puffs.end(), [](const Puff& p) { return p.showing && p.obj; }));
}

void DustPuff::Update() {
    const float dt = eng::Time::deltaTime();
    const eng::Vector3 here = transform().position();
    const bool moved = (here - m_last).sqrMagnitude() > 0.0025f;
    m_idle = moved ? 0.0f : m_idle + dt;
    m_sinceEmit += dt;
    if (moved && m_sinceEmit >= interval && !m_puffs.empty() && !m_puffs[m_next].showing) {
        m_sinceEmit = 0;
        Puff& p = m_puffs[m_next];
        m_next = (m_next + 1) % m_puffs.size();
        if (p.obj && p.renderer) {
            p.age = 0;
            p.showing = true;
            ++m_showing;
            p.renderer->SetMesh(m_sphere);
            p.mat->color = color;
            p.obj->transform().SetPosition(here);
            p.obj->transform().SetLocalScale(eng::Vector3::one() * startSize);
        }
    }
    m_last = here;
    bool any = false;
    // Most of the time no puff is showing: then there is nothing to age.
    for (size_t i = 0; m_showing > 0 && i < m_puffs.size(); ++i) {
        Puff& p = m_puffs[i];
        if (!p.showing) continue;
        if (!p.obj) {
            p.showing = false;
            --m_showing;
            continue;
        }
        p.age += dt;
        const float t = puffLife > 0 ? std::clamp(p.age / puffLife, 0.0f, 1.0f) : 1.0f;
        eng::Transform& tr = p.obj->transform();
        tr.SetLocalScale(eng::Vector3::one() * (startSize + (endSize - startSize) * t));
        tr.SetPosition(tr.position() + eng::Vector3::up() * (rise * dt));
        p.mat->color.a = color.a * (1.0f - t) * (1.0f - t);
        if (t >= 1.0f) {
            p.showing = false;
            --m_showing;
            if (p.renderer) p.renderer->SetMesh(nullptr);
        } else {
            any = true;
        }
    }
    if (!any && !m_kept && m_idle >= idleLife) eng::Destroy(gameObject());
}

void DustPuff::OnDestroy() {
    // The puffs are roots of their own: they go with the effect.
    for (auto& p : m_puffs)
        if (p.obj) eng::Destroy(*p.obj);
    m_puffs.clear();
    m_showing = 0;
}

} // namespace game
