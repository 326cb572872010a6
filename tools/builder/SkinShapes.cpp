/*
 * Supplies the colour arithmetic and the basic shapes that skin elements are painted from. Each
 * painter factory returns a function that holds its own copies of the sizes and colours, so it can
 * be kept and called for texels in any order. Shapes are given as inside tests on continuous
 * coordinates; coverage turns a test into a share of the texel, and over blends a colour by that
 * share. Painters can wrap other painters, as the well and the left part do.
 */
#include "builder/SkinShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Builder {

namespace {

// Already has full alpha, so it can be returned or blended as it is.
constexpr uint32_t outline = 0xff101418u;

int32_t channelOf(uint32_t colour, int32_t shift) {
    return int32_t((colour >> shift) & 0xff);
}

// A deterministic hash of a number, 0 to 1.
float noise(int32_t n) {
    // Unsigned arithmetic wraps by definition, so the same number gives the same result on each
    // run, negative numbers included. Zero hashes to 0.
    uint32_t h = uint32_t(n) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xffff) / 65535.0f;
}

}  // namespace

uint32_t opaque(uint32_t rgb) {
    return 0xff000000u | rgb;
}

uint32_t scaled(uint32_t colour, float factor) {
    uint32_t result = colour & 0xff000000u;
    for (int32_t shift : {16, 8, 0}) {
        // Clamped before it is shifted into place, since a value over 255 would spill into the
        // next channel: 0x80 at factor 2.2 is 281.6 and becomes 255.
        const float value = std::clamp(float(channelOf(colour, shift)) * factor, 0.0f, 255.0f);
        result |= uint32_t(std::lround(value)) << shift;
    }
    return result;
}

uint32_t mixed(uint32_t a, uint32_t b, float t) {
    uint32_t result = 0;
    for (int32_t shift : {24, 16, 8, 0}) {
        // Halfway from 0 to 255 is 127.5, which rounds to 128.
        const float value = float(channelOf(a, shift)) +
                            (float(channelOf(b, shift)) - float(channelOf(a, shift))) * t;
        result |= uint32_t(std::lround(std::clamp(value, 0.0f, 255.0f))) << shift;
    }
    return result;
}

// Blends colours that aren't premultiplied by their alpha, so the sum is divided by the resulting
// alpha. Opaque white at share 0.5 over nothing gives 0x80ffffff: still white, half transparent,
// with no dark fringe.
uint32_t over(uint32_t under, uint32_t colour, float share) {
    const float alpha = float(channelOf(colour, 24)) / 255.0f * share;
    const float underAlpha = float(channelOf(under, 24)) / 255.0f;
    const float outAlpha = alpha + underAlpha * (1 - alpha);
    // Both layers are transparent here, and dividing by outAlpha below would fail.
    if (outAlpha <= 0) return 0;
    uint32_t result = uint32_t(std::lround(outAlpha * 255)) << 24;
    for (int32_t shift : {16, 8, 0}) {
        const float value = (float(channelOf(colour, shift)) * alpha +
                             float(channelOf(under, shift)) * underAlpha * (1 - alpha)) /
                            outAlpha;
        result |= uint32_t(std::lround(value)) << shift;
    }
    return result;
}

// Samples at 0.125, 0.375, 0.625 and 0.875 of the texel both ways, so the result moves in steps of
// 1/16. The test runs 16 times a call and should stay cheap.
float coverage(int32_t x, int32_t y, const std::function<bool(float, float)>& inside) {
    int32_t hits = 0;
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            hits += inside(float(x) + (float(i) + 0.5f) / 4, float(y) + (float(j) + 0.5f) / 4);
    return float(hits) / 16;
}

SkinPainter windowPainter(int32_t width, int32_t height, uint32_t body) {
    return [=](int32_t x, int32_t y) {
        // Distance to the nearest side, 0 on the outermost texels: 0 and 1 are the outline, 2 and
        // 3 the light line.
        const int32_t edge = std::min({x, y, width - 1 - x, height - 1 - y});
        if (edge < 2) return outline;
        if (edge < 4) return scaled(body, 2.2f);
        return scaled(body, 1.15f - 0.35f * float(y) / float(height));
    };
}

SkinPainter withWell(SkinPainter picture, int32_t left, int32_t top, int32_t width,
                     int32_t height) {
    return [=](int32_t x, int32_t y) {
        // Negative outside the well, where the wrapped picture shows through. With left 10 and
        // width 20, columns 10 and 29 are outline and 9 belongs to the picture.
        const int32_t edge = std::min({x - left, y - top, left + width - 1 - x, top + height - 1 - y});
        if (edge < 0) return picture(x, y);
        if (edge < 1) return outline;
        return opaque(0x0c1014);
    };
}

SkinPainter leftPart(SkinPainter picture, int32_t width) {
    // The picture is cut, not squeezed: it is asked for the same x it would have on its own.
    return [=](int32_t x, int32_t y) { return x < width ? picture(x, y) : 0u; };
}

SkinPainter buttonPainter(int32_t width, int32_t height, uint32_t face) {
    // Narrow enough for a caption set from the left edge, whose font keeps a margin, to stand
    // on the face.
    const int32_t bevel = std::clamp(std::min(width, height) / 10, 2, 4);
    return [=](int32_t x, int32_t y) {
        if (std::min({x, y, width - 1 - x, height - 1 - y}) < 1) return outline;
        const int32_t right = width - 1 - x, bottom = height - 1 - y;
        // Comparing the two distances splits the top right and bottom left corners along their
        // diagonals, with ties going to the light side.
        if (std::min(x, y) < bevel && std::min(x, y) <= std::min(right, bottom))
            return scaled(face, 1.6f);
        if (std::min(right, bottom) < bevel) return scaled(face, 0.55f);
        return scaled(face, 1.1f - 0.2f * float(y) / float(height));
    };
}

SkinPainter arrowPainter(int32_t width, int32_t height, bool right, uint32_t fill) {
    const float w = float(width), h = float(height);
    // The triangle's tip on the pointing side, its base on the other, 2 texels in from the edges.
    const auto inside = [=](float inset) {
        return [=](float x, float y) {
            const float along = right ? x - 2 - inset : w - 2 - inset - x;
            // The inner triangle is shortened by more than its inset at the tip, where a narrow
            // point would otherwise swallow the rim. In a width of 24 the outer tip is at 22 and
            // the inner one at 16.8.
            const float length = w - 4 - 2 * inset * 1.8f;
            const float half = (h / 2 - 2 - inset) * (1 - along / length);
            return along >= 0 && along <= length && std::fabs(y - h / 2) <= half;
        };
    };
    const auto shape = inside(0), body = inside(2);
    return [=](int32_t x, int32_t y) {
        const uint32_t rim = over(0, outline, coverage(x, y, shape));
        return over(rim, scaled(fill, 1.15f - 0.3f * float(y) / h), coverage(x, y, body));
    };
}

SkinPainter lampPainter(int32_t width, int32_t height, uint32_t colour, bool lit) {
    const float cx = float(width) / 2, cy = float(height) / 2;
    const float r = std::min(cx, cy) - 1;
    const auto within = [=](float radius) {
        return [=](float x, float y) { return std::hypot(x - cx, y - cy) <= radius; };
    };
    const auto rim = within(r), glass = within(r - 3);
    return [=](int32_t x, int32_t y) {
        // Distance from the centre as a share of the glass radius, which is 3 less than the rim's,
        // so the lamp must be more than 8 texels across.
        const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / (r - 3);
        const uint32_t light =
            lit ? mixed(opaque(0xffffff), opaque(colour), std::min(d * 1.4f, 1.0f))
                : scaled(opaque(colour), 0.3f + 0.15f * (1 - d));
        return over(over(0, outline, coverage(x, y, rim)), light, coverage(x, y, glass));
    };
}

SkinPainter barPainter(int32_t width, int32_t height, uint32_t from, uint32_t to,
                       int32_t segments) {
    const bool standing = height > width;
    return [=](int32_t x, int32_t y) {
        if (std::min({x, y, width - 1 - x, height - 1 - y}) < 2) return outline;
        // Standing, y is turned round so that the `to` colour is at the top.
        const float t = standing ? 1 - float(y) / float(height - 1) : float(x) / float(width - 1);
        if (segments > 1) {
            const float cell = float(standing ? height : width) / float(segments);
            const float at = float(standing ? y : x);
            if (std::fmod(at, cell) < 2) return outline;
        }
        const float across = standing ? float(x) / float(width) : float(y) / float(height);
        return scaled(mixed(opaque(from), opaque(to), t), 1.2f - 0.4f * across);
    };
}

SkinPainter dialPainter(int32_t width, int32_t height) {
    const float cx = float(width) / 2, cy = float(height) / 2;
    const float r = std::min(cx, cy) - 1;
    const float pi = std::numbers::pi_v<float>;
    return [=](int32_t x, int32_t y) {
        const auto face = [&](float px, float py) { return std::hypot(px - cx, py - cy) <= r; };
        const auto tick = [&](float px, float py) {
            const float d = std::hypot(px - cx, py - cy);
            // The scale's three quarters of a turn, open at the bottom.
            const float turn = std::fmod(std::atan2(px - cx, cy - py) + 2 * pi, 2 * pi);
            const bool onScale = turn <= 0.75f * pi || turn >= 1.25f * pi;
            // A tick each 22.5 degrees, between 14 and 4 texels inside the edge. Adding 0.02
            // centres the 0.04 wide mark on its angle.
            return onScale && d < r - 4 && d > r - 14 && std::fmod(turn + 0.02f, pi / 8) < 0.04f;
        };
        const uint32_t body = over(over(0, outline, coverage(x, y, face)), opaque(0x1c2430),
                                   coverage(x, y, [&](float px, float py) {
                                       return std::hypot(px - cx, py - cy) <= r - 3;
                                   }));
        return over(body, opaque(0xe8e8e0), coverage(x, y, tick));
    };
}

SkinPainter drumPainter(int32_t width, int32_t height, uint32_t colour) {
    const float w = float(width), h = float(height);
    return [=](int32_t x, int32_t y) {
        const auto drum = [&](float px, float py) {
            // Rounded at the rims: an ellipse's depth at the top and bottom.
            const float across = (px - w / 2) / (w / 2 - 2);
            // Full depth in the middle and none at the sides: at height 100 the top edge is at 2
            // in the middle and 10 at the sides. The max keeps the root from a negative number
            // outside the drum.
            const float cap = 0.08f * h * std::sqrt(std::max(0.0f, 1 - across * across));
            return std::fabs(across) <= 1 && py >= 2 + 0.08f * h - cap &&
                   py <= h - 2 - 0.08f * h + cap;
        };
        const float across = std::fabs((float(x) + 0.5f - w / 2) / (w / 2));
        uint32_t paint = scaled(opaque(colour), 1.25f - 0.75f * across * across);
        const float ty = float(y) / h;
        if (std::fabs(ty - 0.36f) < 0.03f || std::fabs(ty - 0.64f) < 0.03f)
            paint = scaled(paint, 0.6f);
        return over(0, paint, coverage(x, y, drum));
    };
}

SkinPainter skylinePainter(int32_t height) {
    return [=](int32_t x, int32_t y) {
        const float t = float(y) / float(height);
        const uint32_t sky = mixed(opaque(0x141c3c), opaque(0xc06830), t * t);
        const int32_t house = x / 24;
        // Roofs stand between 0.55 and 0.85 of the height down, one for each 24 texels; the hash
        // keeps a house's roof level across its columns.
        const int32_t roof = int32_t(float(height) * (0.55f + 0.3f * noise(house)));
        if (y < roof) return sky;
        // Lit windows in a grid, some of them dark.
        const bool window = (x % 24) > 4 && (x % 24) < 20 && (x % 6) < 3 && (y - roof) % 10 > 3 &&
                            (y - roof) % 10 < 8 && noise(x / 6 * 131 + y / 10) > 0.55f;
        return window ? opaque(0xe8c060) : opaque(0x101218);
    };
}

}  // namespace Builder
