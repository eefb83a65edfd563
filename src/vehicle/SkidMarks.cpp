/*
 * Runs one wheel's slide as a two-state machine over a ring of reusable objects. Each frame Update
 * reads the ground contact and hands it to Step, which compares the sideways slip with two
 * thresholds. A new slide takes the next trail from the ring and, on matching ground, the dust;
 * later frames drag both along with the wheel. `skiding` carries the state from frame to frame.
 */
#include "vehicle/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "vehicle/DustPuff.h"
#include "vehicle/SkidTrail.h"

namespace game {

REGISTER_COMPONENT(SkidMarks)

void SkidMarks::Fields(eng::FieldVisitor& v) {
    v("CorrespondingCollider", CorrespondingCollider);
    v("skidMarkPrefab", skidMarkPrefab);
    v("onSlip", onSlip);
    v("offSlip", offSlip);
    v("skidSound", skidSound);
    v("debug", debug);
    v("trailCount", trailCount);
    v("skiding", skiding);
    v("skid", skid);
    v("road", road);
    v("roadFX", roadFX);
}

void SkidMarks::Start() {
    MakeEffects();
}

// Called from Start and again from Step, so the objects exist even if Step runs first; `m_made`
// makes the second call do nothing.
void SkidMarks::MakeEffects() {
    if (m_made) return;
    m_made = true;
    // Made at the wheel, then roots of the scene: they stay where the tyre left them.
    auto make = [&](const eng::GameObject& original) {
        auto copy = eng::Instantiate(original, transform().position(), transform().rotation(), &gameObject());
        if (copy) copy->transform().SetParent(nullptr, true);
        return copy;
    };
    if (skidMarkPrefab) {
        // A `trailCount` of 0 still gives one trail, and 200 gives 64.
        const int n = std::clamp(trailCount, 1, 64);
        m_trails.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            auto copy = make(skidMarkPrefab->root());
            if (!copy) break;
            copy->SetName("skid");
            // Without Keep the trail would destroy its object after fading, and the ring would
            // lose an entry.
            if (auto trail = copy->GetComponent<SkidTrail>()) trail->Keep();
            m_trails.push_back(copy);
        }
    }
    if (roadFX) {
        m_dust = make(roadFX->root());
        if (m_dust)
            if (auto dust = m_dust->GetComponent<DustPuff>()) dust->Keep();
    }
}

// Walks the ring from `m_nextTrail`, which moves on even past removed entries: with 8 trails,
// index 7 is followed by 0. After one full round without a live trail it gives up, and the slide
// runs without a mark.
eng::GameObject* SkidMarks::NextTrail() {
    for (size_t tried = 0; tried < m_trails.size(); ++tried) {
        eng::Ref<eng::GameObject>& obj = m_trails[m_nextTrail];
        m_nextTrail = (m_nextTrail + 1) % m_trails.size();
        if (!obj) continue; // removed by someone else
        obj->transform().SetPosition(transform().position());
        obj->transform().SetRotation(transform().rotation());
        // Restart drops the old points, so a mark that is still visible vanishes when its trail is
        // taken again.
        if (auto trail = obj->GetComponent<SkidTrail>()) trail->Restart();
        return obj.get();
    }
    return nullptr;
}

// Moves the object to the wheel; a point is added only when there is a contact and the object has
// a SkidTrail. The dust is therefore passed with a null hit.
void SkidMarks::Drag(eng::GameObject& obj, const eng::WheelHit* hit) {
    obj.transform().SetPosition(transform().position());
    if (hit)
        if (auto trail = obj.GetComponent<SkidTrail>()) trail->Mark(hit->point, hit->normal);
}

void SkidMarks::Update() {
    if (!CorrespondingCollider) throw eng::MissingReference("SkidMarks: CorrespondingCollider is not set");
    eng::WheelHit hit;
    // The slide needs the contact and the slip, not the tyre's axes.
    const bool grounded = CorrespondingCollider->GetGroundHit(hit, false);
    Step(grounded ? &hit : nullptr);
}

void SkidMarks::Step(const eng::WheelHit* contact) {
    const bool grounded = contact != nullptr;
    eng::WheelHit hit = grounded ? *contact : eng::WheelHit{};
    const float slip = grounded ? hit.sidewaysSlip : 0.0f;
    if (debug) eng::Log::Info(std::to_string(slip));
    // Slides to either side count alike. With the default thresholds, 0.08 starts a slide, while
    // 0.05 neither starts nor ends one and moves no trail.
    const float s = std::fabs(slip);
    if (s > onSlip) {
        if (skiding) {
            if (skid) Drag(*skid, grounded ? &hit : nullptr);
            if (road) Drag(*road, nullptr);
            return;
        }
        if (skidSound && !skidSound->isPlaying()) skidSound->Play();
        if (!skidMarkPrefab) throw eng::MissingReference("SkidMarks: skidMarkPrefab is not set");
        MakeEffects();
        skid = NextTrail();
        // Forgets the last slide's dust, so a slide starting on other ground does not drag it
        // along. The tag is read only here, at the start of a slide.
        road.Reset();
        if (grounded && hit.tag() == "Road" && m_dust) {
            if (auto dust = m_dust->GetComponent<DustPuff>()) dust->Restart(transform().position());
            road = m_dust;
        }
        skiding = true;
    } else if (s <= offSlip) {
        skiding = false;
        if (skidSound && skidSound->isPlaying()) skidSound->Stop();
    }
}

} // namespace game
