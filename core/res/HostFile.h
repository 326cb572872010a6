#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Open-mode bits of the file layer.
constexpr uint32_t modeRead = 1;
constexpr uint32_t modeWrite = 2;
constexpr uint32_t modeAppend = 4;  // keep the existing content
constexpr uint32_t modeAsync = 8;   // a pack, read through the chunked, rate-limited reader
constexpr uint32_t modeCompressed = 16;  // with modeAsync: a pack of zlib blocks
constexpr uint32_t modeInMemory = 64;    // a file taken from a pack is copied into memory

// Data paths keep the backslashes they are written with (they are also cache keys). This maps one
// to the host's file system at the moment of opening: `\` and `//` become `/`, and when the exact
// path is missing each level is looked up ignoring case.
std::string hostPath(std::string_view dataPath);

// Opens a data path with the stdio mode the bits select: read "rb", write "wb",
// write + append "ab", read + write "w+b", read + write + append "r+b". The other combinations
// select nothing and return null without touching the disk, as does a failed open.
std::FILE* openHostFile(std::string_view dataPath, uint32_t mode);
