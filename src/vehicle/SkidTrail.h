#pragma once
// A skid mark on the road: a dark ribbon through the ground contacts it is given (Mark). It stays
// `lifetime` seconds after its last contact, fades out over `fadeTime` seconds and removes itself;
// a mark kept for reuse (Keep, as a wheel's SkidMarks keeps its set) only empties instead, and
// starts again at the next Restart. An empty kept mark switches itself off (no frame calls) until
// Restart or Mark switches it on again.
// The ribbon is drawn by a child object kept at the world origin, so the points stay where the tyre
// left them while this object is dragged along with the wheel.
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

class SkidTrail : public eng::Behaviour {
    COMPONENT(SkidTrail)
  public:
    // ---- set on the template ----
    float width = 0.22f;                     ///< m across the mark
    float minStep = 0.12f;                   ///< m between two points of the ribbon
    int maxPoints = 240;                     ///< older points beyond this are dropped
    float lifetime = 12.0f;                  ///< s the mark stays after its last contact
    float fadeTime = 3.0f;                   ///< s of fading before it is removed
    std::shared_ptr<eng::Material> material; ///< the mark's look (copied: each mark fades alone)

    void Fields(eng::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    /// Adds a ground contact (world point and normal) to the mark.
    void Mark(const eng::Vector3& point, const eng::Vector3& normal);
    /// Kept for reuse: faded out, the mark empties instead of removing itself.
    void Keep() { m_kept = true; }
    /// Starts a new mark: the old points go and the mark shows at full strength again.
    void Restart();
    size_t pointCount() const { return m_points.size(); }
    float alpha() const { return m_alpha; }

  private:
    void Rebuild();
    void Clear();
    struct Point {
        eng::Vector3 p, n;
    };
    std::vector<Point> m_points;
    std::shared_ptr<eng::Mesh> m_mesh;
    std::shared_ptr<eng::Material> m_material;
    eng::Ref<eng::GameObject> m_ribbon;
    eng::Ref<eng::MeshRenderer> m_renderer;
    float m_idle = 0;  ///< s since the last contact
    float m_alpha = 1; ///< the material's starting alpha times the fade
    float m_baseAlpha = 1;
    bool m_baseTransparent = false;
    bool m_kept = false;
    uint64_t m_placed = 0; ///< the pose (transform versions) the ribbon was last put back for
};

} // namespace game
