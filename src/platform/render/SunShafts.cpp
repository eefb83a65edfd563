#include "platform/render/SunShafts.h"

namespace eng {

REGISTER_COMPONENT(SunShafts)

void SunShafts::Fields(FieldVisitor& v) {
    v("sunTransform", sunTransform);
    v("sunColor", sunColor);
    v("sunShaftIntensity", sunShaftIntensity);
    v("sunShaftBlurRadius", sunShaftBlurRadius);
    v("maxRadius", maxRadius);
}

} // namespace eng
