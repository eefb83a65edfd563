#include "vehicle/SkidMarks.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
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
    v("skiding", skiding);
    v("skid", skid);
    v("road", road);
    v("roadFX", roadFX);
}

void SkidMarks::Drag(eng::GameObject& obj, const eng::WheelHit* hit) {
    obj.transform().SetParent(nullptr, true);
    obj.transform().SetPosition(transform().position());
    if (hit)
        if (auto trail = obj.GetComponent<SkidTrail>()) trail->Mark(hit->point, hit->normal);
}

void SkidMarks::Update() {
    if (!CorrespondingCollider) throw eng::MissingReference("SkidMarks: CorrespondingCollider is not set");
    eng::WheelHit hit;
    const bool grounded = CorrespondingCollider->GetGroundHit(hit);
    Step(grounded ? &hit : nullptr);
}

void SkidMarks::Step(const eng::WheelHit* contact) {
    const bool grounded = contact != nullptr;
    eng::WheelHit hit = grounded ? *contact : eng::WheelHit{};
    const float slip = grounded ? hit.sidewaysSlip : 0.0f;
    if (debug) eng::Log::Info(std::to_string(slip));
    const float s = std::fabs(slip);
    if (s > onSlip) {
        if (skiding) {
            if (skid) Drag(*skid, grounded ? &hit : nullptr);
            if (road) Drag(*road, nullptr);
            return;
        }
        if (skidSound && !skidSound->isPlaying()) skidSound->Play();
        if (!skidMarkPrefab) throw eng::MissingReference("SkidMarks: skidMarkPrefab is not set");
        skid = eng::Instantiate(skidMarkPrefab->root(), transform().position(), transform().rotation(),
                                &gameObject());
        if (skid) skid->SetName("skid");
        road.Reset();
        if (grounded && hit.tag() == "Road" && roadFX)
            road = eng::Instantiate(roadFX->root(), transform().position(), transform().rotation(),
                                    &gameObject());
        skiding = true;
    } else if (s <= offSlip) {
        skiding = false;
        if (skidSound && skidSound->isPlaying()) skidSound->Stop();
    }
}

} // namespace game
