// A dynamic object's shadow on OpenGL with the sample game's techniques: the sign box on the
// start street, under the level's sun turned 45 degrees high, seen from above with and without
// its scene casting; and the shadows of two such boxes side by side.
#include "app/Application.h"
#include "core/base/Extents.h"
#include "core/base/Variant.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "core/res/ResourceMgr.h"
#include "render/ISceneEffectHDR.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "render/Shadow.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/LevelLocator.h"
#include "support/GLSampleGame.h"
#include "support/LevelAlone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int32_t screenSize = 256;
// About 53 degrees: the ground around the box fills the square screen.
const float fieldOfView = 2.0f * std::atan(0.5f);

constexpr uint32_t casterFlags = 0x465;       // a car's
constexpr uint32_t noCasterFlags = 0x465 & ~0x20u;
constexpr uint32_t levelFlags = 0x180;

// A placement at the eye whose z axis looks along the direction, its x axis level.
::Transform looking(const Vector3& eye, const Vector3& direction) {
    const Vector3 d = direction.normalized();
    const Vector3 right = Vector3{0, 1, 0}.cross(d).normalized();
    ::Transform t;
    t.matrix.setRow(0, right);
    t.matrix.setRow(1, d.cross(right));
    t.matrix.setRow(2, d);
    t.translation = eye;
    t.flags = ::Transform::Rotated | ::Transform::Translated;
    return t;
}

int32_t brightness(uint32_t colour) {
    return int32_t((colour >> 16) & 0xff) + int32_t((colour >> 8) & 0xff) + int32_t(colour & 0xff);
}

// The map under the 3 x 3 kernel [1 2 1] x [1 2 1] / 16, edges clamped, each channel rounded.
std::vector<uint32_t> smoothed(const std::vector<uint32_t>& map, int32_t size) {
    const std::array<int32_t, 3> weights = {1, 2, 1};
    std::vector<uint32_t> out(map.size());
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            uint32_t texel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int32_t sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t sx = std::clamp(x + dx, 0, size - 1);
                        const int32_t sy = std::clamp(y + dy, 0, size - 1);
                        const auto channel = int32_t((map[size_t(sy * size + sx)] >> shift) & 0xff);
                        sum += weights[size_t(dx + 1)] * weights[size_t(dy + 1)] * channel;
                    }
                texel |= uint32_t((sum + 8) / 16) << shift;
            }
            out[size_t(y * size + x)] = texel;
        }
    return out;
}

// The largest difference in any channel of any texel.
int32_t largestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int32_t largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(int32_t((a[i] >> shift) & 0xff) -
                                                 int32_t((b[i] >> shift) & 0xff)));
    return largest;
}

class GLShadowTest : public testing::Test {
protected:
    void SetUp() override {
        // No glow: the sign's would spread over the ground.
        game.set("display", "glow", Base::intValue(0));
        if (!game.open(screenSize)) return;
        if (game.startLevel().render().getCapsLevel() != 2) GTEST_SKIP() << "no shader model 2";
        switchCarOff();
        box = Base::dynamicRefCast<Node::ITransform>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\signBox"))));
        ASSERT_TRUE(box);
        sun = Base::dynamicRefCast<Node::ILight>(findLevelLocator("env_light"));
        ASSERT_TRUE(sun);
        camera = Base::dynamicRefCast<Node::Camera>(findLevelLocator("camera"));
        ASSERT_TRUE(camera);
        Extents bounds;
        box->getBounds(bounds, Node::SpaceWorld, true);
        centre = bounds.transform.translation;
        half = bounds.halfExtents;
        aligned = half * bounds.transform.matrix.absolute();
    }

    void TearDown() override {
        if (other) SceneMgr::instance()->removeScene(*other);
        game.close();
    }

    // The sun turned, its scene added again: the scene manager reads the sun's direction as
    // it comes.
    void turnSun(const Vector3& direction) {
        sun->setTransform(looking({0, 100, 0}, direction), Node::SpaceLocal);
        sun->execute();
        auto city = Base::dynamicRefCast<Node::ITransform>(sun);
        while (city->getParent()) city = city->getParent();
        SceneMgr& scenes = *SceneMgr::instance();
        scenes.removeScene(*city);
        scenes.addScene(*city, levelFlags, 0, 0, 4);
    }

    // The box's scene added again with those flags, the level's sun still the scene manager's;
    // a few frames to settle; then the frame, 0xRRGGBB a pixel.
    std::vector<uint32_t> frameWithFlags(uint32_t flags) {
        SceneMgr& scenes = *SceneMgr::instance();
        scenes.removeScene(*box);
        scenes.addScene(*box, flags, 0, 0, 4);
        return frame();
    }

    // The same with the scenes of both boxes.
    std::vector<uint32_t> frameWithFlags(uint32_t flags, uint32_t otherFlags) {
        SceneMgr::instance()->removeScene(*other);
        SceneMgr::instance()->addScene(*other, otherFlags, 0, 0, 4);
        return frameWithFlags(flags);
    }

    // A second box beside the first, moved by the offset.
    void addOther(const Vector3& offset) {
        otherHandle = HEntity::spawnLike(Base::Name("world\\SignBox"), box.get(), 3);
        other = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(otherHandle));
        ASSERT_TRUE(other);
        ::Transform placed = box->getTransform(Node::SpaceWorld);
        placed.translation = placed.translation + offset;
        other->setTransform(placed, Node::SpaceWorld);
    }

    // A few frames to settle; then the frame, 0xRRGGBB a pixel.
    std::vector<uint32_t> frame() {
        EXPECT_EQ(SceneMgr::instance()->getEnvLight(), sun.get());
        for (int i = 0; i < 3; ++i) {
            game.application().update(0.01f);
            ResourceMgr::instance().waitAll("");
        }
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
        for (uint32_t& pixel : pixels) pixel &= 0xffffff;
        return pixels;
    }

    // The camera above the street looking down at the aim, at one exposure for all frames after.
    void viewFromAbove(const Vector3& aim) {
        camera->setFov(fieldOfView);
        // Beyond the pavement, to the box's -z, the buildings stand.
        const Vector3 eye = aim + Vector3{-4, 14, 4};
        camera->setTransform(looking(eye, aim - eye), Node::SpaceWorld);
        camera->execute();
        for (int i = 0; i < 5; ++i) game.application().update(0.01f);
        auto effect = Base::dynamicRefCast<ISceneEffectHDR>(
            SceneMgr::instance()->findEffect(Base::Name("SceneEffectHDR")));
        ASSERT_TRUE(effect);
        effect->setAdaptive(false);
    }

    // The pixel where a ground point shows, kept 4 pixels inside the screen.
    std::optional<size_t> pixelOf(const Vector3& point) const {
        float x = 0, y = 0;
        game.application().render().worldToScreen(point, x, y);
        if (x < 4 || y < 4 || x > screenSize - 5 || y > screenSize - 5) return std::nullopt;
        return size_t(int32_t(y) * screenSize + int32_t(x));
    }

    GLSampleGame game;
    Base::RCRef<Node::ITransform> box;
    Base::RCRef<Node::ILight> sun;
    Base::RCRef<Node::Camera> camera;
    Base::RCRef<HEntity> otherHandle;
    Base::RCRef<Node::ITransform> other;
    Vector3 centre, half;
    // The half-extents along the world's axes.
    Vector3 aligned;
};

}  // namespace

TEST_F(GLShadowTest, TheBoxShadowsTheGroundBesideItAndLeavesTheGroundOutsideItsReachAlone) {
    // The sun 45 degrees high, shining along +x; the shadow falls beyond the box's +x face.
    const Vector3 sunward = Vector3{1, -1, 0}.normalized();
    turnSun(sunward);
    const float top = centre.y + half.y;
    // The box stands on the pavement: the ground is where its foot is.
    const Vector3 ground{centre.x, centre.y - half.y, centre.z};
    const Vector3 shadowed = ground + Vector3{half.x + top / 2, 0, 0};
    // Seen from above, the box and its shadow in the middle of the screen.
    viewFromAbove(ground + Vector3{top / 2, 0, 0});

    const std::vector<uint32_t> casting = frameWithFlags(casterFlags);
    const std::vector<uint32_t> plain = frameWithFlags(noCasterFlags);
    ASSERT_EQ(casting.size(), size_t(screenSize * screenSize));
    ASSERT_EQ(plain.size(), casting.size());

    // In the shadow: at most 80 % of the brightness of the same ground lit.
    const std::optional<size_t> inShadow = pixelOf(shadowed);
    ASSERT_TRUE(inShadow);
    EXPECT_LT(brightness(casting[*inShadow]) * 5, brightness(plain[*inShadow]) * 4)
        << std::hex << casting[*inShadow] << " " << plain[*inShadow];

    // 6 m around it, beyond the receive volume's reach of under 2 m from its axis: unchanged,
    // on the street and along the pavement both ways, whose triangles the volume touches and so
    // are drawn again whole.
    for (const Vector3& offset : {Vector3{0, 0, 6}, Vector3{6, 0, 0}, Vector3{-6, 0, 0}}) {
        const std::optional<size_t> far = pixelOf(shadowed + offset);
        ASSERT_TRUE(far) << offset.x << ", " << offset.z;
        EXPECT_LE(std::abs(brightness(casting[*far]) - brightness(plain[*far])), 3)
            << std::hex << casting[*far] << " " << plain[*far] << " at " << std::dec << offset.x
            << ", " << offset.z;
    }
}

// The box's silhouette is a sharp edge in its caster map: smoothed, each map is the drawn map
// under the kernel, and the caster map's edge texels are unshadowed.
TEST_F(GLShadowTest, TheSmoothedMapsAreTheDrawnMapsUnderTheKernel) {
    game.set("detail", "shadows_detail", Base::intValue(2));
    Base::RCRef<Shadow> shadow(new Shadow);
    const int32_t size = shadow->mapSize();
    ASSERT_EQ(size, 256);
    shadow->prepare(*sun, *box);
    shadow->build(*SceneMgr::instance(), *box);
    Platform::GraphicsDevice& device = *RENDER::instance()->device();
    const auto read = [&device](const Base::RCRef<IResTexture>& map) {
        return device.readPixels(map->getSurface(0, 0));
    };
    const std::vector<uint32_t> caster = read(shadow->drawnCasterMap());
    const std::vector<uint32_t> self = read(shadow->drawnSelfMap());
    ASSERT_EQ(caster.size(), size_t(size * size));
    ASSERT_NE(std::ranges::count(caster, 0xFFFFFFFFu), std::ssize(caster)) << "nothing cast";
    Shadow* const built[] = {shadow.get()};
    Shadow::finishDrawnMaps(built);

    std::vector<uint32_t> casterExpected = smoothed(caster, size);
    for (int32_t i = 0; i < size; ++i)
        for (const int32_t texel : {i, (size - 1) * size + i, i * size, i * size + size - 1})
            casterExpected[size_t(texel)] = 0xFFFFFFFF;
    EXPECT_LE(largestDifference(read(shadow->casterMap), casterExpected), 1);
    EXPECT_LE(largestDifference(read(shadow->selfMap), smoothed(self, size)), 1);
}

// Two boxes side by side, their shadows overlapping in a strip: each receiver pass darkens what
// the passes before it left, so the overlap is darker than either shadow alone, each shadow stays
// whole where the other does not fall, and the lit ground around them, on the triangles that
// both passes draw again, keeps its colour exactly.
TEST_F(GLShadowTest, OverlappingShadowsDarkenEachOtherAndLeaveTheLitGroundAlone) {
    turnSun(Vector3{1, -1, 0}.normalized());
    // The second box stands half its width towards the street.
    const float shift = aligned.z;
    addOther({0, 0, shift});
    ASSERT_TRUE(other);
    const float top = centre.y + aligned.y;
    // Halfway along the shadows, which reach as far beyond the boxes as they are high.
    const Vector3 along{centre.x + aligned.x + top / 2, centre.y - aligned.y, centre.z};
    viewFromAbove(along + Vector3{0, 0, shift / 2});

    const std::vector<uint32_t> both = frameWithFlags(casterFlags, casterFlags);
    const std::vector<uint32_t> first = frameWithFlags(casterFlags, noCasterFlags);
    const std::vector<uint32_t> second = frameWithFlags(noCasterFlags, casterFlags);
    const std::vector<uint32_t> none = frameWithFlags(noCasterFlags, noCasterFlags);

    const std::optional<size_t> overlap = pixelOf(along + Vector3{0, 0, shift / 2});
    const std::optional<size_t> firstOnly = pixelOf(along + Vector3{0, 0, -shift / 2});
    const std::optional<size_t> secondOnly = pixelOf(along + Vector3{0, 0, shift * 1.5f});
    ASSERT_TRUE(overlap && firstOnly && secondOnly);
    // Each shadow darkens the ground it falls on alone.
    EXPECT_LT(brightness(first[*firstOnly]) * 5, brightness(none[*firstOnly]) * 4);
    EXPECT_LT(brightness(second[*secondOnly]) * 5, brightness(none[*secondOnly]) * 4);
    EXPECT_LT(brightness(both[*overlap]), brightness(first[*overlap]))
        << std::hex << both[*overlap] << " " << first[*overlap];
    EXPECT_LT(brightness(both[*overlap]), brightness(second[*overlap]))
        << std::hex << both[*overlap] << " " << second[*overlap];
    EXPECT_EQ(both[*firstOnly], first[*firstOnly])
        << std::hex << both[*firstOnly] << " " << first[*firstOnly];
    EXPECT_EQ(both[*secondOnly], second[*secondOnly])
        << std::hex << both[*secondOnly] << " " << second[*secondOnly];

    // Lit ground beyond the shadows' ends and beside them, on the pavement whose triangles the
    // receive volumes reach.
    for (const Vector3& offset : {Vector3{top, 0, shift / 2}, Vector3{0, 0, -shift * 1.5f}}) {
        const std::optional<size_t> lit = pixelOf(along + offset);
        ASSERT_TRUE(lit) << offset.x << ", " << offset.z;
        EXPECT_EQ(both[*lit], none[*lit])
            << std::hex << both[*lit] << " " << none[*lit] << " at " << std::dec << offset.x
            << ", " << offset.z;
    }
}
