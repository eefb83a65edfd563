/*
 * Sets an object on a road as it wakes, building its position and rotation from the centre line's
 * sample at the chosen distance.
 */
#include "level/RoadAnchor.h"

#include "level/Road.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"

namespace game {

REGISTER_COMPONENT(RoadAnchor)

void RoadAnchor::Fields(eng::FieldVisitor& v) {
    v(FIELD(road));
    v(FIELD(distance));
    v(FIELD(across));
    v(FIELD(height));
    v(FIELD(rotation));
}

void RoadAnchor::Awake() {
    Place();
}

void RoadAnchor::Place() {
    if (!road) road = eng::FindObjectOfType<Road>();
    if (!road) {
        eng::Log::Warning("RoadAnchor '" + gameObject().name() + "': no road to stand on");
        return;
    }
    const CentreLine& line = road->centreLine();
    // On a 200 m line, -20 becomes 180; SampleAt clamps whatever still lies outside the line.
    const float d = distance < 0 ? line.length() + distance : distance;
    const RoadSample s = line.SampleAt(d);
    transform().SetPosition(s.point + s.right * across + s.up * height);
    // With the road's frame on the left, `rotation` turns about the banked deck's own axes.
    transform().SetRotation(eng::Quaternion::LookRotation(s.tangent, s.up) *
                            eng::Quaternion::Euler(rotation));
}

} // namespace game
