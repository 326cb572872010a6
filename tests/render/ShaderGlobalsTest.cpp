/*
 * Tests a process-wide table of named variant values and the way such a value is laid out in
 * shader constant registers. Tests set entries through typed setters, read them back as copies or
 * through the pointer that bind() hands out, and pass them by way of toRegisters() to a null
 * device that records its constants. The last test goes through the render device instead and
 * reads the same kind of entry back.
 */
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "render/ShaderGlobals.h"

#include <gtest/gtest.h>

namespace {

// Each test uses names of its own: the table lives for the whole process.
Base::Name unique(const char* name) {
    return Base::Name((std::string("ShaderGlobalsTest.") + name).c_str());
}

}  // namespace

TEST(ShaderGlobalsTest, ANameNeverSetHasNoValueButExistsFromThenOn) {
    ShaderGlobals& globals = ShaderGlobals::instance();
    Base::Variant value;
    EXPECT_FALSE(globals.get(unique("unset"), value));
    const Base::Variant* entry = globals.bind(unique("unset"));
    EXPECT_TRUE(entry->isEmpty());
    // The setter writes into the entry that bind() made, so a pointer taken before the first value
    // sees 2.5 without binding again.
    globals.setFloat(unique("unset"), 2.5f);
    EXPECT_EQ(globals.bind(unique("unset")), entry);
    EXPECT_EQ(entry->asFloat(), 2.5f);
}

TEST(ShaderGlobalsTest, SettersReplaceTheValueWhateverItHeld) {
    ShaderGlobals& globals = ShaderGlobals::instance();
    Matrix4 matrix;
    matrix.m[3][0] = 7;
    globals.setMatrix(unique("changing"), matrix);
    Base::Variant copy;
    ASSERT_TRUE(globals.get(unique("changing"), copy));
    globals.setFloat(unique("changing"), 1.0f);
    // The copy handed out owns its matrix: the setter freed only the table's.
    EXPECT_EQ(copy.tag(), Base::Variant::Matrix);
    EXPECT_EQ(copy.asMatrix4().m[3][0], 7.0f);
    Base::Variant now;
    ASSERT_TRUE(globals.get(unique("changing"), now));
    EXPECT_EQ(now.tag(), Base::Variant::Float);
    EXPECT_EQ(now.asFloat(), 1.0f);
}

TEST(ShaderGlobalsTest, ValuesReachConstantRegistersInShaderOrder) {
    ShaderGlobals& globals = ShaderGlobals::instance();
    Matrix4 matrix;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix.m[i][j] = float(i * 4 + j);
    globals.setFloat4(unique("colour"), 1, 2, 3, 4);
    globals.setVector3(unique("vector"), {5, 6, 7});
    globals.setFloat(unique("float"), 8);
    globals.setMatrix(unique("matrix"), matrix);

    Platform::NullDevice device({.backBufferWidth = 4, .backBufferHeight = 4}, {});
    auto send = [&](const char* name, uint32_t registerCount) {
        // The 9s mark floats that toRegisters() leaves alone: a single float fills just the first
        // of its register's four.
        float registers[4][4] = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
        ShaderGlobals::toRegisters(*globals.bind(unique(name)), registers, registerCount);
        // Four registers go out whatever the count, so a check can also look past those the value
        // fills.
        device.setVertexShaderConstants(10, &registers[0][0], 4);
    };
    auto reg = [&](uint32_t index) {
        const float* values = device.vertexConstant(10 + index);
        return std::vector<float>(values, values + 4);
    };
    send("colour", 1);
    // A four-float value is stored with its first component meant for w: 1, 2, 3, 4 arrives as 2,
    // 3, 4, 1.
    EXPECT_EQ(reg(0), (std::vector<float>{2, 3, 4, 1}));
    send("vector", 1);
    EXPECT_EQ(reg(0), (std::vector<float>{5, 6, 7, 0}));
    send("float", 1);
    EXPECT_EQ(reg(0), (std::vector<float>{8, 9, 9, 9}));
    send("matrix", 3);
    // A register takes a column of the matrix: with m[i][j] = 4i + j, column 0 is 0, 4, 8, 12.
    // Three registers leave column 3 out, so the fourth keeps its 9s.
    EXPECT_EQ(reg(0), (std::vector<float>{0, 4, 8, 12}));
    EXPECT_EQ(reg(2), (std::vector<float>{2, 6, 10, 14}));
    EXPECT_EQ(reg(3), (std::vector<float>{9, 9, 9, 9}));
}

TEST(ShaderGlobalsTest, TheRenderDevicePublishesThroughTheTable) {
    RENDER* render = RENDER::instance();
    render->setGlobalVector4(unique("viaRender"), 0.5f, 1, 0, 0);
    Base::Variant value;
    ASSERT_TRUE(render->getGlobal(unique("viaRender"), value));
    EXPECT_EQ(value.tag(), Base::Variant::Float4);
    EXPECT_EQ(value.asFloat4()[0], 0.5f);
    RENDER::destroyInstance();
}
