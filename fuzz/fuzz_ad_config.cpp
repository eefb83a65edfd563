// libFuzzer entry for fuzz::AdConfig (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::AdConfig(data, size);
    return 0;
}
