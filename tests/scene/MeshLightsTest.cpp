/*
 * Checks how lights are handed to the renderer before a mesh is drawn, at different hardware
 * levels. At SM2 the lights become named shader constants, with slot 0 in the constants ending in
 * PS and slots 1 to 3 in those ending in VS and the slot number; at FFP and SM1 they become device
 * lights. Each test calls start() with a level first, then binds lights one at a time with
 * bindLight or as a set with begin() and end(), and reads back the constants, the device state and
 * the global GeoDrawState. The destructor takes everything down again.
 */
#include "core/base/Variant.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "render/GeoSrv.h"
#include "render/SceneMgr.h"
#include "scene/Light.h"
#include "scene/MeshLights.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Base::RCRef;
using Floats = std::vector<float>;

constexpr float pi = std::numbers::pi_v<float>;
constexpr float inverseTwoPi = 0.15915494f;

// The render device at a forced hardware level, a scene manager, and three lights: a spot, the
// sun and a lamp.
class MeshLightsTest : public testing::Test {
protected:
    void start(const char* level) {
        // The old setting is kept for the destructor. The level has to be in place before the
        // renderer is created, and the entity manager before the lights are spawned.
        previousCaps_ = Settings::instance().get("CAPS", "display");
        Settings::instance().set("display", "CAPS", {Base::stringValue(level)});
        null_ = std::make_unique<NullRender>();
        EntityMng::setInstance(RCRef<EntityMng>(new EntityMng));
        SceneMgr::initialize();
        spot_ = light(Node::ILight::Spot, {0, 10, 0}, {0, -1, 0});
        spot_->setAttenuation(1, 0.1f, 0);
        spot_->setConeAngle(pi / 3);
        spot_->setPenumbraAngle(pi / 2);
        sun_ = light(Node::ILight::Directional, {}, {0, -1, 0});
        lamp_ = light(Node::ILight::Point, {5, 5, 5}, {0, 0, 1});
        lamp_->setAttenuation(0, 0, 1);
        // Forgets the device calls made during setup, so that a test sees only those of the code
        // it runs.
        null_->device->clearCalls();
    }
    ~MeshLightsTest() override {
        // Without a call to start() nothing was set up and there is nothing to undo.
        if (!null_) return;
        // The draw state is global and would carry this test's light pass and shadow texture into
        // the next one.
        GeoDrawState::instance() = {};
        SceneMgr::terminate();
        // The handles go while their entity manager still exists. The renderer follows after both
        // managers, and the saved setting comes back last.
        handles_.clear();
        EntityMng::setInstance(nullptr);
        null_.reset();
        Settings::instance().set("display", "CAPS", previousCaps_);
    }

    RCRef<Node::ILight> light(int32_t type, const Vector3& position, const Vector3& direction) {
        handles_.push_back(HEntity::spawnLike(Base::Name("Light"), nullptr, 3));
        auto made = Base::dynamicRefCast<Node::ILight>(handles_.back()->getEntity());
        // The type comes first because setting it can reset the cone and the attenuation, which
        // start() fills in afterwards.
        made->setLightType(type);
        made->setLightPosition(position, Node::SpaceWorld);
        made->setDirection(direction, Node::SpaceWorld);
        // The colour is alpha, red, green, blue, with a largest component of 1, so it does not
        // alter the intensity. Multiplied by 2 it gives the (0, 2, 1, 0.5) that the tests expect.
        made->setColor({0, 1, 0.5f, 0.25f});
        made->setIntensity(2);
        return made;
    }

    // The named constant's floats; empty when it was never set.
    Floats global(const std::string& name) const {
        Base::Variant value;
        // An unset constant gives an empty list, which differs from a constant that was set to
        // zeros; some tests depend on that.
        if (!null_->render->getGlobal(Base::Name(name), value)) return {};
        switch (value.tag()) {
            case Base::Variant::Float: return {value.asFloat()};
            case Base::Variant::Vector: {
                const Vector3& v = value.asVector3();
                return {v.x, v.y, v.z};
            }
            case Base::Variant::Float4: {
                const float* f = value.asFloat4();
                return {f[0], f[1], f[2], f[3]};
            }
            default: return {};
        }
    }

    // A dynamic element at (10, 0, 0) lit by the spot and the sun, seen from (1, 2, 3).
    RenderContext twoLights() {
        element_.kind = 1;
        element_.position = {10, 0, 0};
        RenderContext context;
        // The context refers to the fixture's element and lights by pointer, so they stay valid
        // after this returns, and a later change to element_ shows through it.
        context.element = &element_;
        context.cameraPosition = {1, 2, 3};
        context.lightCount = 2;
        context.lights = {spot_.get(), sun_.get(), nullptr, nullptr};
        return context;
    }

    static void expectNear(const Floats& actual, const Floats& expected) {
        // The sizes are compared first, so a constant that was never set fails here instead of
        // being read past its end. The assertion leaves only this helper; the calling test goes
        // on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << i;
    }

    // Stays empty until start() has run, which is how the destructor knows whether there is
    // anything to take down.
    std::unique_ptr<NullRender> null_;
    Base::VariantList previousCaps_;
    // Holds the handles of the spawned lights for the length of the test.
    std::vector<RCRef<HEntity>> handles_;
    RCRef<Node::ILight> spot_, sun_, lamp_;
    DrawElement element_;
};

TEST_F(MeshLightsTest, ShaderModel2SetsTheNamedConstantsOfEachSlot) {
    start("SM2");
    const Vector3 at{10, 0, 0}, camera{1, 2, 3};
    Node::MeshLights::bindLight(0, spot_.get(), at, camera);
    // The light in slot 0 decides the light pass; leaving that slot empty, as at the end of this
    // test, turns it back to none.
    EXPECT_EQ(GeoDrawState::instance().lightPass, GeoDrawState::spot);
    Node::MeshLights::bindLight(1, sun_.get(), at, camera);
    Node::MeshLights::bindLight(2, lamp_.get(), at, camera);
    Node::MeshLights::bindLight(3, nullptr, at, camera);
    const float outer = std::cos(pi / 4), inner = std::cos(pi / 6);
    // Positions are relative to the camera: the spot at (0, 10, 0) seen from (1, 2, 3) gives (-1,
    // 8, -3). The sun is placed 1000 against its direction from the element, at (10, 1000, 0),
    // which gives (9, 998, -3). For a spot, (cosine + SC0) * SC1 is 0 at the outer edge and 1 at
    // the inner one. The pair 2 and 1 keeps that at 1 or more for any cosine, so lights without a
    // cone are not cut off.
    const std::pair<const char*, Floats> table[] = {
        {"lightDirPS", {0, -1, 0}},
        {"lightPosPS", {-1, 8, -3}},
        {"lightClrPS", {0, 2, 1, 0.5f}},
        {"lightAttPS", {1, 0.1f, 0}},
        {"lightSC0PS", {-outer}},
        {"lightSC1PS", {1 / (inner - outer)}},
        // A directional light sits far behind the element.
        {"lightPosVS1", {9, 998, -3}},
        {"lightSC0VS1", {2}},
        {"lightSC1VS1", {1}},
        {"lightPosVS2", {4, 3, 2}},
        {"lightAttVS2", {0, 0, 1}},
        // An empty slot is neutral.
        {"lightDirVS3", {0, 0, 1}},
        {"lightPosVS3", {-1, -2, -3}},
        {"lightClrVS3", {0, 0, 0, 0}},
        {"lightAttVS3", {1, 0, 0}},
        {"lightSC0VS3", {2}},
        {"lightSC1VS3", {1}},
    };
    for (const auto& [name, expected] : table) {
        SCOPED_TRACE(name);
        expectNear(global(name), expected);
    }
    // At this level the lights travel as constants only, and the device's own lights are not
    // touched.
    EXPECT_TRUE(null_->calls({"SetLight", "LightEnable"}).empty());
    Node::MeshLights::bindLight(0, nullptr, at, camera);
    EXPECT_EQ(GeoDrawState::instance().lightPass, GeoDrawState::none);
}

TEST_F(MeshLightsTest, ASpotWithoutPenumbraHasAHardEdgeInsteadOfADivisionByZero) {
    start("SM2");
    // The penumbra is already pi / 2, so both edges now have the same cosine and their difference
    // is 0. The factor 1 / (inner - outer) must still come out finite, and large enough for a
    // practically hard edge.
    spot_->setConeAngle(pi / 2);
    Node::MeshLights::bindLight(0, spot_.get(), {}, {});
    const Floats falloff = global("lightSC1PS");
    ASSERT_EQ(falloff.size(), 1u);
    EXPECT_TRUE(std::isfinite(falloff[0]));
    EXPECT_GT(falloff[0], 1e5f);
}

TEST_F(MeshLightsTest, TwoLightsAtShaderModel2LeaveSlotsTwoAndThreeNeutral) {
    start("SM2");
    const RenderContext context = twoLights();
    Node::MeshLights::begin(context);
    EXPECT_EQ(null_->device->renderState(Platform::RenderState::Lighting), 1u);
    EXPECT_EQ(GeoDrawState::instance().lightPass, GeoDrawState::spot);
    // The sun, second in the context, lands in slot 1. Both lights have the same colour, so this
    // value shows that the slot is filled, not which light fills it.
    expectNear(global("lightClrVS1"), {0, 2, 1, 0.5f});
    for (const char* slot : {"2", "3"}) {
        expectNear(global(std::string("lightClrVS") + slot), {0, 0, 0, 0});
        expectNear(global(std::string("lightSC0VS") + slot), {2});
    }
    // This constant carries the ambient light, and no ambient was given to the scene here.
    expectNear(global("lightClrVS0"), {0, 0, 0, 0});
    Node::MeshLights::end();
    EXPECT_EQ(null_->device->renderState(Platform::RenderState::Lighting), 0u);
    EXPECT_EQ(GeoDrawState::instance().lightPass, GeoDrawState::none);
}

class MeshDeviceLightsTest : public MeshLightsTest,
                             public testing::WithParamInterface<const char*> {};

TEST_P(MeshDeviceLightsTest, LowerLevelsSetDeviceLightsWithScaledColours) {
    start(GetParam());
    // A marker value: it must still be there after begin(), since these levels do not write the
    // shader constants.
    null_->render->setGlobalVector4(Base::Name("lightClrPS"), 7, 7, 7, 7);
    const RenderContext context = twoLights();
    Node::MeshLights::begin(context);
    // Colours times contrast (0.01 by default) over 2 pi.
    const float scale = 0.01f * inverseTwoPi;
    const Platform::LightDesc* spot = null_->device->light(0);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->type, Platform::LightType::Spot);
    // The device takes red, green, blue, alpha, unlike Color, which starts with alpha. Red is 2 *
    // 0.01 / (2 pi), about 0.0032.
    expectNear(Floats(spot->diffuse, spot->diffuse + 4), {2 * scale, 1 * scale, 0.5f * scale, 1});
    expectNear(Floats(spot->specular, spot->specular + 4), {0, 0, 0, 1});
    expectNear(Floats(spot->ambient, spot->ambient + 4), {0, 0, 0, 0});
    // Device lights stay in world space, so unlike the shader constants they do not have the
    // camera position subtracted.
    expectNear(Floats(spot->position, spot->position + 3), {0, 10, 0});
    expectNear(Floats(spot->direction, spot->direction + 3), {0, -1, 0});
    expectNear(Floats(spot->attenuation, spot->attenuation + 3), {1, 0.1f, 0});
    EXPECT_FLOAT_EQ(spot->range, 1e10f);
    EXPECT_FLOAT_EQ(spot->falloff, 0);
    // The device gets the full opening angles, not the halves used for the cosines at SM2.
    EXPECT_FLOAT_EQ(spot->innerAngle, pi / 3);
    EXPECT_FLOAT_EQ(spot->outerAngle, pi / 2);

    const Platform::LightDesc* sun = null_->device->light(1);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->type, Platform::LightType::Directional);
    expectNear(Floats(sun->position, sun->position + 3), {10, 1000, 0});
    EXPECT_TRUE(null_->device->lightEnabled(0));
    EXPECT_TRUE(null_->device->lightEnabled(1));
    EXPECT_FALSE(null_->device->lightEnabled(2));
    EXPECT_FALSE(null_->device->lightEnabled(3));
    // Slots without a light are only switched off; no light description is ever set for them.
    EXPECT_EQ(null_->device->light(2), nullptr);
    expectNear(global("lightClrPS"), {7, 7, 7, 7});
    EXPECT_EQ(null_->device->renderState(Platform::RenderState::Lighting), 1u);
}

// The device's vertex processing adds the scene's ambient light, on the scale of its lights.
TEST_P(MeshDeviceLightsTest, LowerLevelsSetTheDeviceAmbientWithTheLightsScale) {
    start(GetParam());
    RCRef<Node::ILight> fill = light(Node::ILight::Ambient, {}, {0, -1, 0});
    // The ambient is compared as a colour packed into 32 bits. At the intensity of 2 used for the
    // other lights it would be too small to survive the rounding; 100 gives about 0.16 for red.
    fill->setIntensity(100);
    SceneMgr::instance()->addScene(*fill, 0x180, 0, 0, 4);
    // Rendering the scene gathers its ambient light, which begin() then passes on to the device,
    // so it has to come first.
    SceneMgr::instance()->render();
    Node::MeshLights::begin(twoLights());
    const float scale = 0.01f * inverseTwoPi;
    const Color ambient{0, 100 * scale, 50 * scale, 25 * scale};
    EXPECT_EQ(null_->device->renderState(Platform::RenderState::Ambient), ambient.toUInt32());
    Node::MeshLights::end();
    EXPECT_EQ(null_->device->renderState(Platform::RenderState::Ambient), 0u);
}

// Runs each of the tests above at both levels below SM2.
INSTANTIATE_TEST_SUITE_P(Levels, MeshDeviceLightsTest, testing::Values("FFP", "SM1"));

TEST_F(MeshLightsTest, AStaticElementDrawsTheEnvironmentPassOnlyWithASun) {
    start("SM2");
    // A default element counts as static; twoLights() sets the kind to 1 to get a dynamic one.
    DrawElement still;
    RenderContext context;
    context.element = &still;
    Node::MeshLights::begin(context);
    EXPECT_EQ(GeoDrawState::instance().lightPass, GeoDrawState::none);
    EXPECT_EQ(null_->device->renderState(Platform::RenderState::Lighting), 0u);

    // The light existed before but was neither named nor part of the scene. With this name, and
    // added to the scene, it serves as the sun and brings in the environment pass, still without
    // device lighting.
    sun_->setName("env_light");
    SceneMgr::instance()->addScene(*sun_, 0x180, 0, 0, 4);
    Node::MeshLights::begin(context);
    EXPECT_EQ(GeoDrawState::instance().lightPass, GeoDrawState::environment);
    EXPECT_EQ(null_->device->renderState(Platform::RenderState::Lighting), 0u);
}

TEST_F(MeshLightsTest, AStaticElementDrawsWithoutTheAmbientLeftBeforeIt) {
    start("SM2");
    // The ambient is not zero, so the zeros expected below must have been written by begin(). A
    // constant that was left unset would read as empty and fail.
    SceneMgr::instance()->setAmbient({0.5f, 0.25f, 0.125f, 1});
    DrawElement still;
    RenderContext context;
    context.element = &still;
    Node::MeshLights::begin(context);
    expectNear(global("lightClrVS0"), {0, 0, 0, 0});
}

TEST_F(MeshLightsTest, ASelfShadowingElementLitFirstByTheSunReceivesTheSelfMap) {
    start("SM2");
    sun_->setName("env_light");
    SceneMgr::instance()->addScene(*sun_, 0x180, 0, 0, 4);
    Base::RCRef<ISceneMgr::SceneDesc> desc(new ISceneMgr::SceneDesc);
    // These flags and the 0x425 used at the end differ only in the bit 0x40, which is the one that
    // makes the element receive its own shadow map.
    desc->flags = 0x465;
    desc->shadow = new Shadow;
    // A recognisable entry, looked for again in the renderer's transform 3 to show that the
    // shadow's matrix was passed on.
    desc->shadow->textureMatrix.m[3][0] = 0.25f;
    element_.desc = desc;
    RenderContext context = twoLights();
    Node::MeshLights::begin(context);
    EXPECT_EQ(GeoDrawState::instance().shadowTexture, nullptr) << "the spot is the strongest";

    // The lights are listed strongest first. The self map belongs to the sun, so it is used only
    // when the sun leads the list; the light pass is then none.
    context.lights = {sun_.get(), spot_.get(), nullptr, nullptr};
    Node::MeshLights::begin(context);
    EXPECT_EQ(GeoDrawState::instance().shadowTexture, desc->shadow->selfMap);
    EXPECT_EQ(GeoDrawState::instance().lightPass, GeoDrawState::none);
    Matrix4 transform;
    null_->render->getTransform(transform, 3);
    EXPECT_EQ(transform.m[3][0], 0.25f);
    Node::MeshLights::end();
    EXPECT_EQ(GeoDrawState::instance().shadowTexture, nullptr);

    // The element still points to this description, so the changed flags take effect at the next
    // begin().
    desc->flags = 0x425;
    Node::MeshLights::begin(context);
    EXPECT_EQ(GeoDrawState::instance().shadowTexture, nullptr) << "not self-shadowing";
}

// No technique below it looks a shadow map up: the element keeps its lights.
TEST_F(MeshLightsTest, BelowShaderModel2NoElementReceivesTheSelfMap) {
    start("SM1");
    sun_->setName("env_light");
    SceneMgr::instance()->addScene(*sun_, 0x180, 0, 0, 4);
    Base::RCRef<ISceneMgr::SceneDesc> desc(new ISceneMgr::SceneDesc);
    desc->flags = 0x465;
    desc->shadow = new Shadow;
    element_.desc = desc;
    RenderContext context = twoLights();
    // The flags and the light order are those that bring in the self map at SM2, so only the level
    // makes the difference. The light pass stays that of the leading sun.
    context.lights = {sun_.get(), spot_.get(), nullptr, nullptr};
    Node::MeshLights::begin(context);
    EXPECT_EQ(GeoDrawState::instance().shadowTexture, nullptr);
    EXPECT_EQ(GeoDrawState::instance().lightPass, Node::ILight::Directional);
}

TEST_F(MeshLightsTest, AStaticElementFindsNoLightLeftInTheSlots) {
    start("SM2");
    RenderContext context = twoLights();
    Node::MeshLights::begin(context);
    // An empty list would also differ from four zeros, so the constant must be shown to exist
    // before the next check means anything.
    ASSERT_FALSE(global("lightClrPS").empty());
    EXPECT_NE(global("lightClrPS"), Floats(4, 0.0f));
    DrawElement still;
    RenderContext staticContext;
    staticContext.element = &still;
    // There is no end() in between: begin() itself has to clear the colours that the dynamic
    // element left in all four slots.
    Node::MeshLights::begin(staticContext);
    for (const char* colour : {"lightClrPS", "lightClrVS1", "lightClrVS2", "lightClrVS3"})
        EXPECT_EQ(global(colour), Floats(4, 0.0f)) << colour;
}

}  // namespace
