// The TGA image reader on fuzzed files.
#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readFuzzedImage(data, size, true);
    return 0;
}
