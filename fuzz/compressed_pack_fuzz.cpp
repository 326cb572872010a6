// A compressed pack as the game reads it: the size header and zlib blocks under the same entries.
#include "fuzz/support/PackInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readPackInput(data, size, true);
    return 0;
}
