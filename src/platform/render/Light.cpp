/*
 * Exposes a light's settings as scene fields and keeps the light in the shared list while it is
 * enabled.
 */
#include "platform/render/Light.h"

#include "platform/render/LiveList.h"

namespace eng {

REGISTER_COMPONENT(Light)

void Light::Fields(FieldVisitor& v) {
    v("lightType", type); // "type" names the class in scene data
    v(FIELD(color));
    v(FIELD(intensity));
    v(FIELD(range));
}
void Light::OnEnable() {
    LiveList<Light>::Add(this);
}
void Light::OnDisable() {
    LiveList<Light>::Remove(this);
}
// Leaves no dangling pointer in the list when OnDisable did not run first.
Light::~Light() {
    LiveList<Light>::Remove(this);
}
const std::vector<Light*>& Light::allLights() {
    return LiveList<Light>::items();
}

} // namespace eng
