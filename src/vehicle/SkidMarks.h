#pragma once
// Skid trails, road dust and the tyre screech of one wheel. While the wheel slides sideways beyond
// `onSlip` a trail object (a copy of `skidMarkPrefab`, named "skid") is dragged along at this
// component's position and draws the mark; on ground tagged "Road" the wheel's copy of `roadFX`
// (dust) goes with it. At or below `offSlip` the slide ends and the screech stops; in between nothing
// changes (hysteresis). A wheel in the air reads slip 0. Marks fade out after a while and dust
// settles (see SkidTrail, DustPuff). Sits at the watched wheel, at the tyre's contact height.
//
// The trails and the dust are made once, when the wheel starts, and used again: each slide takes
// the oldest of `trailCount` trails, so a slide makes and removes no objects.
#include <memory>
#include <vector>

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
    int trailCount = 8; ///< trails kept for this wheel (1..64); a slide takes the oldest

    // ---- run-time state ----
    bool skiding = false;
    eng::Ref<eng::GameObject> skid; ///< the current (or last) trail
    eng::Ref<eng::GameObject> road; ///< the current (or last) dust effect

    // ---- set on the template ----
    std::shared_ptr<eng::Prefab> roadFX; ///< dust made with a slide on "Road" ground; may be empty

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    /// One frame's work on the wheel's ground contact (null: the wheel is in the air).
    void Step(const eng::WheelHit* contact);

  private:
    void Drag(eng::GameObject& obj, const eng::WheelHit* hit);
    /// Makes the trails and the dust (once).
    void MakeEffects();
    /// The trail for a new slide, ready to mark at this wheel; null when none is left.
    eng::GameObject* NextTrail();

    std::vector<eng::Ref<eng::GameObject>> m_trails;
    size_t m_nextTrail = 0;
    eng::Ref<eng::GameObject> m_dust;
    bool m_made = false;
};

} // namespace game
