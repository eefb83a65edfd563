#include "vehicle/DustPuff.h"

#include <algorithm>

#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"

namespace game {

REGISTER_COMPONENT(DustPuff)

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
}

void DustPuff::Update() {
    const float dt = eng::Time::deltaTime();
    const eng::Vector3 here = transform().position();
    const bool moved = (here - m_last).sqrMagnitude() > 0.0025f;
    m_idle = moved ? 0.0f : m_idle + dt;
    m_sinceEmit += dt;
    if (moved && m_sinceEmit >= interval && static_cast<int>(m_puffs.size()) < maxPuffs) {
        m_sinceEmit = 0;
        // Puffs stand in the world, not on the moving effect: each is a root object.
        auto tree = std::make_unique<eng::GameObject>("DustPuff");
        auto& renderer = tree->AddComponent<eng::MeshRenderer>();
        renderer.mesh = eng::Mesh::Builtin("sphere");
        auto copy = eng::Instantiate(*tree, here, eng::Quaternion::identity());
        if (copy) {
            Puff p;
            p.obj = copy;
            p.mat = std::make_shared<eng::Material>();
            p.mat->color = color;
            p.mat->transparent = true;
            if (auto r = copy->GetComponent<eng::MeshRenderer>()) r->SetSharedMaterial(p.mat);
            copy->transform().SetLocalScale(eng::Vector3::one() * startSize);
            m_puffs.push_back(std::move(p));
        }
    }
    m_last = here;
    for (auto& p : m_puffs) {
        p.age += dt;
        if (!p.obj) continue;
        const float t = puffLife > 0 ? std::clamp(p.age / puffLife, 0.0f, 1.0f) : 1.0f;
        p.obj->transform().SetLocalScale(eng::Vector3::one() * (startSize + (endSize - startSize) * t));
        p.obj->transform().SetPosition(p.obj->transform().position() + eng::Vector3::up() * (rise * dt));
        p.mat->color.a = color.a * (1.0f - t) * (1.0f - t);
        if (t >= 1.0f) eng::Destroy(*p.obj);
    }
    std::erase_if(m_puffs, [&](const Puff& p) { return !p.obj || p.age >= puffLife; });
    if (m_puffs.empty() && m_idle >= idleLife) eng::Destroy(gameObject());
}

} // namespace game
