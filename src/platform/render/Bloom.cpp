#include "platform/render/Bloom.h"

namespace eng {

REGISTER_COMPONENT(Bloom)

void Bloom::Fields(FieldVisitor& v) {
    v("threshold", threshold);
    v("intensity", intensity);
    v("blurSize", blurSize);
    v("iterations", iterations);
}

} // namespace eng
