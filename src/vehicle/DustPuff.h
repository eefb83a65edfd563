#pragma once
// Road dust behind a sliding tyre: while this object moves it leaves puffs (soft spheres) that
// grow, drift up and fade out. The puffs are a fixed set of objects made at Start and used again
// in turn, so the dust makes and removes no objects while it runs; a puff that is not showing draws
// nothing. When the effect has stood still for `idleLife` seconds and its last puff has faded it
// removes itself, unless it is kept for reuse (Keep), as a wheel's SkidMarks keeps its own.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace eng {
class MeshRenderer;
}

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
    int maxPuffs = 24;                            ///< puffs showing at once, at most (0..256)

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Kept for reuse: idle, the effect waits for the next Restart instead of removing itself.
    void Keep() { m_kept = true; }
    /// Moves the effect to `position` without the move counting as motion (no puff for the jump).
    void Restart(const eng::Vector3& position);
    /// Puffs showing now.
    size_t puffCount() const;

  private:
    void MakePuffs();
    struct Puff {
        eng::Ref<eng::GameObject> obj;
        eng::Ref<eng::MeshRenderer> renderer;
        std::shared_ptr<eng::Material> mat;
        float age = 0;
        bool showing = false;
    };
    std::vector<Puff> m_puffs; ///< the fixed set, made at Start
    std::shared_ptr<eng::Mesh> m_sphere;
    size_t m_next = 0;    ///< the puff used next (the oldest)
    size_t m_showing = 0; ///< puffs with `showing` set
    eng::Vector3 m_last;
    float m_sinceEmit = 0, m_idle = 0;
    bool m_kept = false;
};

} // namespace game
