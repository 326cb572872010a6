#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of 0xRRGGBB pixels, row by row from the top, as the tests keep reference frames.
struct PngPicture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Writes the picture as an 8-bit RGB PNG file; false when the file cannot be written.
bool writePng(const std::string& path, const PngPicture& picture);
// The picture of a PNG file; empty (no pixels) when the file is missing or no PNG.
PngPicture readPng(const std::string& path);
