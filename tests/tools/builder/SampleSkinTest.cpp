#include "builder/SampleSkin.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

uint32_t texelAt(const Builder::SkinAtlas& atlas, int32_t x, int32_t y) {
    return atlas.texels[size_t(y) * size_t(atlas.width) + size_t(x)];
}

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

uint32_t brightness(uint32_t colour) {
    return (colour & 0xff) + (colour >> 8 & 0xff) + (colour >> 16 & 0xff);
}

}  // namespace

TEST(SampleSkin, HoldsEveryElementOfTheScreensOnceAtItsDrawnSize) {
    const Builder::SampleSkin& skin = Builder::sampleSkin();
    EXPECT_EQ(skin.elements.size(), 88u);
    std::set<std::string> names;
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
        EXPECT_EQ(atlas.name.rfind("gui\\skin", 0), 0u);
        EXPECT_EQ(atlas.texels.size(), size_t(atlas.width) * size_t(atlas.height));
    }
    for (const Formats::SkinElementDesc& a : skin.elements) {
        const Builder::SkinAtlas& atlas = atlasOf(a);
        EXPECT_GE(a.x, 0) << a.name;
        EXPECT_LE(a.x + a.width, float(atlas.width)) << a.name;
        EXPECT_LE(a.y + a.height, float(atlas.height)) << a.name;
        for (const Formats::SkinElementDesc& b : skin.elements) {
            if (&a == &b || a.texture != b.texture) continue;
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name;
        }
    }
}

TEST(SampleSkin, EachElementsEdgeRunsOnOneTexelIntoItsGap) {
    for (const Formats::SkinElementDesc& element : Builder::sampleSkin().elements) {
        const Builder::SkinAtlas& atlas = atlasOf(element);
        const int32_t left = int32_t(element.x), top = int32_t(element.y);
        const int32_t right = left + int32_t(element.width) - 1;
        const int32_t bottom = top + int32_t(element.height) - 1;
        const int32_t middleX = (left + right) / 2, middleY = (top + bottom) / 2;
        // Each side's edge texel and the texel beyond it, where the page has one.
        const std::array<std::array<int32_t, 4>, 4> sides = {{{left, middleY, left - 1, middleY},
                                                              {right, middleY, right + 1, middleY},
                                                              {middleX, top, middleX, top - 1},
                                                              {middleX, bottom, middleX, bottom + 1}}};
        for (const auto& [x, y, outX, outY] : sides) {
            if (outX < 0 || outY < 0 || outX >= atlas.width || outY >= atlas.height) continue;
            EXPECT_EQ(texelAt(atlas, outX, outY), texelAt(atlas, x, y)) << element.name;
        }
    }
}

TEST(SampleSkin, LitElementsAreLighterThanTheirPlainTwins) {
    for (const char* name : {"Menu_Button", "Char0", "Red_Light", "Ok_button"}) {
        const Formats::SkinElementDesc& plain = elementNamed(name);
        const Formats::SkinElementDesc& lit = elementNamed(std::string(name) + "_on");
        const uint32_t plainTexel = texelAt(atlasOf(plain), int32_t(plain.x + plain.width / 2),
                                            int32_t(plain.y + plain.height / 2));
        const uint32_t litTexel = texelAt(atlasOf(lit), int32_t(lit.x + lit.width / 2),
                                          int32_t(lit.y + lit.height / 2));
        EXPECT_EQ(plainTexel >> 24, 0xffu) << name;
        EXPECT_GT(brightness(litTexel), brightness(plainTexel)) << name;
    }
}
