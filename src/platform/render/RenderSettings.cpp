#include "platform/render/RenderSettings.h"

#include "platform/render/LiveList.h"

namespace eng {

REGISTER_COMPONENT(RenderSettings)

void RenderSettings::Fields(FieldVisitor& v) {
    v("skyColor", skyColor);
    v("ambientLight", ambientLight);
    v("fog", fog);
    v("fogColor", fogColor);
    v("fogStartDistance", fogStartDistance);
    v("fogEndDistance", fogEndDistance);
}
void RenderSettings::OnEnable() {
    LiveList<RenderSettings>::Add(this);
}
void RenderSettings::OnDisable() {
    LiveList<RenderSettings>::Remove(this);
}
RenderSettings::~RenderSettings() {
    LiveList<RenderSettings>::Remove(this);
}
RenderSettings* RenderSettings::current() {
    auto& l = LiveList<RenderSettings>::items();
    return l.empty() ? nullptr : l.back();
}

} // namespace eng
