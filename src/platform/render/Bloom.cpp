/*
 * Registers the component and passes its four settings to a field visitor.
 */
#include "platform/render/Bloom.h"

namespace eng {

REGISTER_COMPONENT(Bloom)

void Bloom::Fields(FieldVisitor& v) {
    v(FIELD(threshold));
    v(FIELD(intensity));
    v(FIELD(blurSize));
    v(FIELD(iterations));
}

} // namespace eng
