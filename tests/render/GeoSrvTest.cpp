/*
 * Checks how GeoSrv turns a file's vertex format into the device format of a caps level, and what
 * its buffers give when they are locked, shared, released or absent. LevelRender puts the level
 * into the shared settings and builds a null render under it; a GeoSrv made on that render takes
 * the vertices, and the tests read them back through its locks. The render must outlive the
 * service, so the tests declare the LevelRender first and it is destroyed last.
 */
#include "core/res/Settings.h"
#include "render/GeoSrv.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

Base::VariantList text(const std::string& value) {
    Base::Variant variant;
    variant.setString(value);
    return {variant};
}

// The render device at a caps level chosen by the setting, for the life of the object.
class LevelRender {
public:
    // The old level is saved in the initialiser list, before the body overwrites it. The render is
    // built only after the setting has changed, so that it comes up at the asked level.
    explicit LevelRender(const std::string& caps)
        : saved_(Settings::instance().get("CAPS", "display")) {
        Settings::instance().set("display", "CAPS", text(caps));
        null_ = std::make_unique<NullRender>();
    }
    // The render goes first, while its own level is still set; only then does the old value return
    // for later tests.
    ~LevelRender() {
        null_.reset();
        Settings::instance().set("display", "CAPS", saved_);
    }
    RENDER& render() { return *null_->render; }

private:
    Base::VariantList saved_;
    std::unique_ptr<NullRender> null_;
};

// Copies the bytes instead of casting the pointer, which keeps clear of alignment and aliasing
// rules. The caller must have count * 4 readable bytes.
std::vector<float> floatsOf(const uint8_t* bytes, size_t count) {
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes, count * 4);
    return out;
}

TEST(GeoSrvTest, DeviceFormatsPerLevel) {
    using namespace GeoFormat;
    struct Case {
        uint32_t file;
        int32_t caps;
        uint32_t device;
    };
    const uint32_t lit = position | normal | uvPairs(1);
    // The level decides what survives. The tangent (0x8000) is kept at 2 but dropped at 1 and 0.
    // At 0 the weights go only when a blend index comes with them: the same weights without one
    // keep their 2 << 2. The vertex colour leaves no bit in the device format, as the last case
    // shows.
    const Case cases[] = {
        {lit, 2, 0x1 | 0x20 | (1 << 12)},
        {lit | tangent, 2, 0x1 | 0x20 | (1 << 12) | 0x8000},
        {lit | tangent, 1, 0x1 | 0x20 | (1 << 12)},
        {lit | tangent, 0, 0x1 | 0x20 | (1 << 12)},
        {position | weights(2) | blendIndex | normal, 2, 0x1 | (2 << 2) | 0x10 | 0x20},
        {position | weights(2) | blendIndex | normal, 0, 0x1 | 0x20},
        {position | weights(2) | normal, 0, 0x1 | (2 << 2) | 0x20},
        {position | firstColour(1) | uvPairs(2), 2, 0x1 | (2 << 12)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeoSrv::deviceFormat(c.file, c.caps), c.device)
            << std::hex << c.file << " at " << c.caps;
}

TEST(GeoSrvTest, VerticesAreWrittenInTheDeviceOrderOfTheLevel) {
    using namespace GeoFormat;
    const uint32_t format = position | weights(1) | blendIndex | normal | uvPairs(1) | tangent;
    const Vector3 positions[] = {{1, 2, 3}};
    // weight, blend-index word, normal, uv, tangent
    std::vector<float> data = {0.25f, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The joint bytes overwrite the placeholder 0 at data[1] bit for bit. Read as a float the word
    // is a tiny ordinary number, not a NaN, so the vectors below can be compared with ==.
    const uint32_t joints = 0x03020100;
    std::memcpy(&data[1], &joints, 4);
    struct Case {
        const char* caps;
        std::vector<float> expected;
    };
    const float jointsWord = data[1];
    // Three position floats come first, then the data: all 11 floats at SM2 (14 in total), without
    // the four of the tangent at SM1 (10), and without weight and joint word too at FFP (8).
    const Case cases[] = {
        {"SM2", {1, 2, 3, 0.25f, jointsWord, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"SM1", {1, 2, 3, 0.25f, jointsWord, 4, 5, 6, 7, 8}},
        {"FFP", {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        LevelRender level(c.caps);
        GeoSrv service(level.render(), nullptr);
        const int32_t stream = service.createVertexBuffer(
            format, positions, reinterpret_cast<const uint8_t*>(data.data()), 1);
        const uint8_t* vertices = service.lockVertexBuffer(stream);
        ASSERT_NE(vertices, nullptr) << c.caps;
        EXPECT_EQ(floatsOf(vertices, c.expected.size()), c.expected) << c.caps;
        service.unlockVertexBuffer(stream);
    }
}

TEST(GeoSrvTest, SharingInstancesUseOneSetOfDeviceBuffers) {
    LevelRender level("SM2");
    GeoSrv first(level.render(), nullptr);
    const Vector3 positions[] = {{1, 2, 3}};
    const int32_t stream = first.createVertexBuffer(GeoFormat::position, positions, nullptr, 1);
    first.setCullMode(GeoSrv::cullClockwise);
    auto second = first.share();
    EXPECT_EQ(second->cullMode(), GeoSrv::cullClockwise);
    // Only the address is kept after the unlock. The second instance must return the same one,
    // which shows that share copies no vertices.
    uint8_t* mine = first.lockVertexBuffer(stream);
    first.unlockVertexBuffer(stream);
    EXPECT_EQ(second->lockVertexBuffer(stream), mine);
    second->unlockVertexBuffer(stream);
    // Releasing through one instance releases for both: the other's lock then gives null.
    first.releaseVertexBuffer(stream);
    EXPECT_EQ(second->lockVertexBuffer(stream), nullptr);
}

TEST(GeoSrvTest, WithoutDeviceBuffersTheGeometryGetsNone) {
    LevelRender level("SM2");
    // With false as the last argument createVertexBuffer can still be called and its result passed
    // on, but a lock of that stream and a new index buffer both give null.
    GeoSrv service(level.render(), nullptr, false);
    const Vector3 positions[] = {{1, 2, 3}};
    const int32_t stream = service.createVertexBuffer(GeoFormat::position, positions, nullptr, 1);
    EXPECT_EQ(service.lockVertexBuffer(stream), nullptr);
    EXPECT_EQ(service.createIndexBuffer(3), nullptr);
}

}  // namespace

// A skinned part rewrites only its vertices, in the device's layout: blend data gone at the
// fixed-function level, the tangent only at shader model 2.
TEST(GeoSrvTest, AVertexRangeIsLockedInTheDeviceLayoutOfTheLevel) {
    using namespace GeoFormat;
    const uint32_t format = position | weights(1) | blendIndex | normal | uvPairs(1) | tangent;
    const Vector3 positions[4] = {};
    // Eleven floats per vertex: weight, joint word, normal (3), uv (2) and tangent (4). The values
    // don't matter here, only the addresses and offsets.
    const std::vector<float> data(4 * 11, 0.0f);
    struct Case {
        const char* caps;
        int32_t stride, normal;
    };
    // At FFP a vertex is 3 + 3 + 2 floats, 32 bytes, with the normal right after the position at
    // 12. SM1 adds weight and joint word, which makes 40 and moves the normal to 20. SM2 adds the
    // four tangent floats, which makes 56.
    const Case cases[] = {{"FFP", 32, 12}, {"SM1", 40, 20}, {"SM2", 56, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        LevelRender level(c.caps);
        GeoSrv service(level.render(), nullptr);
        const int32_t stream = service.createVertexBuffer(
            format, positions, reinterpret_cast<const uint8_t*>(data.data()), 4);
        uint8_t* whole = service.lockVertexBuffer(stream);
        service.unlockVertexBuffer(stream);
        // Vertices 2 and 3 are the last of four, so this range just fits. Below, 3 + 2 passes the
        // end and -1 lies before the start; both give a null pointer and need no unlock.
        const IGEO_SERVICE::VertexRange range = service.lockVertexRange(stream, 2, 2);
        EXPECT_EQ(range.first, whole + 2 * c.stride);
        EXPECT_EQ(range.stride, c.stride);
        EXPECT_EQ(range.normal, c.normal);
        service.unlockVertexBuffer(stream);
        EXPECT_EQ(service.lockVertexRange(stream, 3, 2).first, nullptr) << "past the end";
        EXPECT_EQ(service.lockVertexRange(stream, -1, 1).first, nullptr);
    }
}
