/*
 * These tests check the interface skin that Builder::sampleSkin() returns: named element
 * rectangles laid out on texture pages. An element's name leads to its rectangle, the rectangle's
 * texture name to its page, and a row-major index to a texel with alpha in its top byte. Geometry
 * tests compare the rectangles with each other and with their pages, while picture tests probe
 * chosen texels for colour and cover. A name that cannot be resolved throws, which fails the test
 * that asked.
 */
#include "builder/SampleSkin.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

// Rows lie one after another, so on a page 256 wide (3, 2) is texel 2 * 256 + 3 = 515. Nothing is
// bounds-checked, and a negative coordinate would wrap to a huge index, so callers must stay on
// the page.
uint32_t texelAt(const Builder::SkinAtlas& atlas, int32_t x, int32_t y) {
    return atlas.texels[size_t(y) * size_t(atlas.width) + size_t(x)];
}

// The reference points into the skin itself, so it relies on sampleSkin() handing out an object
// that outlives the call.
const Builder::SkinAtlas& atlasOf(const Formats::SkinElementDesc& element) {
    for (const Builder::SkinAtlas& atlas : Builder::sampleSkin().atlases)
        if (atlas.name == element.texture) return atlas;
    throw std::runtime_error("no atlas " + element.texture);
}

const Formats::SkinElementDesc& elementNamed(const std::string& name) {
    for (const Formats::SkinElementDesc& element : Builder::sampleSkin().elements)
        if (element.name == name) return element;
    throw std::runtime_error("no element " + name);
}

// Adds the three colour bytes and leaves alpha out, giving 0 to 765: 0xff102030 gives 48 + 32 + 16
// = 96. A clear texel can therefore still count as bright, and tests that care look at alpha
// separately.
uint32_t brightness(uint32_t colour) {
    return (colour & 0xff) + (colour >> 8 & 0xff) + (colour >> 16 & 0xff);
}

}  // namespace

TEST(SampleSkin, HoldsEveryElementOfTheScreensOnceAtItsDrawnSize) {
    const Builder::SampleSkin& skin = Builder::sampleSkin();
    EXPECT_EQ(skin.elements.size(), 88u);
    std::set<std::string> names;
    // The set drops repeated names, so the sizes agree only when each name is unique. elementNamed
    // relies on that, as it returns the first match.
    for (const Formats::SkinElementDesc& element : skin.elements) names.insert(element.name);
    EXPECT_EQ(names.size(), skin.elements.size());
    EXPECT_EQ(elementNamed("Speed Gear").width, 195);
    EXPECT_EQ(elementNamed("Speed Gear").height, 174);
    EXPECT_EQ(elementNamed("Menu_Button_on").width, 212);
    EXPECT_EQ(elementNamed("Green_Light_on").height, 48);
    EXPECT_EQ(skin.elements.front().name, "Main_Background");
}

TEST(SampleSkin, ElementsLieApartOnTheirPages) {
    const Builder::SampleSkin& skin = Builder::sampleSkin();
    for (const Builder::SkinAtlas& atlas : skin.atlases) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(atlas.name.rfind("gui\\skin", 0), 0u);
        // texelAt relies on this: a shorter texel array would let a coordinate inside the page
        // read past its end.
        EXPECT_EQ(atlas.texels.size(), size_t(atlas.width) * size_t(atlas.height));
    }
    for (const Formats::SkinElementDesc& a : skin.elements) {
        const Builder::SkinAtlas& atlas = atlasOf(a);
        EXPECT_GE(a.x, 0) << a.name;
        EXPECT_LE(a.x + a.width, float(atlas.width)) << a.name;
        EXPECT_LE(a.y + a.height, float(atlas.height)) << a.name;
        for (const Formats::SkinElementDesc& b : skin.elements) {
            // Identity is told by address, so two separate entries with equal rectangles are still
            // compared and fail. Rectangles on different pages may share coordinates.
            if (&a == &b || a.texture != b.texture) continue;
            // Two rectangles are apart when, on at least one axis, one ends at or before the
            // other's start. Touching is allowed: x 0 with width 10 and x 10 do not overlap.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name;
        }
    }
}

// Linear filtering at an element's border blends in the texel beyond it, so a gap of another
// colour would show as a seam.
TEST(SampleSkin, EachElementsEdgeRunsOnOneTexelIntoItsGap) {
    for (const Formats::SkinElementDesc& element : Builder::sampleSkin().elements) {
        const Builder::SkinAtlas& atlas = atlasOf(element);
        const int32_t left = int32_t(element.x), top = int32_t(element.y);
        // The width counts the first texel too: left 10 with width 4 covers 10 to 13, and the gap
        // begins at 14.
        const int32_t right = left + int32_t(element.width) - 1;
        const int32_t bottom = top + int32_t(element.height) - 1;
        const int32_t middleX = (left + right) / 2, middleY = (top + bottom) / 2;
        // Each side's edge texel and the texel beyond it, where the page has one.
        const std::array<std::array<int32_t, 4>, 4> sides = {{{left, middleY, left - 1, middleY},
                                                              {right, middleY, right + 1, middleY},
                                                              {middleX, top, middleX, top - 1},
                                                              {middleX, bottom, middleX, bottom + 1}}};
        for (const auto& [x, y, outX, outY] : sides) {
            // An element flush with the page's border has no texel beyond that side, and reading
            // one would leave the array or land in another row.
            if (outX < 0 || outY < 0 || outX >= atlas.width || outY >= atlas.height) continue;
            EXPECT_EQ(texelAt(atlas, outX, outY), texelAt(atlas, x, y)) << element.name;
        }
    }
}

// The texel at a share of the element's width and height.
uint32_t texelOf(const std::string& name, float across, float down) {
    const Formats::SkinElementDesc& element = elementNamed(name);
    // Scaling by the size less one makes share 1 land on the last texel instead of one past it.
    // The cast drops the fraction: at x 0 with width 212, share 0.5 gives 105.5 and reads texel
    // 105.
    return texelAt(atlasOf(element), int32_t(element.x + (element.width - 1) * across),
                   int32_t(element.y + (element.height - 1) * down));
}

TEST(SampleSkin, LitElementsAreLighterThanTheirPlainTwins) {
    // Where each element's lit twin differs: a button's face, a portrait's frame, a lamp's glass.
    const struct {
        const char* name;
        float across, down;
    } cases[] = {{"Menu_Button", 0.5f, 0.5f},
                 {"Char0", 0.04f, 0.5f},
                 {"Red_Light", 0.5f, 0.5f},
                 {"Ok_button", 0.12f, 0.5f},
                 {"Left_small_arrow", 0.5f, 0.5f}};
    for (const auto& c : cases) {
        const uint32_t plain = texelOf(c.name, c.across, c.down);
        const uint32_t lit = texelOf(std::string(c.name) + "_on", c.across, c.down);
        // The plain texel must be opaque, or the comparison of brightness would start from a
        // colour that is not drawn.
        EXPECT_EQ(plain >> 24, 0xffu) << c.name;
        EXPECT_GT(brightness(lit), brightness(plain)) << c.name;
    }
}

TEST(SampleSkin, ShapesStandOnNothingWhereTheyAreNotRectangles) {
    // Texels that are clear, and texels that are covered, of the shaped elements.
    const struct {
        const char* name;
        float across, down;
        bool covered;
    } cases[] = {
        {"Right_small_arrow", 0.95f, 0.05f, false}, {"Right_small_arrow", 0.3f, 0.5f, true},
        {"Left_small_arrow", 0.05f, 0.05f, false},  {"Left_small_arrow", 0.7f, 0.5f, true},
        {"Green_Light", 0.02f, 0.02f, false},       {"Green_Light", 0.5f, 0.5f, true},
        {"limo", 0.5f, 0.02f, false},               {"limo", 0.5f, 0.55f, true},
        {"Snos_PDD", 0.95f, 0.98f, false},          {"Snos_PDD", 0.5f, 0.2f, true},
        {"Speed Gear", 0.02f, 0.02f, false},        {"Speed Gear", 0.5f, 0.5f, true},
        // The garage's money box overlaps the back button's right end.
        {"Main_Menu_Button", 0.9f, 0.5f, false},    {"Main_Menu_Button", 0.5f, 0.5f, true},
        {"Main_Menu_Button_on", 0.9f, 0.5f, false},
    };
    // Alpha must be exactly 255 or 0, so a probe has to keep clear of softened edges, where a
    // partly covered texel would fail either way.
    for (const auto& c : cases)
        EXPECT_EQ(texelOf(c.name, c.across, c.down) >> 24, c.covered ? 0xffu : 0u)
            << c.name << " at " << c.across << ", " << c.down;
}

// The fuel gauge, 17 x 149 at (154, 16) of the repair window, empties from its top: the window
// shows a dark well there, framed, so that the empty part reads as part of the gauge.
TEST(SampleSkin, TheRepairWindowHasAWellBehindItsFuelGauge) {
    // Takes window coordinates and makes them the shares texelOf expects, so x 102 becomes 0.5.
    const auto at = [](int32_t x, int32_t y) {
        return texelOf("Repair_Window", float(x) / 204, float(y) / 342);
    };
    // Column 162 lies inside the gauge's span of 154 to 170 and column 140 lies left of it. The
    // three heights fall near its top, middle and bottom, and the well must be less than half as
    // bright at each.
    for (const int32_t y : {20, 90, 160})
        EXPECT_LT(brightness(at(162, y)), brightness(at(140, y)) * 0.5) << y;
}

TEST(SampleSkin, CallOutsCarryDarkLettersOnPaleBubbles) {
    for (const Formats::SkinElementDesc& element : Builder::sampleSkin().elements) {
        if (element.name.rfind("Snos_", 0) != 0) continue;
        const Builder::SkinAtlas& atlas = atlasOf(element);
        int32_t pale = 0, dark = 0;
        for (int32_t y = int32_t(element.y); y < int32_t(element.y + element.height); ++y)
            for (int32_t x = int32_t(element.x); x < int32_t(element.x + element.width); ++x) {
                const uint32_t texel = texelAt(atlas, x, y);
                // Clear and softened texels count as neither pale nor dark, whatever colour they
                // hold.
                if (texel >> 24 < 0xf0) continue;
                // Out of 765, pale means an average above 200 a channel and dark an average below
                // 67.
                pale += brightness(texel) > 600;
                dark += brightness(texel) < 200;
            }
        // The area is the whole rectangle, clear corners included. For 60 x 30 it is 1800, so more
        // than 600 texels must be pale and more than 270 dark, while a border one texel thick has
        // only about 180.
        const int32_t area = int32_t(element.width * element.height);
        EXPECT_GT(pale, area / 3) << element.name;
        // Letters, not only the bubble's outline.
        EXPECT_GT(dark, int32_t(element.width + element.height) * 3) << element.name;
    }
}

TEST(SampleSkin, TheCarsSideViewsWearTheTaxisYellow) {
    for (const char* car : {"hatch", "limo", "sedan", "compact", "offroad", "roadster", "micro"}) {
        const uint32_t body = texelOf(car, 0.5f, 0.6f);
        // Red is in bits 16 to 23 and blue in the lowest byte. Yellow then means strong red and
        // green with blue under half the green: green 180 needs blue below 90.
        const uint32_t red = body >> 16 & 0xff, green = body >> 8 & 0xff, blue = body & 0xff;
        EXPECT_GT(red, 150u) << car;
        EXPECT_GT(green, 120u) << car;
        EXPECT_LT(blue, green / 2) << car;
    }
}
