#pragma once

#include "core/base/Streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The bytes a writer produces, measured with a counting pass first as the engine's writers do;
// the memory pass must end exactly where the count said.
template <class Writer>
std::vector<uint8_t> encodedBytes(Writer&& write) {
    aocstream counter;
    write(counter);
    std::vector<uint8_t> bytes(size_t(counter.tell()));
    aomstream memory(bytes.data(), int32_t(bytes.size()));
    write(memory);
    EXPECT_EQ(memory.tell(), counter.tell());
    return bytes;
}
