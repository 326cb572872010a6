/*
 * Creates textures on a null device, which records its calls as text and keeps texture contents in
 * memory, and checks both. The kind, format and target flag choose the class of a texture, and
 * lock and unlock move its data through a staging copy in system memory. Several tests clear the
 * recorded calls after creation so that only the later traffic is compared. The remaining tests
 * cover the support query, volume levels, binding and the table of format codes.
 */
#include "render/ResTexture.h"
#include "render/TextureFormats.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace {

// The reference starts out empty, so the caller gets a null one when createTexture refuses the
// combination.
Base::RCRef<IResTexture> create(RENDER& render, int32_t width, int32_t height, int32_t depth,
                                int32_t levels, int32_t format, int32_t kind, bool renderTarget) {
    Base::RCRef<IResTexture> texture;
    render.createTexture(texture, width, height, depth, levels, format, kind, renderTarget);
    return texture;
}

// Counts the calls that contain the text anywhere, so a bare call name matches whatever its
// arguments are.
size_t countOf(const std::vector<std::string>& calls, const std::string& text) {
    return size_t(std::count_if(calls.begin(), calls.end(), [&text](const std::string& call) {
        return call.find(text) != std::string::npos;
    }));
}

}  // namespace

TEST(TextureTest, KindFormatAndTargetFlagChooseTheClass) {
    // Declared ahead of the textures, here and in the other tests, so that they are released while
    // the device still exists.
    NullRender null;
    struct Case {
        int32_t kind, format;
        bool renderTarget;
        const std::type_info* type;  // null: no texture
        int32_t height = 0, depth = 0;
    };
    // Formats 15 and 16 hold depth and are made only as targets of kind 1. A cube can be a colour
    // target but not a depth one, a volume can be neither, and kind 4 makes nothing. Each request
    // is 32 x 16 with depth 4, so the last two columns show what a class keeps: a cube takes 32
    // for its height, and only a volume keeps the depth.
    const Case cases[] = {
        {1, 3, false, &typeid(ResTexture), 16, 0},
        {1, 3, true, &typeid(ResTextureRT), 16, 0},
        {1, 15, true, &typeid(ResTextureDepthRT), 16, 0},
        {1, 16, false, nullptr},
        {2, 3, false, &typeid(ResTextureCube), 32, 0},
        {2, 8, true, &typeid(ResTextureCubeRT), 32, 0},
        {2, 15, true, nullptr},
        {3, 3, false, &typeid(ResTextureVolume), 16, 4},
        {3, 3, true, nullptr},
        {3, 16, true, nullptr},
        {4, 3, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", format " << c.format
                                        << (c.renderTarget ? ", target" : ""));
        Base::RCRef<IResTexture> texture = create(*null.render, 32, 16, 4, 1, c.format, c.kind,
                                                  c.renderTarget);
        if (!c.type) {
            EXPECT_FALSE(texture);
            continue;
        }
        ASSERT_TRUE(texture);
        // typeid applied to a reference gives the class of the object itself, and the comparison
        // is exact: a derived class would not pass for its base.
        IResTexture& made = *texture;
        EXPECT_EQ(typeid(made), *c.type);
        // The reference returned by create is the sole owner.
        EXPECT_EQ(texture->refCount(), 1);
        EXPECT_EQ(texture->getKind(), c.kind);
        EXPECT_EQ(texture->getFormat(), c.format);
        EXPECT_EQ(texture->getWidth(), 32);
        EXPECT_EQ(texture->getHeight(), c.height) << "a cube's edge is the width";
        EXPECT_EQ(texture->getDepth(), c.depth);
    }
}

TEST(TextureTest, SupportTestsFollowTheClassesAndTheDevice) {
    Platform::NullSystemOptions options;
    // This device refuses one format, the one with code 8, so the last row fails because of the
    // device and not because of the class rules. The option is set before NullRender is built from
    // it.
    options.device.supports = [](const Platform::TextureDesc& desc) {
        return desc.format != Platform::Format::A16B16G16R16F;
    };
    NullRender null(options);
    struct Case {
        int32_t width, height, format, kind;
        bool renderTarget, supported;
    };
    // Beyond the device's answer, a depth format needs the target flag and kind 1, and a cube must
    // be square: 64 x 32 is refused here, although createTexture accepts uneven sizes and uses the
    // width. Kind 3 gets false too, although createTexture does make a volume of format 3.
    const Case cases[] = {
        {64, 64, 3, 1, false, true},  {64, 32, 3, 1, true, true},   {64, 64, 15, 1, true, true},
        {64, 64, 15, 1, false, false}, {64, 64, 3, 2, false, true}, {64, 32, 3, 2, false, false},
        {64, 64, 7, 2, true, true},   {64, 64, 16, 2, true, false}, {64, 64, 3, 3, false, false},
        {64, 64, 8, 1, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(null.render->isTextureFormatSupported(c.width, c.height, 1, 1, c.format, c.kind,
                                                        c.renderTarget),
                  c.supported)
            << c.width << "x" << c.height << " format " << c.format << " kind " << c.kind;
}

TEST(TextureTest, StagingIsMadeAtTheFirstLockAndDroppedAfterTheLastLevel) {
    NullRender null;
    Base::RCRef<IResTexture> texture = create(*null.render, 8, 8, 0, 2, 3, 1, false);
    auto& image = static_cast<ResTexture&>(*texture);
    // Drops the creation of tex1, so the list compared below begins with the staging texture,
    // tex2.
    null.device->clearCalls();

    // The slice pitch starts at -1 to prove that lock writes it: a flat texture reports 0.
    int32_t pitch = 0, slicePitch = -1;
    auto* level0 = static_cast<uint32_t*>(texture->lock(0, 0, pitch, slicePitch));
    ASSERT_NE(level0, nullptr);
    // 8 texels of 4 bytes. The rows have no padding, so the fill below can treat the level as 64
    // texels in one block. Level 1 is 4 wide and has a pitch of 16.
    EXPECT_EQ(pitch, 32);
    EXPECT_EQ(slicePitch, 0);
    std::fill(level0, level0 + 64, 0x80402010u);
    texture->unlock(0, 0);
    // The staging copy covers both levels, so it has to outlive the unlock of level 0; unlocking
    // the last level releases it.
    EXPECT_TRUE(image.hasStaging());
    ASSERT_NE(texture->lock(1, 0, pitch, slicePitch), nullptr);
    EXPECT_EQ(pitch, 16);
    texture->unlock(1, 0);
    EXPECT_FALSE(image.hasStaging());
    EXPECT_EQ(null.device->calls(),
              (std::vector<std::string>{"CreateTexture(tex2, 8x8, format 3, system memory)",
                                        "UpdateSurface(tex2, 0, 0, tex1)",
                                        "UpdateSurface(tex2, 1, 0, tex1)"}));

    // The null device keeps its textures in memory: the level arrived byte for byte.
    auto* uploaded = static_cast<uint32_t*>(texture->getNative()->lock(0, 0, pitch, slicePitch));
    EXPECT_EQ(uploaded[63], 0x80402010u);
}

// With a single level each unlock completes a fill. The first fill drops its staging copy, the
// second makes a new one and keeps it, and the third reuses that one.
TEST(TextureTest, ATextureFilledAgainKeepsItsStagingForTheNextFill) {
    NullRender null;
    Base::RCRef<IResTexture> texture = create(*null.render, 8, 8, 0, 1, 3, 1, false);
    auto& image = static_cast<ResTexture&>(*texture);
    int32_t pitch = 0, slicePitch = 0;
    for (uint32_t fill = 1; fill <= 3; ++fill) {
        auto* texels = static_cast<uint32_t*>(texture->lock(0, 0, pitch, slicePitch));
        ASSERT_NE(texels, nullptr);
        // The fill number is the texel value, so the check at the end can tell which fill arrived.
        std::fill(texels, texels + 64, fill);
        texture->unlock(0, 0);
        EXPECT_EQ(image.hasStaging(), fill > 1) << fill;
    }
    // The calls were not cleared in this test, so the texture's own creation is counted as well.
    EXPECT_EQ(null.calls({"CreateTexture"}).size(), 3u) << "the texture and two staging copies";
    EXPECT_EQ(null.calls({"UpdateSurface"}).size(), 3u);
    const auto* shown =
        static_cast<const uint32_t*>(texture->getNative()->lock(0, 0, pitch, slicePitch));
    EXPECT_EQ(shown[63], 3u) << "the last fill reaches the device texture";
}

TEST(TextureTest, AVolumeGoesToTheDeviceWholeAfterItsLastLevel) {
    NullRender null;
    Base::RCRef<IResTexture> texture = create(*null.render, 4, 4, 4, 2, 5, 3, false);
    null.device->clearCalls();
    int32_t pitch = 0, slicePitch = 0;
    ASSERT_NE(texture->lock(0, 0, pitch, slicePitch), nullptr);
    // Format 5 has 2 bytes a texel: 4 x 2 = 8 for a row, and 4 rows make a slice of 32.
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(slicePitch, 32);
    texture->unlock(0, 0);
    // Unlocking level 0 sends nothing. Unlike a flat texture, which has one UpdateSurface a level,
    // a volume goes over in one UpdateTexture after its last level.
    EXPECT_EQ(countOf(null.device->calls(), "UpdateTexture"), 0u);
    texture->lock(1, 0, pitch, slicePitch);
    texture->unlock(1, 0);
    EXPECT_EQ(null.device->calls().back(), "UpdateTexture(tex2, tex1)");
    EXPECT_FALSE(static_cast<ResTextureVolume&>(*texture).hasStaging());
    EXPECT_EQ(texture->getSurface(0, 0), nullptr);
}

TEST(TextureTest, OnlyAVolumeTextureHasVolumesOneALevel) {
    NullRender null;
    Base::RCRef<IResTexture> volume = create(*null.render, 8, 4, 2, 3, 3, 3, false);
    struct Case {
        int32_t level;
        int32_t width, height, depth;  // width 0: none
    };
    // Each level halves the sizes but never goes below 1, so 8 x 4 x 2 ends at 2 x 1 x 1. A level
    // past the end or below zero gives null.
    const Case cases[] = {{0, 8, 4, 2}, {1, 4, 2, 1}, {2, 2, 1, 1}, {3, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        const ResVolume* level = volume->getVolume(c.level);
        if (c.width == 0) {
            EXPECT_EQ(level, nullptr) << c.level;
            continue;
        }
        ASSERT_NE(level, nullptr) << c.level;
        EXPECT_EQ(level->width, c.width) << c.level;
        EXPECT_EQ(level->height, c.height) << c.level;
        EXPECT_EQ(level->depth, c.depth) << c.level;
    }
    for (int32_t kind : {1, 2}) {
        Base::RCRef<IResTexture> other = create(*null.render, 4, 4, 0, 1, 3, kind, false);
        EXPECT_EQ(other->getVolume(0), nullptr) << "kind " << kind;
    }
}

TEST(TextureTest, TargetsReadBackThroughAStagingSurface) {
    NullRender null;
    Base::RCRef<IResTexture> colour = create(*null.render, 4, 4, 0, 1, 3, 1, true);
    Base::RCRef<IResTexture> depth = create(*null.render, 4, 4, 0, 1, 15, 1, true);
    // Clearing while both are bound fills the colour with the given value and the depth with 1.
    // They are unbound in reverse order before anything is locked.
    null.render->pushRenderTarget(colour, 0);
    null.render->pushDepthTarget(depth);
    null.render->clear(0xff112233);
    null.render->popDepthTarget();
    null.render->popRenderTarget();
    null.device->clearCalls();

    int32_t pitch = 0, slicePitch = 0;
    // The second round shows what survives the first: each read copies from the device again, 2
    // targets x 2 reads = 4 copies, but only the colour texture still has its staging surface.
    for (int read = 0; read < 2; ++read) {
        auto* texels = static_cast<uint32_t*>(colour->lock(0, 0, pitch, slicePitch));
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(texels[5], 0xff112233u);
        colour->unlock(0, 0);
        auto* words = static_cast<uint32_t*>(depth->lock(0, 0, pitch, slicePitch));
        ASSERT_NE(words, nullptr);
        // The low 8 bits are 0, so 24 bits of ones give 0xffffff00.
        EXPECT_EQ(words[5], 0xffffff00u) << "depth 1 in the upper 24 bits";
        depth->unlock(0, 0);
    }
    std::vector<std::string> calls = null.device->calls();
    EXPECT_EQ(countOf(calls, "GetRenderTargetData"), 4u);
    EXPECT_EQ(countOf(calls, "format 3, system memory"), 1u) << "kept between colour reads";
    EXPECT_EQ(countOf(calls, "format 15, system memory"), 2u) << "made again for each depth read";
    EXPECT_FALSE(static_cast<ResTextureDepthRT&>(*depth).hasStaging());
}

TEST(TextureTest, DepthTargetsHaveASurfaceButNothingToBind) {
    NullRender null;
    Base::RCRef<IResTexture> depth = create(*null.render, 4, 4, 0, 1, 16, 1, true);
    Base::RCRef<IResTexture> image = create(*null.render, 4, 4, 0, 1, 0, 1, false);
    null.device->clearCalls();
    // Binding a depth target makes no device call, so the list holds only the image's SetTexture.
    depth->bind(1);
    image->bind(2);
    EXPECT_EQ(null.device->calls(), std::vector<std::string>{"SetTexture(2, tex2)"});
    EXPECT_EQ(depth->getNative(), nullptr);
    EXPECT_NE(depth->getSurface(0, 0), nullptr);
}

TEST(TextureTest, FormatCodesNamesAndDeviceFormats) {
    const char* names[] = {"R5G6B5", "A1R5G5B5",      "A4R4G4B4", "A8R8G8B8", "A2B10G10R10",
                           "L16",    "G16R16",        "A16B16G16R16", "A16B16G16R16F", "R32F",
                           "G32R32F", "G16R16F",      "DXT1",     "DXT3",     "DXT5",
                           "D24S8",  "D16"};
    // Checks the codes in both directions: code to device format, and that format back to its name
    // and code.
    for (int32_t code = 0; code < 17; ++code) {
        Platform::Format format = TextureFormats::deviceFormat(code);
        EXPECT_STREQ(TextureFormats::name(format), names[code]);
        EXPECT_EQ(TextureFormats::code(format), code);
    }
    EXPECT_STREQ(TextureFormats::name(Platform::Format(40)), "");
    // An unknown format also gets 16, the code of D16; only the empty name tells the two apart.
    EXPECT_EQ(TextureFormats::code(Platform::Format(40)), 16);
}
