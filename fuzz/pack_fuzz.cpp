// A plain pack as the game reads it: its entries' headers, and the files their loaders open.
#include "fuzz/support/PackInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readPackInput(data, size, false);
    return 0;
}
