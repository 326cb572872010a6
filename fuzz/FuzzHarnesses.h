#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A fuzz harness as the unit tests call it: its name (that of fuzz/<name>_fuzz.cpp) and its
// entry, which returns 0 for every input that is read or cleanly refused.
struct FuzzHarness {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Every harness registered in fuzz/CMakeLists.txt.
const std::vector<FuzzHarness>& fuzzHarnesses();
