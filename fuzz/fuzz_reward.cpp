// libFuzzer entry for fuzz::Reward (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reward(data, size);
    return 0;
}
