/*
 * Converts between 0xRRGGBB pixels and 8-bit RGB PNG files through libpng's simplified API, with a
 * byte buffer of three bytes a pixel between the two.
 */
#include "support/PngFile.h"

#include <png.h>

bool writePng(const std::string& path, const PngPicture& picture) {
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    // Red goes first, as PNG_FORMAT_RGB expects: 0x2040a0 becomes the bytes 20, 40, a0.
    for (uint32_t pixel : picture.pixels)
        for (int shift : {16, 8, 0}) rgb.push_back(uint8_t(pixel >> shift));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

PngPicture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Set between the two read calls, this makes libpng convert whatever the file holds to three
    // bytes a pixel, the size PNG_IMAGE_SIZE then gives.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    PngPicture picture{int32_t(image.width), int32_t(image.height), {}};
    picture.pixels.reserve(rgb.size() / 3);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return picture;
}
