#pragma once

#include <cstdint>

// What the operating system says of this process, for long runs that watch for growth.
namespace Platform {

// Resident memory in bytes; 0 where the system does not say.
int64_t residentBytes();
// File descriptors open now; 0 where the system does not say.
int64_t openFileCount();

}  // namespace Platform
