// libFuzzer entry for fuzz::Script (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Script(data, size);
    return 0;
}
