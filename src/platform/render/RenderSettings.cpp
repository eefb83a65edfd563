/*
 * Lists the settings' fields for a FieldVisitor and keeps the enabled instances in a shared list,
 * whose last entry is the one in force.
 */
#include "platform/render/RenderSettings.h"

#include "platform/render/LiveList.h"

namespace eng {

REGISTER_COMPONENT(RenderSettings)

void RenderSettings::Fields(FieldVisitor& v) {
    v(FIELD(skyColor));
    v(FIELD(ambientLight));
    v(FIELD(fog));
    v(FIELD(fogColor));
    v(FIELD(fogStartDistance));
    v(FIELD(fogEndDistance));
    v(FIELD(cloudCover));
    v(FIELD(sunSize));
    v(FIELD(shadowDistance));
    v(FIELD(shadowStrength));
}
void RenderSettings::OnEnable() {
    LiveList<RenderSettings>::Add(this);
}
void RenderSettings::OnDisable() {
    LiveList<RenderSettings>::Remove(this);
}
// Removes here too, so a settings object destroyed while still enabled leaves no dangling pointer
// for current().
RenderSettings::~RenderSettings() {
    LiveList<RenderSettings>::Remove(this);
}
RenderSettings* RenderSettings::current() {
    auto& l = LiveList<RenderSettings>::items();
    return l.empty() ? nullptr : l.back();
}

} // namespace eng
