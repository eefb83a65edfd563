#pragma once
// BoostTrail: flames streaming from the car's exhaust while it boosts. A fixed pool of soft glowing
// sprites, made once when the trail first has a source and reused round-robin: a boosting frame
// creates no object and allocates nothing. Each flame leaves the exhaust backwards as a jet does (it
// moves with the exhaust, whatever the car's speed), grows, cools from yellow to red and fades.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace eng {
class Material;
class MeshRenderer;
} // namespace eng

namespace game {

class BoostTrail : public eng::Behaviour {
    COMPONENT(BoostTrail)
  public:
    // ---- set in the scene (or by RunFeedback) ----
    eng::Ref<eng::Transform> source; ///< where the flames leave, facing the car's way (its "BoostFlame")
    bool emitting = false;           ///< flames are made while set
    int poolSize = 28;               ///< flames alive at most (4..128)
    float rate = 70.0f;              ///< flames per second while emitting
    float life = 0.32f;              ///< s a flame lives
    float exitSpeed = 9.0f;          ///< m/s backwards relative to the car
    float startSize = 0.45f;         ///< m across at birth
    float endSize = 1.1f;            ///< m across at the end
    float spread = 0.22f;            ///< m either side of the source a flame may start
    eng::Color hot{1.0f, 0.9f, 0.45f, 0.95f};   ///< colour at birth (alpha: opacity)
    eng::Color cool{0.95f, 0.25f, 0.05f, 0.0f}; ///< colour at the end

    void Fields(eng::FieldVisitor& v) override;
    void LateUpdate() override;
    void OnDestroy() override;

    /// Flames alive now, and flames in the pool (made once, never more).
    int alive() const;
    int pooled() const { return static_cast<int>(m_pool.size()); }

  private:
    struct Flame {
        eng::Ref<eng::GameObject> obj;
        eng::MeshRenderer* renderer = nullptr;
        std::shared_ptr<eng::Material> mat;
        eng::Vector3 local, vel; ///< m and m/s in the source's frame (x right, y up, z forward)
        float age = 0;
        bool on = false;
    };
    /// Where the flames are placed from this frame: the source's position and axes, and the camera.
    struct Frame {
        eng::Vector3 position, right, up, forward, camera;
    };
    void MakePool();
    Frame FrameNow() const;
    void Emit(const Frame& frame, float age);
    /// Puts the flame where its offset says, facing the camera, at its size for age fraction `t`.
    void Place(Flame& f, const Frame& frame, float t);

    std::vector<Flame> m_pool;
    size_t m_next = 0;
    float m_due = 0;        ///< flames owed to the rate
    uint32_t m_random = 1u; ///< a small generator of our own (no allocation, same run each time)
};

} // namespace game
