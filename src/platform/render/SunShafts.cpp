/*
 * Registers the shaft component type and lists its five settings for field visitors.
 */
#include "platform/render/SunShafts.h"

namespace eng {

REGISTER_COMPONENT(SunShafts)

void SunShafts::Fields(FieldVisitor& v) {
    v(FIELD(sunTransform));
    v(FIELD(sunColor));
    v(FIELD(sunShaftIntensity));
    v(FIELD(sunShaftBlurRadius));
    v(FIELD(maxRadius));
}

} // namespace eng
