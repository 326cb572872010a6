// Skin streams read into the manager, their textures from a pack.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "formats/SkinWriter.h"
#include "ui/GUIManager.h"

#include "GuiFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Formats::SkinElementDesc;

class GUISkinTest : public testing::Test {
protected:
    // Each call feeds the whole byte vector to the fixture's one manager, so a test that loads
    // twice adds to the skin already there.
    void load(const std::vector<uint8_t>& bytes) {
        aimstream in(bytes.data(), int32_t(bytes.size()));
        manager.loadSkin(in);
    }

    void expectRect(const std::string& name, float u, float v, float du, float dv) {
        const GUI::SkinElement& element = manager.getSkinElement(name);
        EXPECT_FLOAT_EQ(element.u, u) << name;
        EXPECT_FLOAT_EQ(element.v, v) << name;
        EXPECT_FLOAT_EQ(element.du, du) << name;
        EXPECT_FLOAT_EQ(element.dv, dv) << name;
    }

    // Order matters here. The fixture needs the render made before it, and destruction runs
    // backwards: the manager goes first, then the fixture clears the resource cache, then the
    // render goes.
    NullRender null;
    GuiFixture fixture{*null.render};
    GUI::GUIManager manager;
};

TEST_F(GUISkinTest, TextureRectanglesAreTheElementsShareOfItsTexture) {
    load(Formats::skinBytes({{"bar", "gui\\wide", 64, 32, 32, 16}}));
    const GUI::SkinElement& bar = manager.getSkinElement("bar");
    ASSERT_TRUE(bar.texture);
    EXPECT_EQ(bar.texture->getWidth(), 256);
    EXPECT_EQ(bar.x, 64);
    EXPECT_EQ(bar.width, 32);
    EXPECT_EQ(bar.height, 16);
    // "gui\wide" is 256 x 128, so u is 64 / 256, v is 32 / 128, du is 32 / 256 and dv is 16 / 128.
    expectRect("bar", 0.25f, 0.25f, 0.125f, 0.125f);
}

TEST_F(GUISkinTest, AMissingTextureGivesTheWholeRectangleAndUnknownNamesTheDefault) {
    load(Formats::skinBytes({{"lost", "gui\\nowhere", 64, 32, 32, 16}}));
    const GUI::SkinElement& lost = manager.getSkinElement("lost");
    EXPECT_FALSE(lost.texture);
    EXPECT_EQ(lost.width, 32);
    expectRect("lost", 0, 0, 1, 1);
    // Names are case-sensitive, so "Lost" is unknown and gives the default of 100 x 100 at 0.
    const GUI::SkinElement& unknown = manager.getSkinElement("Lost");
    EXPECT_FALSE(unknown.texture);
    EXPECT_EQ(unknown.x, 0);
    EXPECT_EQ(unknown.width, 100);
    EXPECT_EQ(unknown.height, 100);
    expectRect("Lost", 0, 0, 1, 1);
}

TEST_F(GUISkinTest, TheLaterOfTwoElementsOfOneNameWins) {
    load(Formats::skinBytes({{"button", "gui\\wide", 0, 0, 128, 64},
                             {"button", "gui\\quarters", 16, 0, 16, 16}}));
    // Width 32 identifies "gui\quarters"; the earlier record would give 256. Its x of 16 then
    // becomes 16 / 32 = 0.5.
    EXPECT_EQ(manager.getSkinElement("button").texture->getWidth(), 32);
    expectRect("button", 0.5f, 0, 0.5f, 0.5f);
}

TEST_F(GUISkinTest, ACountOfZeroOrLessLoadsNothing) {
    for (int32_t count : {0, -1}) {
        std::vector<uint8_t> bytes = Formats::skinBytes({{"a", "gui\\wide", 0, 0, 1, 1}});
        // The count is the stream's first four bytes. Only it is overwritten, so a complete record
        // still follows it.
        std::memcpy(bytes.data(), &count, 4);
        load(bytes);
        EXPECT_FALSE(manager.getSkinElement("a").texture) << count;
    }
}

TEST_F(GUISkinTest, ATruncatedRecordIsAnErrorNamingItAndTheEarlierOnesStay) {
    const std::vector<uint8_t> whole = Formats::skinBytes(
        {{"first", "gui\\wide", 0, 0, 8, 8}, {"second", "gui\\wide", 8, 0, 8, 8}});
    // Cut inside the second record's name, its texture name and its rectangle; and a count far
    // beyond the records present.
    const size_t firstRecord = 4 + 1 + 5 + 1 + 8 + 16;
    // The first record ends at byte 35, the count included, so the cuts fall at 38, 44 and 66 of
    // 67 bytes.
    for (size_t size : {firstRecord + 3, firstRecord + 9, whole.size() - 1}) {
        // A new manager for each cut proves that "first" came from this very stream.
        GUI::GUIManager fresh;
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + ptrdiff_t(size));
        aimstream in(cut.data(), int32_t(cut.size()));
        try {
            fresh.loadSkin(in);
            ADD_FAILURE() << "no error at " << size;
        } catch (const Base::Errors::Unknown& error) {
            // Elements are numbered from one, and the total is the count read from the stream.
            EXPECT_NE(std::string(error.what()).find("GUI skin: element 2 of 2"), std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(fresh.getSkinElement("first").texture) << size;
    }
    std::vector<uint8_t> huge = whole;
    // Both real records load before the data runs out, so the error must leave "second" in place
    // too.
    const int32_t count = 0x7fffffff;
    std::memcpy(huge.data(), &count, 4);
    EXPECT_THROW(load(huge), Base::Errors::Unknown);
    EXPECT_TRUE(manager.getSkinElement("second").texture);
}

TEST_F(GUISkinTest, ReleaseEmptiesTheSkin) {
    load(Formats::skinBytes({{"bar", "gui\\wide", 64, 32, 32, 16}}));
    manager.release();
    EXPECT_FALSE(manager.getSkinElement("bar").texture);
}

}  // namespace
