#include "builder/CityTextures.h"

#include "builder/SampleImages.h"
#include "render/IMAGE.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Builder {

namespace {

constexpr int32_t textureSize = 256;
// COMPRESSED images are coded in a tenth of their raw bytes.
constexpr float waveletRatio = 10.0f;

// A value in 0..1 that depends only on the texel and the seed.
float hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Smooth noise of the given cell size, wrapping at the texture's edge so that it tiles.
float smoothNoise(int32_t x, int32_t y, int32_t cell, uint32_t seed) {
    const int32_t cells = textureSize / cell;
    const int32_t cx = x / cell, cy = y / cell;
    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
    auto corner = [&](int32_t dx, int32_t dy) {
        return hash((cx + dx) % cells, (cy + dy) % cells, seed);
    };
    auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    const float top = std::lerp(corner(0, 0), corner(1, 0), smooth(fx));
    const float bottom = std::lerp(corner(0, 1), corner(1, 1), smooth(fx));
    return std::lerp(top, bottom, smooth(fy));
}

Color grey(float level) {
    level = std::clamp(level, 0.0f, 1.0f);
    return {1, level, level, level};
}

Color tinted(float r, float g, float b, float shade) {
    return Color{1, r, g, b}.scale(shade).saturate();
}

Color asphalt(int32_t x, int32_t y) {
    return grey(0.22f + 0.08f * smoothNoise(x, y, 16, 1) + 0.06f * hash(x, y, 2));
}

Color road(int32_t x, int32_t y) {
    const int32_t fromCentre = std::abs(x - textureSize / 2);
    const bool centreDash = fromCentre < 3 && (y % 128) < 80;
    const bool edgeLine = x >= 8 && x < 13;
    const bool otherEdge = x >= textureSize - 13 && x < textureSize - 8;
    if (centreDash || edgeLine || otherEdge) return grey(0.62f + 0.08f * hash(x, y, 3));
    return asphalt(x, y);
}

// Worn white road paint, as the road's lines: in full sun, beside the asphalt that the exposure
// sets the street by, it stays short of the screen's white.
Color marking(int32_t x, int32_t y) {
    return grey(0.58f + 0.06f * smoothNoise(x, y, 8, 12) + 0.05f * hash(x, y, 13));
}

// Square slabs of 64 texels with dark joints, grey enough to keep their texture in full sun.
Color pavement(int32_t x, int32_t y) {
    const bool joint = x % 64 < 2 || y % 64 < 2;
    const float slab = 0.04f * hash(x / 64, y / 64, 4);
    return grey(joint ? 0.24f : 0.46f + slab + 0.04f * hash(x, y, 5));
}

// Long stones along u, light concrete.
Color kerb(int32_t x, int32_t y) {
    const bool joint = x % 128 < 2;
    const bool arris = y % 128 < 6;
    return grey(joint ? 0.28f : arris ? 0.64f : 0.56f + 0.05f * smoothNoise(x, y, 8, 6));
}

// Mown grass: blades of fine noise over patches of lighter and darker green, with worn spots.
Color grass(int32_t x, int32_t y) {
    const float patch = smoothNoise(x, y, 32, 9);
    const float worn = std::clamp((smoothNoise(x, y, 64, 10) - 0.7f) * 4, 0.0f, 0.5f);
    const float blade = 0.15f * hash(x, y, 11);
    const Color green = tinted(0.28f, 0.45f, 0.18f, 0.75f + 0.35f * patch + blade);
    const Color soil = tinted(0.42f, 0.36f, 0.26f, 0.85f + blade);
    return Color{1, std::lerp(green.r, soil.r, worn), std::lerp(green.g, soil.g, worn),
                 std::lerp(green.b, soil.b, worn)};
}

// Dark tar sheets in strips of 32 texels.
Color roof(int32_t x, int32_t y) {
    const bool seam = y % 32 < 2;
    return tinted(0.32f, 0.27f, 0.25f, seam ? 0.7f : 0.9f + 0.2f * hash(x, y, 7));
}

// Plaster with a window in each 64 x 64 bay: frame, then glass.
Color facade(int32_t x, int32_t y) {
    const int32_t bx = x % 64, by = y % 64;
    const bool window = bx >= 16 && bx < 48 && by >= 12 && by < 52;
    const bool frame =
        window && (bx < 19 || bx >= 45 || by < 15 || by >= 49 || bx == 31 || bx == 32);
    if (frame) return tinted(0.72f, 0.72f, 0.68f, 1);
    if (window) return tinted(0.2f, 0.3f, 0.45f, 0.8f + 0.4f * float(by - 12) / 40);
    return tinted(0.85f, 0.75f, 0.6f, 0.9f + 0.15f * smoothNoise(x, y, 32, 8));
}

// A roller shutter: grey-blue slats of 16 texels with dark grooves between.
Color gate(int32_t x, int32_t y) {
    const bool groove = y % 16 < 2;
    return tinted(0.5f, 0.56f, 0.62f, groove ? 0.55f : 0.9f + 0.1f * hash(x, y, 14));
}

// A filling station's livery: red above and below a white band across the middle.
Color sign(int32_t x, int32_t y) {
    const bool band = y >= 96 && y < 160;
    const float grain = 0.05f * hash(x, y, 15);
    return band ? grey(0.92f + grain) : tinted(0.8f, 0.12f, 0.1f, 0.95f + grain);
}

struct Material {
    const char* name;
    int32_t format;
    std::function<Color(int32_t, int32_t)> texel;
};

// The image drawn in A8R8G8B8 with its mip chain, then stored in its format.
std::vector<uint8_t> encode(MemoryImageService& service, const Material& material) {
    const std::string name = std::string("im\\") + material.name;
    RIMAGE drawn(service, name, textureSize, textureSize, ImageFormat::a8r8g8b8, 1, 1);
    for (int32_t y = 0; y < textureSize; ++y)
        for (int32_t x = 0; x < textureSize; ++x) drawn.setPixel(material.texel(x, y), x, y);
    drawn.buildMipmaps(imageMaxLevels);
    if (material.format == ImageFormat::a8r8g8b8)
        drawn.save(false, waveletRatio);
    else
        drawn.convert(material.format, nullptr)->save(false, waveletRatio);
    return service.files.at(name + ".atx");
}

}  // namespace

void addCityTextures(Formats::PackWriter& pack) {
    const Material materials[] = {
        {"asphalt", ImageFormat::dxt1, asphalt},     {"road", ImageFormat::a8r8g8b8, road},
        {"pavement", ImageFormat::dxt1, pavement},   {"kerb", ImageFormat::dxt1, kerb},
        {"grass", ImageFormat::dxt1, grass},         {"facade", ImageFormat::compressed, facade},
        {"roof", ImageFormat::dxt1, roof},           {"marking", ImageFormat::dxt1, marking},
        {"gate", ImageFormat::dxt1, gate},           {"sign", ImageFormat::dxt1, sign},
    };
    MemoryImageService service;
    for (const Material& material : materials)
        addSampleImage(pack, std::string("im\\") + material.name,
                       [&] { return encode(service, material); });
}

}  // namespace Builder
