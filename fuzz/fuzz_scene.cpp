// libFuzzer entry for fuzz::Scene (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scene(data, size);
    return 0;
}
