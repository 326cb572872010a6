/*
 * Tests how the scene manager gives shadows to scenes, draws their caster and self maps, and
 * passes the caster map on to receivers. Scenes are built from descriptions of a small test node
 * that logs its main-pass draws and its caster draws in two separate logs. After a rendered frame
 * the tests compare those logs, and the calls recorded by the null device, with what should have
 * been drawn. A few tests use a shadow directly to check its sizes, volumes and texture matrix.
 * The logs and the detail setting outlive a test, so they are cleared or put back around each use
 * that depends on them.
 */
#include "render/SceneMgrTestSupport.h"

#include "core/res/Settings.h"
#include "formats/TechniqueWriter.h"
#include "render/BaseTech.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/ShadowMapKey.h"
#include "render/Shadow.h"
#include "support/ResourceFolder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>

namespace {

// One log for the process, in a function so that it exists at first use. Entries keep the order of
// the draws, and the tests compare that order.
std::vector<std::string>& castLog() {
    static std::vector<std::string> log;
    return log;
}

// A plane with four zero coefficients gives distance 0 for any point and so cuts nothing. One
// non-zero coefficient among the first four planes therefore means that the camera's view is still
// in force.
bool viewCutsDraws() {
    const FrustumPlane* planes = RENDER::instance()->getFrustumPlanes();
    return std::any_of(planes, planes + 4, [](const FrustumPlane& p) {
        return p.a != 0 || p.b != 0 || p.c != 0 || p.d != 0;
    });
}

// A visible node that logs its shadow-caster draws: its name, "@near" when clipped, and "^view"
// when the camera's view planes would cut its parts.
class ShadowTestEntity final : public Node::IVisEntity {
    BASE_OBJECT(ShadowTestEntity)
public:
    ShadowTestEntity() : IVisEntity(Node::KindMesh) {}
    Base::RCRef<Base::Object> clone() const override { return new ShadowTestEntity(*this); }

    void drawVisible(const RenderContext& context) override {
        // The number is the count of shadows handed to the element, so "street:1" means that the
        // street receives one shadow.
        sceneDrawLog().push_back(getName() + ":" + std::to_string(context.element->shadows.size()));
    }
    // The value goes into the key that tells whether a kept map still fits. Changing it makes the
    // caster map stale without moving anything.
    void addCasterState(const Node::ShadowCaster&, ShadowMapKey& key) override { key.add(cast); }
    void drawShadowCaster(const Node::ShadowCaster& caster) override {
        // A caster draw with a volume is one clipped to the space on the light's side, as for
        // occluders. Without one, the node is drawn whole into the caster map.
        castLog().push_back(getName() + (caster.volume ? "@near" : "") +
                            (viewCutsDraws() ? "^view" : ""));
    }
    int32_t getReflectionKind() const override { return 0; }
    bool isTransparent() const override { return false; }
    Base::RCRef<ResGeo> getGeometry() const override { return nullptr; }
    void getBounds(Extents& out, int32_t, bool) override {
        // The box follows the node's world transform, so moving a node also moves the shadow
        // volumes computed from it.
        out = Extents::fromTransformedBox({1, 1, 1}, getTransform(Node::SpaceWorld));
    }

    // Stands for what else its caster draw reads (a particle system's state).
    int32_t cast = 0;
};

}  // namespace

// The registered name has to match the type that entityAt() writes into its descriptions, because
// the nodes are created from that string.
BASE_REGISTER_CLASS(ShadowTestEntity, "ShadowTestEntity", Node::IVisEntity)

namespace {

Formats::SceneNodeDesc entityAt(const std::string& name, const Vector3& position) {
    Formats::SceneNodeDesc node;
    node.type = "ShadowTestEntity";
    node.name = name;
    // The node must be flagged as drawn to show up in the logs.
    node.flags = Node::FlagDrawn;
    node.transform.translation = position;
    node.transform.flags = ::Transform::Translated;
    return node;
}

// The sun 45 degrees from straight down, towards +z.
Formats::SceneNodeDesc sunNode() {
    // The rotation about x leaves the light without an x component: its direction is about (0,
    // -0.707, 0.707). For each unit a shadow falls it also moves one unit towards +z, which the
    // positions in these tests rely on.
    Formats::SceneNodeDesc sun = lightNode("env_light", Node::ILight::Directional, 1);
    sun.transform.matrix = Matrix3::rotationX(float(std::numbers::pi / 4));
    // The flag is added to those lightNode() set, not put in their place.
    sun.transform.flags |= ::Transform::Rotated;
    return sun;
}

// Keeps the user's shadow detail and puts it back afterwards, since Settings is one instance for
// the process and other tests would otherwise run with the last detail set here.
class ShadowTest : public SceneMgrFixture {
protected:
    ShadowTest() {
        kept_ = Settings::instance().getInt("detail", "shadows_detail");
        castLog().clear();
    }
    ~ShadowTest() override { setDetail(kept_); }

    static void setDetail(int32_t detail) {
        Settings::instance().set("detail", "shadows_detail", {Base::intValue(detail)});
    }

    int32_t kept_ = 0;
};

// Details 0 and 1 share the size 128, and 2 doubles it. The depth target is not part of the shadow
// but is looked up by size.
TEST_F(ShadowTest, MapSizeAndSmoothingFollowTheDetail) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 128}, {1, 128}, {2, 256}};
    for (const auto& [detail, size] : cases) {
        setDetail(detail);
        // A shadow takes its size from the setting when it is constructed, so the detail has to be
        // set first.
        Base::RCRef<Shadow> shadow(new Shadow);
        EXPECT_EQ(shadow->mapSize(), size) << detail;
        EXPECT_EQ(shadow->casterMap->getWidth(), size);
        EXPECT_EQ(shadow->selfMap->getHeight(), size);
        EXPECT_EQ(shadow->casterMap->getFormat(), 3);
        const auto shared = Shadow::sharedTargets(size);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->depth->getWidth(), size);
        EXPECT_EQ(shared->depth->getFormat(), 16);
    }
}

// The shared targets of a size live as long as some shadow of that size. Two shadows of 256 and
// one of 128 show that the sizes are counted apart: releasing the first 256 changes nothing,
// releasing the second frees that pair alone.
TEST_F(ShadowTest, SharedTargetsGoWithTheLastShadowOfTheirSize) {
    setDetail(2);
    Base::RCRef<Shadow> first(new Shadow), second(new Shadow);
    // A plain pointer, kept for comparison only, so that the test itself holds nothing that could
    // keep the targets alive.
    const IResTexture* depth = Shadow::sharedTargets(256)->depth.get();
    setDetail(0);
    Base::RCRef<Shadow> small(new Shadow);
    EXPECT_EQ(Shadow::sharedTargets(128)->depth->getWidth(), 128);
    // Creating the 128 shadow must not have replaced the targets of the other size.
    EXPECT_EQ(Shadow::sharedTargets(256)->depth.get(), depth);
    first = nullptr;
    EXPECT_NE(Shadow::sharedTargets(256), nullptr);
    second = nullptr;
    EXPECT_EQ(Shadow::sharedTargets(256), nullptr);
    EXPECT_NE(Shadow::sharedTargets(128), nullptr);
    setDetail(2);
    // After the targets of a size are gone, a new shadow of that size has to create them again.
    Base::RCRef<Shadow> again(new Shadow);
    EXPECT_NE(Shadow::sharedTargets(256), nullptr);
}

// The car's bounds give a sphere, and two volumes are placed along the light from its centre: one
// downstream for receivers, one upstream for occluders.
TEST_F(ShadowTest, PrepareSetsTheVolumesAlongTheLight) {
    Node::Transform& world = sceneOf({sunNode()});
    Node::Transform& car = sceneOf({entityAt("car", {3, 0, 4})});
    auto sun = Base::dynamicRefCast<Node::ILight>(world.getChild(0));
    ASSERT_NE(sun, nullptr);
    Shadow shadow;
    shadow.prepare(*sun, car);
    Extents bounds;
    car.getBounds(bounds, Node::SpaceWorld, true);
    const Vector3 direction = sun->getDirection(Node::SpaceWorld);
    // This fixes the sign of the direction: it points away from the sun, downwards, and so "below"
    // is along it and "above" against it.
    EXPECT_NEAR(direction.y, -std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(shadow.position.x, bounds.transform.translation.x);
    EXPECT_EQ(shadow.position.z, bounds.transform.translation.z);
    // The radius is the length of the half extents, so the sphere reaches the corners of the box.
    EXPECT_FLOAT_EQ(shadow.radius, bounds.halfExtents.length());
    // The distance from the sphere's centre to the middle of either volume. With a half length of
    // 10 the near end lies at radius - 1, one unit inside the sphere, so there is no gap between
    // caster and receivers.
    const float reach = shadow.radius - 1 + 10;
    const Vector3 below = shadow.receiveVolume.frame.translation - shadow.position;
    const Vector3 above = shadow.nearVolume.frame.translation - shadow.position;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR((&below.x)[i], (&direction.x)[i] * reach, 1e-4f);
        EXPECT_NEAR((&above.x)[i], -(&direction.x)[i] * reach, 1e-4f);
    }
    EXPECT_EQ(shadow.receiveVolume.radius, shadow.radius);
    EXPECT_EQ(shadow.receiveVolume.halfLength, 10.0f);
}

TEST_F(ShadowTest, TheTextureMatrixTakesCameraSpaceIntoTheMap) {
    Node::Transform& world = sceneOf({sunNode()});
    Node::Transform& car = sceneOf({entityAt("car", {3, 0, 4})});
    auto sun = Base::dynamicRefCast<Node::ILight>(world.getChild(0));
    Matrix4 view;
    // Vectors are rows here, so the translation sits in row 3. This view moves a world point by
    // (-1, -2, 7), which is what mapped() does by hand before it applies the texture matrix.
    view.m[3][0] = -1;
    view.m[3][1] = -2;
    view.m[3][2] = 7;
    // The view must be set before build(), which derives the texture matrix from it.
    null_.render->setTransform(1, view);
    Shadow shadow;
    shadow.prepare(*sun, car);
    shadow.build(manager(), car);
    // Takes a world point to camera space and then through the texture matrix as a row vector. The
    // divisor is in the third component, so a lookup would use out[0] / out[2] and out[1] /
    // out[2]. It is 1 at the centre, which lets the checks below read the coordinates without
    // dividing.
    const auto mapped = [&](const Vector3& worldPoint) {
        const Vector3 seen{worldPoint.x - 1, worldPoint.y - 2, worldPoint.z + 7};
        const Matrix4& t = shadow.textureMatrix;
        std::array<float, 4> out{};
        for (int c = 0; c < 4; ++c)
            out[size_t(c)] = seen.x * t.m[0][c] + seen.y * t.m[1][c] + seen.z * t.m[2][c] + t.m[3][c];
        return out;
    };
    const auto centre = mapped(shadow.position);
    EXPECT_NEAR(centre[0], 0.5f, 1e-4f);
    EXPECT_NEAR(centre[1], 0.5f, 1e-4f);
    EXPECT_NEAR(centre[2], 1.0f, 1e-5f);  // w, for the projective lookup
    // Along the light the map coordinates stay; across it one radius is half the map.
    const auto along = mapped(shadow.position + shadow.direction * 5);
    EXPECT_NEAR(along[0], 0.5f, 1e-4f);
    EXPECT_NEAR(along[1], 0.5f, 1e-4f);
    const auto side = mapped(shadow.position + Vector3{shadow.radius, 0, 0});
    // The light has no x component, so a step along x lies across it. The sum of both offsets
    // accepts a map turned so that x runs along either of its axes, to either side.
    EXPECT_NEAR(std::abs(side[0] - 0.5f) + std::abs(side[1] - 0.5f), 0.5f, 1e-4f);
    // The camera's view comes back.
    Matrix4 restored;
    // Building sets a view of its own for the light, so the main pass depends on this one being
    // put back.
    null_.render->getTransform(restored, 1);
    EXPECT_EQ(restored.m[3][2], 7.0f);
}

TEST_F(ShadowTest, AFrameBuildsTheMapsAndHandsTheCasterMapToNearbyReceivers) {
    setDetail(2);
    // The roof lies at (0, 5, -5), straight up the light from the car at the origin, about 7 units
    // away. The street is just below the car on the other side, and "far" is about 200 units off,
    // beyond the receiving volume.
    manager().addScene(sceneOf({sunNode(), entityAt("street", {0, -1, 4}),
                                entityAt("roof", {0, 5, -5}), entityAt("far", {0, -1, 200})}),
                       0x180, 0, 0, 4);
    manager().addScene(sceneOf({entityAt("car", {0, 0, 0})}), 0x465, 0, 0, 4);
    null_.device->clearCalls();
    manager().render();
    // One clear for the caster map and one for the self map.
    EXPECT_EQ(null_.calls({"Clear(7, 0xffffffff"}).size(), 2u);
    // The car whole into its caster map; of the static occluders only those on the light side.
    EXPECT_EQ(castLog(), (std::vector<std::string>{"car", "roof@near"}));
    std::vector<std::string> draws = sceneDrawLog();
    // Sorted because the order of the main pass is not what is tested here.
    std::ranges::sort(draws);
    // The street alone receives the caster map. The roof is near the car too, but on the light's
    // side, where its shadow does not fall.
    EXPECT_EQ(draws, (std::vector<std::string>{"car:0", "far:0", "roof:0", "street:1"}));
}

// The camera at the origin looks along +z, and the sun shines down towards +z: a car behind the
// camera casts its shadow behind it too.
TEST_F(ShadowTest, ACasterOutOfViewBuildsNoMapUntilItOrItsShadowComesIntoView) {
    null_.render->setCamera(1.0f, 1, 100, Matrix4::identity);
    manager().addScene(sceneOf({sunNode(), entityAt("street", {0, -1, -29})}), 0x180, 0, 0, 4);
    Node::Transform& car = sceneOf({entityAt("car", {0, 0, 0})});
    manager().addScene(car, 0x465, 0, 0, 4);
    // The cases run in this order on one car, so the third also shows that a map built while the
    // car was in view is not built again once it has left. In the last, the shadow falls from (0,
    // 12, 2) by 12 units down and 12 forward to about (0, 0, 14), well inside the view.
    const std::pair<Vector3, bool> cases[] = {
        {{0, 0, -30}, false},  // behind the camera, and so is its shadow
        {{0, 0, 20}, true},    // in view
        {{0, 0, -30}, false},  // out of view again
        {{0, 12, 2}, true},    // above the view, its shadow falling into it
    };
    for (const auto& [at, built] : cases) {
        car.setPosition(at, Node::SpaceLocal);
        castLog().clear();
        sceneDrawLog().clear();
        // Calls and logs pile up over frames and are emptied before each one, so that the counts
        // belong to this frame.
        null_.device->clearCalls();
        manager().render();
        const std::string where = std::to_string(at.y) + "," + std::to_string(at.z);
        EXPECT_EQ(null_.calls({"Clear(7, 0xffffffff"}).size(), built ? 2u : 0u) << where;
        EXPECT_EQ(castLog().empty(), !built) << where;
        // The street behind the camera gets no pass of a shadow that was not built.
        EXPECT_NE(std::ranges::find(sceneDrawLog(), "street:0"), sceneDrawLog().end()) << where;
    }
}

// A standing car under a standing sun draws its maps once; a map is drawn again, in the same
// frame, when the car, its occluders or the sun moved, or what the car casts changed.
TEST_F(ShadowTest, AMapIsDrawnAgainOnlyWhenWhatItShowsChanged) {
    setDetail(2);
    Node::Transform& world = sceneOf(
        {sunNode(), entityAt("street", {0, -1, 4}), entityAt("roof", {0, 5, -5})});
    manager().addScene(world, 0x180, 0, 0, 4);
    Node::Transform& car = sceneOf({entityAt("car", {0, 0, 0})});
    manager().addScene(car, 0x465, 0, 0, 4);
    const auto sun = Base::dynamicRefCast<Node::ILight>(world.getChild(0));
    const Base::RCRef<Node::ITransform> roof = world.getChild(2);
    const auto body = Base::dynamicRefCast<ShadowTestEntity>(car.getChild(0));
    ASSERT_TRUE(sun && roof && body);
    // The car was added last, so its element is the last of the list. Its shadow exists before the
    // first frame, and the reference is read again after each step.
    const Shadow& shadow = *manager().mainLists()[0].elements.back().desc->shadow;
    // The car goes into the caster map and the roof into the self map. One node per map is what
    // lets the number of logged draws stand for the number of cleared maps further down.
    const std::vector<std::string> both = {"car", "roof@near"};
    Matrix4 raised;
    raised.m[3][1] = -3;
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> drawn;
    };
    // The steps build on each other: each changes one thing and leaves it changed for those that
    // follow. The two maps go stale apart: what the car casts touches the caster map, the roof
    // touches the self map, and the car's place or the sun touches both.
    const Step steps[] = {
        {"the first frame", [] {}, both},
        {"standing", [] {}, {}},
        {"still standing", [] {}, {}},
        {"the car moved", [&] { body->setPosition({0, 0, 0.5f}, Node::SpaceLocal); }, both},
        {"what it casts changed", [&] { body->cast = 1; }, {"car"}},
        {"an occluder moved", [&] { roof->setPosition({0, 5, -4}, Node::SpaceLocal); },
         {"roof@near"}},
        {"the sun turned",
         [&] { sun->setTransform(::Transform{Matrix3::rotationX(0.8f), {}, ::Transform::Rotated},
                                 Node::SpaceLocal); },
         both},
        {"the sun dimmed", [&] { sun->setIntensity(0.5f); }, both},
        {"the camera moved", [&] { null_.render->setTransform(1, raised); }, {}},
    };
    // Holds the texture matrix of the previous step, so the comparison has to come before it is
    // overwritten at the end of the loop.
    Matrix4 mapping;
    for (const Step& step : steps) {
        step.change();
        castLog().clear();
        null_.device->clearCalls();
        manager().render();
        EXPECT_EQ(castLog(), step.drawn) << step.what;
        EXPECT_EQ(null_.calls({"Clear(7, 0xffffffff"}).size(), step.drawn.size()) << step.what;
        // A kept map is still looked up from where the camera stands now.
        if (std::string(step.what) == "the camera moved") {
            EXPECT_FALSE(std::equal(&mapping.m[0][0], &mapping.m[0][0] + 16,
                                    &shadow.textureMatrix.m[0][0]));
        }
        mapping = shadow.textureMatrix;
    }
}

// Each map a frame draws costs one smoothing quad; a kept map, or one at detail 0, costs none.
// Receivers sample a copy of each finished map: the software rasteriser cuts its scene in two
// wherever a texture is sampled that a pass still in its queue draws into.
TEST_F(ShadowTest, EachDrawnMapIsSmoothedInOnePassAndCopiedForItsReceivers) {
    setDetail(2);
    ResourceFolder resources;
    ASSERT_TRUE(null_.render->loadTechLibrary());
    // An empty technique is enough, because the test counts the quads and not what they draw. The
    // file has to exist before the technique is constructed from it.
    TempFolder::writeFile(resources / "bin/PC/sm2/techSmooth.bin", Formats::techniqueFileBytes({}));
    SceneSharedSlots::instance().techSmooth =
        Base::RCRef<BaseTech>(new BaseTech("techSmooth", {}))->createInstance();
    manager().addScene(
        sceneOf({sunNode(), entityAt("street", {0, -1, 4}), entityAt("roof", {0, 5, -5})}), 0x180,
        0, 0, 4);
    Node::Transform& car = sceneOf({entityAt("car", {0, 0, 0})});
    manager().addScene(car, 0x465, 0, 0, 4);
    const auto body = Base::dynamicRefCast<ShadowTestEntity>(car.getChild(0));
    ASSERT_TRUE(body);
    struct Frame {
        const char* what;
        std::function<void()> change;
        size_t smoothings;
        size_t copies;
    };
    // Copies follow the drawn maps, smoothings only those drawn at a detail above 0. In the last
    // frame the car keeps its maps and its detail, and the van's two new maps are copied but not
    // smoothed.
    const Frame frames[] = {
        {"both maps drawn", [] {}, 2, 2},
        {"both kept", [] {}, 0, 0},
        {"the caster map drawn", [&] { body->cast = 1; }, 1, 1},
        {"both drawn again", [&] { body->setPosition({0, 0, 1}, Node::SpaceLocal); }, 2, 2},
        {"a car at detail 0 comes",
         [&] {
             // Set before the scene is added, since the van's shadow reads the detail when it is
             // made.
             setDetail(0);
             manager().addScene(sceneOf({entityAt("van", {4, 0, 0})}), 0x465, 0, 0, 4);
         },
         0, 2},
    };
    // The targets of copies and the targets of drawing, gathered over all frames, since a map
    // drawn in one frame may be sampled in another. Both are cut from the call text after its
    // first comma and so can be compared as strings.
    std::set<std::string> sampled, drawnInto;
    for (const Frame& frame : frames) {
        frame.change();
        null_.device->clearCalls();
        manager().render();
        EXPECT_EQ(null_.calls({"DrawPrimitiveUP"}).size(), frame.smoothings) << frame.what;
        const std::vector<std::string> copies = null_.calls({"CopySurface"});
        EXPECT_EQ(copies.size(), frame.copies) << frame.what;
        for (const std::string& copy : copies)
            sampled.insert(copy.substr(copy.find(", ") + 2));
        for (const std::string& target : null_.calls({"SetRenderTarget(0"}))
            drawnInto.insert(target.substr(target.find(", ") + 2));
    }
    // Two for the car and two for the van. The seven copies of the run go into these four, so a
    // redrawn map reuses its copy.
    EXPECT_EQ(sampled.size(), 4u);
    // A texture that receivers sample must not have been a render target in any of the frames.
    for (const std::string& map : sampled) EXPECT_FALSE(drawnInto.contains(map)) << map;
}

// A car beside the view whose shadow falls into it: the camera's view must not cut away the
// parts that cast it.
TEST_F(ShadowTest, CastersAreDrawnWholeWhateverTheCameraSees) {
    null_.render->setCamera(1.0f, 1, 100, Matrix4::identity);
    manager().addScene(sceneOf({sunNode(), entityAt("street", {0, -1, 20})}), 0x180, 0, 0, 4);
    // The sign is 4 up and 4 back from the car, on the same line of light, and belongs to the same
    // scene. Both therefore go into one caster map.
    manager().addScene(sceneOf({entityAt("car", {0, 8, 20}), entityAt("sign", {0, 12, 16})}),
                       0x465, 0, 0, 4);
    const FrustumPlane* planes = null_.render->getFrustumPlanes();
    // A copy of the values: the pointer leads to the renderer's own planes, which are read through
    // it again after the frame.
    const std::vector<FrustumPlane> view(planes, planes + 4);
    manager().render();
    // An entry ending in "^view" would mean that the camera's planes were still set during the
    // caster draw.
    EXPECT_EQ(castLog(), (std::vector<std::string>{"car", "sign"}));
    // The meshes of the main pass are culled for the view again.
    for (size_t i = 0; i < view.size(); ++i)
        EXPECT_TRUE(planes[i].a == view[i].a && planes[i].b == view[i].b &&
                    planes[i].c == view[i].c && planes[i].d == view[i].d)
            << i;
}

TEST_F(ShadowTest, WithoutAnEnvironmentLightNothingIsPreparedBuiltOrAssigned) {
    // The same flags as in the tests with a sun, so the absence of the light is the only reason
    // for the empty log.
    manager().addScene(sceneOf({entityAt("street", {0, -1, 1})}), 0x180, 0, 0, 4);
    manager().addScene(sceneOf({entityAt("car", {0, 0, 0})}), 0x465, 0, 0, 4);
    manager().render();
    EXPECT_TRUE(castLog().empty());
    EXPECT_EQ(sceneDrawLog(), (std::vector<std::string>{"street:0", "car:0"}));
}

TEST_F(ShadowTest, OnlyDynamicSceneThatCastOrSelfShadowGetAShadow) {
    // 0x45 differs from 0x5 by the bit 0x40, which is thus enough to get a shadow. 0x260 has both
    // 0x40 and 0x20 but neither bit of 0x5, and gets none.
    const std::pair<uint32_t, bool> cases[] = {
        {0x465, true}, {0x65, true}, {0x45, true}, {0x5, false}, {0x180, false}, {0x260, false}};
    for (const auto& [flags, expected] : cases) {
        manager().addScene(sceneOf({entityAt("thing", {0, 0, 0})}), flags, 0, 0, 4);
        manager().render();
        // No light is needed for this: the shadow hangs on the element from the scene's flags,
        // whether or not its maps are ever built. Main and overlay lists are both searched, as the
        // flags may put a scene in either.
        bool has = false;
        for (const DrawList& list : manager().mainLists())
            for (const DrawElement& element : list.elements) has |= element.desc->shadow != nullptr;
        for (const DrawList& list : manager().overlayLists())
            for (const DrawElement& element : list.elements) has |= element.desc->shadow != nullptr;
        EXPECT_EQ(has, expected) << std::hex << flags;
        // Removes the scene just added, so that the next case does not find the shadow of this
        // one.
        manager().removeScene(*roots_.back());
    }
}

}  // namespace
