#pragma once
// Skid trails, road dust and the tyre screech of one wheel. While the wheel slides sideways beyond
// `onSlip` a trail object (a copy of `skidMarkPrefab`, named "skid") is dragged along at this
// component's position and draws the mark; on ground tagged "Road" a copy of `roadFX` (dust) goes
// with it. At or below `offSlip` the slide ends and the screech stops; in between nothing changes
// (hysteresis). A wheel in the air reads slip 0. The trail and dust templates remove themselves
// after a while (see SkidTrail, DustPuff). Sits at the watched wheel, at the tyre's contact height.
#include <memory>

#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/WheelCollider.h"

namespace game {

class SkidMarks : public eng::Behaviour {
    COMPONENT(SkidMarks)
  public:
    // ---- set on the template ----
    eng::Ref<eng::WheelCollider> CorrespondingCollider; ///< the wheel watched
    std::shared_ptr<eng::Prefab> skidMarkPrefab;        ///< the trail made at the start of each slide
    float onSlip = 0.07f;                               ///< rad of sideways slip above which a slide runs
    float offSlip = 0.01f;                              ///< rad at or below which a slide ends
    eng::Ref<eng::AudioSource> skidSound;               ///< tyre screech
    bool debug = false;                                 ///< log the slip every frame

    // ---- run-time state ----
    bool skiding = false;
    eng::Ref<eng::GameObject> skid; ///< the current (or last) trail
    eng::Ref<eng::GameObject> road; ///< the current (or last) dust effect

    // ---- set on the template ----
    std::shared_ptr<eng::Prefab> roadFX; ///< dust made with a slide on "Road" ground; may be empty

    void Fields(eng::FieldVisitor& v) override;
    void Update() override;
    /// One frame's work on the wheel's ground contact (null: the wheel is in the air).
    void Step(const eng::WheelHit* contact);

  private:
    void Drag(eng::GameObject& obj, const eng::WheelHit* hit);
};

} // namespace game
