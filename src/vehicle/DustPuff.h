#pragma once
// Road dust behind a sliding tyre: while this object moves it leaves puffs (soft spheres) that
// grow, drift up and fade out. When it has stood still for `idleLife` seconds and its last puff is
// gone it removes itself.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"

namespace game {

class DustPuff : public eng::Behaviour {
    COMPONENT(DustPuff)
  public:
    // ---- set on the template ----
    eng::Color color{0.72f, 0.67f, 0.58f, 0.45f}; ///< the dust (alpha at birth)
    float interval = 0.06f;                       ///< s between puffs while moving
    float puffLife = 0.9f;                        ///< s a puff lives
    float startSize = 0.3f, endSize = 1.5f;       ///< m across at birth and at the end
    float rise = 0.6f;                            ///< m/s upward drift
    float idleLife = 2.0f;                        ///< s standing still before the effect removes itself
    int maxPuffs = 24;

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    size_t puffCount() const { return m_puffs.size(); }

  private:
    struct Puff {
        eng::Ref<eng::GameObject> obj;
        std::shared_ptr<eng::Material> mat;
        float age = 0;
    };
    std::vector<Puff> m_puffs;
    eng::Vector3 m_last;
    float m_sinceEmit = 0, m_idle = 0;
};

} // namespace game
