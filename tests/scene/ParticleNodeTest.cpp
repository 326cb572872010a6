/*
 * Takes particle nodes from a saved record to the calls they make on a recording device, and
 * checks their bounds, shadow passes and caster keys on the way. Systems and techniques come from
 * a pack in a temporary folder, and a node looks its system up by name while loading, so the cache
 * has to be filled before the node is made. Nodes are then advanced to create particles and drawn.
 * The tests at the end skip the particle node and check vertices, hues, indices and light values
 * directly.
 */
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"
#include "core/res/ResourceMgr.h"
#include "formats/BytesOut.h"
#include "formats/ParticleWriter.h"
#include "render/BaseTech.h"
#include "render/RTech.h"
#include "render/SceneMgr.h"
#include "render/Shadow.h"
#include "render/ShadowMapKey.h"
#include "support/ResourceFolder.h"
#include "scene/Light.h"
#include "scene/NodeTestSupport.h"
#include "scene/Particle.h"
#include "scene/ParticleLights.h"
#include "scene/ParticleVertices.h"
#include "scene/ParticleTestSupport.h"
#include "support/NullRender.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace {

using Base::RCRef;

// The "particle" technique of each "SHADOW" value given.
using ParticleTechniques = std::map<std::string, Formats::TechniqueFileDesc>;

// Particle systems in the process's cache, as a level's pack would hold them, with the particle
// techniques.
class CachedSystems {
public:
    explicit CachedSystems(const std::map<std::string, RCRef<ParticleSystem>>& systems,
                           const ParticleTechniques& techniques = {}) {
        // Opens the system under the path its name gives. A name the pack doesn't hold fails the
        // test at the open, before the read is judged.
        loaders_->loadParticleSystem = [](const std::string& name) {
            aifstream in;
            EXPECT_TRUE(in.open("bin\\particles\\" + name + ".bin"));
            return RCRef<Base::RCObject>(ParticleSystem::read(in, name).get());
        };
        Formats::PackWriter writer;
        for (const auto& [name, system] : systems)
            writer.addEntry({Base::intValue(resParticle), Base::stringValue(name)},
                            {Formats::encodeParticleSystem(*system)});
        for (const auto& [shadow, technique] : techniques)
            writer.addEntry({Base::intValue(resTechnique), Base::stringValue("particle"),
                             Base::stringValue("SHADOW"), Base::stringValue(shadow)},
                            {Formats::techniqueFileBytes(technique)});
        folder_.writePack("particles", writer);
        pack_ = ResourceMgr::instance().loadPack("particles", false);
    }

private:
    // Members are destroyed in reverse order: the pack is released first, then the loaders, and
    // the folder that holds the pack's file goes last.
    PackFolder folder_;
    ScopedLoaders loaders_;
    RCRef<ResPack> pack_;
};

// A scene record's payload of a particle node.
Formats::Bytes nodeFields(const char* system, const char* texture, int32_t columns, int32_t rows) {
    // The fields have no tags, so their order is the format: two names, then the atlas columns and
    // rows.
    Formats::Bytes bytes;
    Formats::BytesOut out(bytes);
    writeString(out, system);
    writeString(out, texture);
    writeInt32(out, columns);
    writeInt32(out, rows);
    return bytes;
}

// Makes a system that is full soon after it starts. The rate would fill it in a tenth of a second:
// for 50 it is 500 a second, so advancing by 0.5 makes 250 due and the limit keeps 50. Tests can
// therefore rely on an exact count.
RCRef<ParticleSystem> burst(int32_t count) {
    auto system = makeSystem(count, 1);
    auto emitter = makeEmitter(float(count) * 10, 100);
    emitter->params[12] = 0.5f;  // size
    system->emitters.push_back({Base::Name("burst"), emitter});
    return system;
}

class ParticleNodeTest : public NodeTest {
protected:
    // A node loaded from a save of a fresh one: the transform's part, the names and the atlas,
    // then the system's state.
    RCRef<Node::Particle> makeParticle(const RCRef<ParticleSystem>& system, int32_t columns = 1,
                                       int32_t rows = 1) {
        // The system passed in supplies only the saved state. Its definition is looked up in the
        // cache as "sys", so a caller that wants a bound system must first cache one that matches.
        auto node = make<Node::Particle>("particles", "Particle");
        Formats::Bytes bytes;
        Formats::BytesOut out(bytes);
        // The qualified call writes the transform's part alone. A full save of the fresh node
        // would put its own unset names where the test's names have to go.
        node->Node::Transform::save(out);
        const Formats::Bytes fields = nodeFields("sys", "puff", columns, rows);
        bytes.insert(bytes.end(), fields.begin(), fields.end());
        roundTrip(*system)->save(out);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        node->load(in);
        node->update(0);
        return node;
    }
};

}  // namespace

TEST_F(ParticleNodeTest, TwentyThousandParticlesDrawTheBufferFull) {
    NullRender device;
    ResourceFolder resources;
    ASSERT_TRUE(device.render->loadTechLibrary());
    // An empty technique description is enough, because the test looks at the draw call and not at
    // device states.
    TempFolder::writeFile(resources / "bin/PC/sm2/particle.bin", Formats::techniqueFileBytes({}));
    RCRef<Tech> technique(RCRef<BaseTech>(new BaseTech("particle", {}))->createInstance().get());
    CachedSystems cached({{"sys", burst(20000)}});
    auto node = makeParticle(burst(20000));
    ASSERT_TRUE(node->system());
    node->advance(0.5f);
    ASSERT_EQ(node->system()->getParticleCount(), 20000);
    device.device->clearCalls();
    node->drawQuads(technique.get());
    // 65532 vertices are 16383 quads of four, and 32766 triangles are the same quads at two each.
    // The other 3617 of the 20000 particles are left out: there is one draw and no second batch.
    EXPECT_EQ(device.calls({"DrawIndexed"}),
              (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 65532, 0, 32766)"}));
    node->drawQuads(nullptr);  // no technique: nothing
    // The calls were not cleared in between, so a count still at 1 means the second drawQuads
    // added nothing.
    EXPECT_EQ(device.calls({"DrawIndexed"}).size(), 1u);
}

// The shared buffer holds 65536 vertices: a draw hands the device only the quads it draws.
TEST_F(ParticleNodeTest, ADrawLocksOnlyTheVerticesOfItsQuads) {
    NullRender device;
    ResourceFolder resources;
    ASSERT_TRUE(device.render->loadTechLibrary());
    TempFolder::writeFile(resources / "bin/PC/sm2/particle.bin", Formats::techniqueFileBytes({}));
    RCRef<Tech> technique(RCRef<BaseTech>(new BaseTech("particle", {}))->createInstance().get());
    CachedSystems cached({{"sys", burst(50)}});
    auto node = makeParticle(burst(50));
    node->advance(0.5f);
    ASSERT_EQ(node->system()->getParticleCount(), 50);
    node->drawQuads(technique.get());  // makes the shared buffers
    // The counter is a running total. Reading it after the first draw keeps the locks made while
    // setting up the shared buffers out of the difference.
    const uint64_t before = device.device->bytesLocked();
    node->drawQuads(technique.get());
    // From capability level 2 the colours are written as floats, below it as packed words, so the
    // expected size has to follow the device's level.
    const uint32_t stride = device.render->getCapsLevel() >= 2
                                ? ParticleVertices::strideFloatColours
                                : ParticleVertices::stridePackedColours;
    // 50 quads are 200 vertices; locking the whole buffer would count 65536.
    EXPECT_EQ(device.device->bytesLocked() - before, 50u * 4u * stride);
}

// Two applications one after the other: the second device, likely made where the first lay,
// draws from shared buffers made on it, and the first device's went with it (the leak check of
// the sanitizer build sees those).
TEST_F(ParticleNodeTest, EachDeviceDrawsFromSharedBuffersOfItsOwn) {
    ResourceFolder resources;
    TempFolder::writeFile(resources / "bin/PC/sm2/particle.bin", Formats::techniqueFileBytes({}));
    CachedSystems cached({{"sys", burst(50)}});
    // The node is made once and outlives both devices, so anything it kept from the first would
    // show up in the second pass.
    auto node = makeParticle(burst(50));
    node->advance(0.5f);
    // The buffer a call names after its prefix: "vb2" of "SetStreamSource(0, vb2, 0, 28)".
    const auto named = [](const std::string& call, const std::string& prefix) {
        // Takes the text from the end of the prefix up to the next comma or closing bracket, so it
        // works for calls with one argument as well as several.
        return call.substr(prefix.size(), call.find_first_of(",)", prefix.size()) - prefix.size());
    };
    for (int32_t application = 1; application <= 2; ++application) {
        SCOPED_TRACE("application " + std::to_string(application));
        // Declared inside the loop, so the first device is gone before the second is made. The
        // technique is declared after it and is released before it.
        NullRender device;
        ASSERT_TRUE(device.render->loadTechLibrary());
        RCRef<Tech> technique(
            RCRef<BaseTech>(new BaseTech("particle", {}))->createInstance().get());
        node->drawQuads(technique.get());
        const std::vector<std::string> vertices = device.calls({"SetStreamSource(0, "});
        const std::vector<std::string> indices = device.calls({"SetIndices("});
        // Both lists must hold something before back() is used on them; on an empty vector that
        // call is undefined.
        ASSERT_FALSE(vertices.empty());
        ASSERT_FALSE(indices.empty());
        const uint32_t stride = device.render->getCapsLevel() >= 2
                                    ? ParticleVertices::strideFloatColours
                                    : ParticleVertices::stridePackedColours;
        // The start of the call that must have created the bound buffer: its name and its size in
        // bytes. It ends after the size, so the arguments that follow don't matter.
        const std::string madeVertices =
            "CreateVertexBuffer(" + named(vertices.back(), "SetStreamSource(0, ") + ", " +
            std::to_string(ParticleVertices::bufferVertices * stride);
        // An index takes two bytes, hence the factor 2.
        const std::string madeIndices = "CreateIndexBuffer(" + named(indices.back(), "SetIndices(") +
                                        ", " + std::to_string(ParticleVertices::bufferIndices * 2);
        // The calls belong to this pass's device, so exactly one match means the buffer was made
        // on it, and made once. A buffer left from the first device would give no match in the
        // second pass.
        EXPECT_EQ(device.calls({madeVertices}).size(), 1u) << madeVertices;
        EXPECT_EQ(device.calls({madeIndices}).size(), 1u) << madeIndices;
    }
}

TEST_F(ParticleNodeTest, BoundsFollowTheLiveParticlesAndADisabledNodeFreezes) {
    NullRender device;
    auto system = burst(50);
    auto emitter = Base::dynamicRefCast<OmniEmitter>(system->emitters[0].object);
    emitter->params[2] = 2;  // speed
    // The pack is written in this constructor, so the speed has to be set before it; a later
    // change would not reach the node.
    CachedSystems cached({{"sys", system}});
    auto node = makeParticle(system);
    // Before the first step there are no particles, and the box is empty at the origin.
    EXPECT_EQ(node->boundsMin().x, 0);
    EXPECT_EQ(node->boundsMax().x, 0);
    node->setPosition({10, 0, 0}, Node::SpaceLocal);
    node->advance(0.5f);
    const int32_t count = node->system()->getParticleCount();
    ASSERT_GT(count, 0);
    // Starts inside out, so the first particle sets both corners. The box is then widened by 0.5,
    // the size that burst() gives its particles.
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (int32_t i = 0; i < count; ++i) {
        const ::Particle& p = node->system()->getParticles()[i];
        low = {std::min(low.x, p.position.x - 0.5f), std::min(low.y, p.position.y - 0.5f), std::min(low.z, p.position.z - 0.5f)};
        high = {std::max(high.x, p.position.x + 0.5f), std::max(high.y, p.position.y + 0.5f), std::max(high.z, p.position.z + 0.5f)};
    }
    EXPECT_FLOAT_EQ(node->boundsMin().x, low.x);
    EXPECT_FLOAT_EQ(node->boundsMax().y, high.y);
    // At speed 2 a particle gets at most 1 away in half a second, and 0.5 is added for its size,
    // so the low side stays near 8.5. Bounds that ignored the owner's position would lie around 0.
    EXPECT_GT(node->boundsMin().x, 7);  // around the owner at x = 10
    Extents world;
    node->getBounds(world, Node::SpaceWorld, false);
    EXPECT_NEAR(world.transform.translation.x, (low.x + high.x) / 2, 1e-4f);
    Extents local;
    node->getBounds(local, Node::SpaceLocal, false);
    // Particle positions are in world space. The node is moved but not turned or scaled, so its
    // local centre is the world centre minus 10.
    EXPECT_NEAR(local.transform.translation.x, (low.x + high.x) / 2 - 10, 1e-4f);

    // Not subscribed to "execute": an application frame would not move it; advancing is the
    // node's own step, so a frozen node keeps its particles and bounds.
    const Vector3 frozen = node->boundsMax();
    node->disable();
    EXPECT_EQ(node->system()->getParticleCount(), count);
    EXPECT_EQ(node->boundsMax().x, frozen.x);
}

TEST_F(ParticleNodeTest, ReadStateChangesTheNamesWithoutRebinding) {
    NullRender device;
    CachedSystems cached({{"sys", burst(10)}});
    auto node = makeParticle(burst(10));
    IParticleSystem* bound = node->system();
    ASSERT_TRUE(bound);
    Formats::Bytes bytes;
    Formats::BytesOut out(bytes);
    // The state record is shorter than a save: the transform's part and the two names, without the
    // atlas or the system's own state.
    node->Node::Transform::writeState(out);
    writeString(out, "other");
    writeString(out, "spark");
    aimstream in(bytes.data(), int32_t(bytes.size()));
    node->readState(in);
    EXPECT_STREQ(node->getSystemName().c_str(), "other");
    EXPECT_STREQ(node->getTextureName().c_str(), "spark");
    // No system called "other" is cached, yet the node keeps the one it had: reading state changes
    // the stored name and does not look it up.
    EXPECT_EQ(node->system(), bound);
}

TEST_F(ParticleNodeTest, ASystemNotCachedDrawsNothingAndKeepsTheZeroBox) {
    NullRender device;
    // The message appears while the node loads, so capturing has to start before makeParticle.
    testing::internal::CaptureStderr();
    auto node = makeParticle(burst(10));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\"sys\" is not loaded"), std::string::npos);
    EXPECT_FALSE(node->system());
    // Advancing without a system must do nothing, and the box stays at zero.
    node->advance(1);
    EXPECT_EQ(node->boundsMax().x, 0);
}

// The base texture on stage 0; the receiving technique also takes "tShadow" on stage 1, the
// casting one draws with blending on.
class ParticleShadowTest : public ParticleNodeTest {
protected:
    ParticleShadowTest() {
        using Record = DeviceStateRecord;
        // Saved before loadTechLibrary() reads it. Record 2 leaves blending off, while the casting
        // technique overrides that same record with 1, so the blending state shows which technique
        // was applied.
        Formats::saveTechniqueLibrary(
            resources_ / "bin/PC/tech.bin",
            {Record::texture(0, 0), Record::texture(1, 1),
             Record::render(2, Platform::RenderState::AlphaBlendEnable, 0)});
        EXPECT_TRUE(device_.render->loadTechLibrary());
        Formats::TechniqueFileDesc plain;
        plain.namedStates = {{"tBase", Record::texture(0, 0)}};
        Formats::TechniqueFileDesc receive = plain;
        receive.namedStates.push_back({"tShadow", Record::texture(1, 1)});
        Formats::TechniqueFileDesc cast = plain;
        cast.fixedStates = {Record::render(2, Platform::RenderState::AlphaBlendEnable, 1)};
        // Held in an optional because the techniques it caches are put together in this body,
        // after the members have been constructed. The node made further down needs it in place.
        cached_.emplace(std::map<std::string, RCRef<ParticleSystem>>{{"sys", burst(10)}},
                        ParticleTechniques{{"NO", plain}, {"RECEIVE", receive}, {"CAST", cast}});
        SceneMgr::initialize();
        sun_ = make<Node::Light>("env_light", "Light");
        sun_->setLightType(Node::ILight::Directional);
        lamp_ = make<Node::Light>("lamp", "Light");
        lamp_->setLightType(Node::ILight::Point);
        SceneMgr::instance()->addScene(*sun_, 0x180, 0, 0, 4);
        node_ = makeParticle(burst(10));
        node_->advance(0.5f);
    }
    // A destructor's body runs before the members are destroyed, so the scene manager is
    // terminated while the device and the nodes still exist.
    ~ParticleShadowTest() override { SceneMgr::terminate(); }

    // Declared first and therefore destroyed last, after the nodes, the cache and the folder.
    NullRender device_;
    ResourceFolder resources_;
    std::optional<CachedSystems> cached_;
    RCRef<Node::Light> sun_;
    RCRef<Node::Light> lamp_;
    RCRef<Node::Particle> node_;
};

TEST_F(ParticleShadowTest, ASelfShadowingSceneLitFirstByTheSunReceivesItsSelfMap) {
    // Clearing here leaves the textures that the new shadow creates as the first ones in the list
    // read below.
    device_.device->clearCalls();
    RCRef<Shadow> shadow(new Shadow);
    // An offset found nowhere else in the matrix, so the transform expected below can be
    // recognised as this shadow's and not a plain identity.
    shadow->textureMatrix.m[3][0] = 0.25f;
    // The caster map is made first, then the self map: "CreateTexture(<name>, ...".
    const std::vector<std::string> made = device_.calls({"CreateTexture"});
    ASSERT_GE(made.size(), 2u);
    // "CreateTexture(" is 14 characters long, so the name runs from there to the first comma.
    const std::string selfMap = made[1].substr(14, made[1].find(',') - 14);
    struct Case {
        const char* what;
        uint32_t flags;
        bool withShadow;
        Node::ILightSource* first;
        bool receives;
    };
    // Each of the last three cases changes one condition of the first: the leading light, the
    // self-shadowing flag (0x465 and 0x425 differ in bit 0x40) or the shadow itself.
    const Case cases[] = {
        {"a car lit first by the sun", 0x465, true, sun_.get(), true},
        {"lit first by a lamp", 0x465, true, lamp_.get(), false},
        {"no self-shadowing", 0x425, true, sun_.get(), false},
        {"no shadow", 0x465, false, sun_.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RCRef<ISceneMgr::SceneDesc> desc(new ISceneMgr::SceneDesc);
        desc->flags = c.flags;
        if (c.withShadow) desc->shadow = shadow;
        DrawElement element;
        element.kind = 3;
        element.desc = desc;
        RenderContext context;
        context.element = &element;
        context.lightCount = 2;
        // Both lights are present in each case and only their order changes, so having the sun
        // second is not enough to receive the shadow.
        context.lights = {c.first, c.first == sun_.get() ? lamp_.get() : sun_.get()};
        device_.device->clearCalls();
        node_->drawVisible(context);
        // A node that doesn't receive the shadow must still be drawn, once, with the plain
        // technique.
        EXPECT_EQ(device_.calls({"DrawIndexed"}).size(), 1u);
        const std::vector<std::string> shadowMap = device_.calls({"SetTexture(1, " + selfMap + ")"});
        const std::vector<std::string> transform = device_.calls({"SetTransform(16"});
        if (!c.receives) {
            EXPECT_TRUE(shadowMap.empty());
            EXPECT_TRUE(transform.empty());
            continue;
        }
        EXPECT_EQ(shadowMap.size(), 1u);
        ASSERT_EQ(transform.size(), 1u);
        EXPECT_EQ(transform[0], "SetTransform(16, 1 0 0 0 0 1 0 0 0 0 1 0 0.25 0 0 1)");
    }
}

TEST_F(ParticleShadowTest, TheShadowDrawsTheDrawnNodeWithTheCastingTechnique) {
    Node::IDrawable& drawable = *node_;
    device_.device->clearCalls();
    drawable.drawShadowCaster({{0, 10, 0}, nullptr});
    EXPECT_EQ(device_.calls({"DrawIndexed"}).size(), 1u);
    // The library's record has this state at 0, so the 1 comes from the casting technique.
    EXPECT_EQ(device_.device->renderState(Platform::RenderState::AlphaBlendEnable), 1u);

    // With the drawn flag cleared the node is not shown, and it must not leave a shadow either.
    node_->setFlags(0, Node::FlagDrawn, false);
    device_.device->clearCalls();
    drawable.drawShadowCaster({{0, 10, 0}, nullptr});
    EXPECT_TRUE(device_.calls({"DrawIndexed"}).empty());
}

// A shadow map that shows the particles is drawn again when they move.
TEST_F(ParticleShadowTest, WhatTheNodeCastsFollowsItsParticles) {
    // Builds a new key on each call, so two results can differ only through the node's own state.
    const auto cast = [&] {
        ShadowMapKey key;
        node_->addCasterState({{0, 10, 0}, nullptr}, key);
        return key;
    };
    const ShadowMapKey before = cast();
    // Without a step in between the keys must be equal; if they differed, an unchanged shadow map
    // would be redrawn each time.
    EXPECT_EQ(cast(), before);
    node_->advance(0.1f);
    EXPECT_NE(cast(), before);
}

TEST(ParticleVerticesTest, OneParticleAtBothLayouts) {
    // One particle: spin 0.25 turns, size 2, stretch 1.5, opacity 0.5, brightness 1 and 0.5,
    // hue 1/3 (pure green), saturation 1, value 0.8, frame 5.25 in a 4 x 2 atlas.
    auto system = makeSystem(1, 1);
    system->reset();
    Formats::Bytes state;
    Formats::BytesOut out(state);
    ::Particle p;
    p.position = {1, 2, 3};
    p.spin = 0.25f;
    p.lifetime = 100;
    p.current[::Particle::Mass] = 1;
    p.current[::Particle::Size] = 2;
    p.current[::Particle::Stretch] = 1.5f;
    p.current[::Particle::Opacity] = 0.5f;
    p.current[::Particle::Brightness1] = 1;
    p.current[::Particle::Brightness2] = 0.5f;
    p.current[::Particle::Hue] = 1.0f / 3;
    p.current[::Particle::Saturation] = 1;
    p.current[::Particle::Value] = 0.8f;
    p.current[::Particle::Frame] = 5.25f;
    // The state is written by hand so that the particle has exactly the values above: a leading
    // float, the count 1, the particle's floats and two closing words. Loading it brings the
    // particle in without running an emitter.
    writeFloat(out, 0);
    writeUInt32(out, 1);
    float words[::Particle::floatCount];
    // This relies on a particle being nothing but floats, floatCount of them; a larger struct
    // would overrun the array.
    std::memcpy(words, &p, sizeof p);
    for (float w : words) writeFloat(out, w);
    writeUInt32(out, 1);
    writeInt32(out, 0);
    aimstream in(state.data(), int32_t(state.size()));
    system->load(in);

    // A vertex has 17 floats: position 3, two colours of 4, texture coordinates of the current and
    // the next cell 4, corner 2.
    std::vector<float> v(4 * 17);
    ParticleVertices::write(*system, 1, {4, 2}, true, Node::scaleLightColor, v.data());
    // Corner (x, y) turned by a quarter: (y, -x). Cell: column 1, row 1; next: column 2, row 1.
    const float corners[4][2] = {{1.5f * 2, 2}, {3, -2}, {-3, 2}, {-3, -2}};
    // Frame 5.25 lies in cell 5, and with four columns that is column 1, row 1: u from 1/4 to 2/4
    // and v from 1/2 to 1. The next cell, 6, is one column on, which adds 0.25 to u.
    const float cellU[4] = {0.25f, 0.5f, 0.25f, 0.5f}, cellV[4] = {1, 1, 0.5f, 0.5f};
    for (int k = 0; k < 4; ++k) {
        const float* x = &v[size_t(17 * k)];
        // The hue is pure green, so just that channel is filled: value 0.8 * brightness 1 = 0.8 in
        // the first colour and 0.8 * 0.5 = 0.4 in the second.
        const float expected[17] = {1, 2, 3,
                                    0, 0.8f, 0, 0.5f,
                                    0, 0.4f, 0, 0.25f,
                                    cellU[k], cellV[k], cellU[k] + 0.25f, cellV[k],
                                    corners[k][0], corners[k][1]};
        for (int i = 0; i < 17; ++i) EXPECT_NEAR(x[i], expected[i], 1e-5f) << "vertex " << k << " float " << i;
    }
    // Corner (x, y) before the turn: (-s, t), (s, t), (-s, -t), (s, -t); turned to (y, -x).
    EXPECT_NEAR(v[15], 3, 1e-5f);
    // Half width s is the size, 2, and half height t is size * stretch, 3. Corner (-2, 3) turned
    // to (y, -x) becomes (3, 2).
    EXPECT_NEAR(v[16], 2, 1e-5f);

    // The packed layout has 9 words a vertex: position at 0, the two colours at 3 and 4, one pair
    // of texture coordinates at 5 and the corner at 7. It has no coordinates for the next cell.
    std::vector<uint32_t> packed(4 * 9);
    // The second colour goes through the scaler given: here a plain one.
    const auto plainScale = [](const Color& colour, float factor) { return colour.scale(factor); };
    ParticleVertices::write(*system, 1, {4, 2}, false, plainScale, packed.data());
    EXPECT_EQ(packed[3], (Color{0.5f, 0, 0.8f, 0}.toUInt32()));
    EXPECT_EQ(packed[4], (Color{0, 0, 0.2f, 0}.toUInt32()));
    float uv[2];
    // The floats lie in an array of integers; copying their bytes avoids reading them through a
    // pointer of the wrong type.
    std::memcpy(uv, &packed[5], 8);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 1);
    float corner[2];
    std::memcpy(corner, &packed[7], 8);
    EXPECT_NEAR(corner[0], 2, 1e-5f);  // t = s at this level
    EXPECT_NEAR(corner[1], 2, 1e-5f);
}

TEST(ParticleVerticesTest, HueSectors) {
    struct Case {
        float h, s, v;
        Color expected;
    };
    // Colours are given as alpha, red, green, blue. Hue -0.5 wraps to 0.5, and saturation 0 gives
    // grey whatever the hue. Hue 1/12 is halfway through the first sixth, so with saturation 0.5
    // green is 1 - 0.5 * 0.5 = 0.75 and blue 1 - 0.5 = 0.5.
    const Case cases[] = {
        {0, 1, 1, {0, 1, 0, 0}},        {1.0f / 6, 1, 1, {0, 1, 1, 0}},
        {0.5f, 1, 1, {0, 0, 1, 1}},     {2.0f / 3, 1, 1, {0, 0, 0, 1}},
        {5.0f / 6, 1, 1, {0, 1, 0, 1}}, {0.25f, 0, 0.6f, {0, 0.6f, 0.6f, 0.6f}},
        {-0.5f, 1, 1, {0, 0, 1, 1}},    {1.0f / 12, 0.5f, 1, {0, 1, 0.75f, 0.5f}},
    };
    for (const Case& c : cases) {
        const Color got = ParticleVertices::fromHsv(c.h, c.s, c.v);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.h;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.h;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.h;
    }
}

TEST(ParticleVerticesTest, QuadIndices) {
    std::vector<uint16_t> indices(ParticleVertices::bufferIndices);
    ParticleVertices::writeQuadIndices(indices.data());
    // Two triangles share the edge between vertices 1 and 2, and each further quad adds 4 to the
    // indices.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    // The last quad starts at vertex 65532 and ends at 65535, the largest value a 16-bit index can
    // hold.
    EXPECT_EQ(indices.back(), 65535);
}

TEST_F(NodeTest, ParticleLightsGoToViewSpaceAndEmptySlotsAreNeutral) {
    NullRender device;
    Matrix4 view = Matrix4::identity;
    view.m[3][0] = -5;  // the camera at x = 5
    // The view has to be set before the lights are bound, since they are converted with it: x 7 -
    // 5 = 2, while y stays 1.
    device.render->setTransform(1, view);
    auto light = make<Node::Light>("sun", "Light");
    light->setLightType(2);
    light->setLightPosition({7, 1, 0}, Node::SpaceWorld);
    light->setColor({1, 0.5f, 0.25f, 1});
    light->setIntensity(2);
    Node::ILightSource* lights[1] = {light.get()};
    Node::bindParticleLights(*device.render, lights, 1, {}, Node::scaleLightColor);
    Base::Variant value;
    ASSERT_TRUE(device.render->getGlobal(Base::Name("lightPosVS1"), value));
    const Vector3 position = value.asVector3();
    EXPECT_NEAR(position.x, 2, 1e-5f);
    EXPECT_NEAR(position.y, 1, 1e-5f);
    ASSERT_TRUE(device.render->getGlobal(Base::Name("lightClrVS1"), value));
    // A single light was given, so slot 4 is empty. It must still be set, here with a direction
    // along z, so that a shader reading it doesn't get values from an earlier draw.
    ASSERT_TRUE(device.render->getGlobal(Base::Name("lightDirVS4"), value));
    const Vector3 neutral = value.asVector3();
    EXPECT_EQ(neutral.z, 1);
    ASSERT_TRUE(device.render->getGlobal(Base::Name("lightSC0VS2"), value));
}
