/*
 * Drives a box mesh through its visible, shadow, projected and light passes and its picking and
 * sphere queries, and checks what comes out of each. The fixture caches the box and clears the
 * global draw count; a test calls one pass and then reads draws(), which also resets the count for
 * the next pass. Index buffers are counted in the null renderer's call log, which keeps growing,
 * so tests compare it with a size taken earlier. An unmoved box has its front face at z = -1, and
 * many of the distances below are measured to that face.
 */
#include "formats/SceneRecordWriter.h"
#include "render/GeoClipVol.h"
#include "render/GeoSrv.h"
#include "render/IGEO.h"
#include "render/SceneMgr.h"
#include "render/ShadowMapKey.h"
#include "scene/Light.h"
#include "scene/MeshTestSupport.h"
#include "scene/SphereQuery.h"
#include "support/EncodedBytes.h"

#include <cmath>

namespace {

using Node::SpaceWorld;

class MeshDrawTest : public MeshTest {
protected:
    // The mesh must be cached before makeMesh("box") is called. The box spans -1 to 1 on each
    // axis. The draw count lives in a global state that outlasts a test, so it is cleared here.
    MeshDrawTest() {
        cacheMeshes({{"box", boxMesh({1, 1, 1})}});
        GeoDrawState::instance().drawCount = 0;
    }

    // Part draws the service was asked for since the last call.
    int32_t draws() { return std::exchange(GeoDrawState::instance().drawCount, 0); }

    static ::Transform at(const Vector3& position) {
        ::Transform t;
        t.translation = position;
        // The flags state which parts of the transform are in use, so they are set together with
        // the field; a test that changes the matrix adds its own flag.
        t.flags = ::Transform::Translated;
        return t;
    }

    RenderContext context(const Vector3& camera = {}) {
        RenderContext c;
        c.cameraPosition = camera;
        return c;
    }
};

// The camera's four side planes are read the same way by the sphere test, the mesh's cull and
// the part cull: a sphere just inside a plane is drawn by all three, one just outside by none.
TEST_F(MeshDrawTest, FrustumSidesAgreeForTheSphereTestTheMeshAndItsParts) {
    Matrix4 camera = lookAtMatrix({5, 2, -7}, Vector3{0.3f, -0.2f, 1}.normalized(), Vector3::unitY);
    // lookAtMatrix gives a view; the camera is its placement.
    Matrix4 placement;
    // The view's rotation is orthonormal, so its transpose is its inverse. That gives the camera's
    // axes in the world, and the eye then goes into the translation row.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) placement.m[r][c] = camera.m[c][r];
    const Vector3 eye{5, 2, -7};
    placement.m[3][0] = eye.x;
    placement.m[3][1] = eye.y;
    placement.m[3][2] = eye.z;
    null.render->setCamera(1.2f, 1, 100, placement);
    const FrustumPlane* planes = null.render->getFrustumPlanes();

    Base::RCRef<Node::Mesh> mesh = makeMesh("box");
    IGEO& geometry = *mesh->getGeometry()->geometry;
    // The box's corners are sqrt(3) from its centre, so this is the radius of its bounding sphere,
    // and the sphere test and the mesh's cull are given the same size.
    const float radius = std::sqrt(3.0f);
    // A point on the view axis, 20 in front of the eye, serves as a known inside point for all
    // four planes.
    const Vector3 ahead = eye + Vector3{0.3f, -0.2f, 1}.normalized() * 20;
    for (int i = 0; i < 4; ++i) {
        const Vector3 n{planes[i].a, planes[i].b, planes[i].c};
        ASSERT_NEAR(n.length(), 1, 1e-5) << "plane " << i;
        // A plane holds the points where n.dot(p) equals d. The inside is where the difference is
        // positive, and the steps below rely on that sign.
        EXPECT_GT(n.dot(ahead) - planes[i].d, 0) << "plane " << i << " faces inwards";
        // Removing the signed distance along the normal projects the inside point onto the plane.
        const Vector3 onPlane = ahead - n * (n.dot(ahead) - planes[i].d);
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(std::to_string(i) + (inside ? " inside" : " outside"));
            // The centre lies outside the plane in both cases. At radius - 0.05 the sphere still
            // pokes 0.05 through it and counts as visible; at radius + 0.05 it misses by as much.
            const Vector3 centre = onPlane - n * (inside ? radius - 0.05f : radius + 0.05f);
            EXPECT_EQ(null.render->isSphereVisible(centre.x, centre.y, centre.z, radius), inside);

            mesh->setTransform(at(centre), Node::SpaceLocal);
            // Discards any draws counted so far, so that the next reading covers drawVisible
            // alone.
            draws();
            mesh->drawVisible(context(eye));
            EXPECT_EQ(draws() > 0, inside);

            std::array<GeoPlane, 4> local;
            for (size_t k = 0; k < 4; ++k) {
                const Vector3 m{planes[k].a, planes[k].b, planes[k].c};
                // Moves the plane into the mesh's space. The mesh is only translated, so the
                // normal stays and d drops by m.dot(centre); the eye is shifted by the same amount
                // below.
                local[k] = {m, planes[k].d - m.dot(centre)};
            }
            // Calling the geometry directly leaves out the mesh's own cull, so this result comes
            // from the part cull alone.
            geometry.drawParts(local, {}, eye - centre);
            EXPECT_EQ(draws() > 0, inside);
        }
    }
}

// No setCamera call is made here, and a box a million units away is still drawn.
TEST_F(MeshDrawTest, WithoutACameraNothingIsCulled) {
    Base::RCRef<Node::Mesh> mesh = makeMesh("box");
    mesh->setTransform(at({1e6f, -1e6f, 0}), Node::SpaceLocal);
    mesh->drawVisible(context());
    EXPECT_EQ(draws(), 1);
}

// A node that is not drawn, or hidden, still casts its shadow; the caster pass culls the other
// winding, as a mirrored world matrix does, and the two together cull the usual one again.
TEST_F(MeshDrawTest, CullModesAndTheShadowCasterIgnoringTheDrawnFlag) {
    ::Transform mirrored = at({0, 0, 5});
    // One negative axis gives the matrix a negative determinant, which reverses the winding of
    // every triangle.
    mirrored.matrix.m[0][0] = -1;
    mirrored.flags |= ::Transform::Scaled;
    // The cullMode of a row is the mode left by the last pass that set one. A row without a caster
    // shows the visible pass, and a caster row shows the shadow pass.
    struct Case {
        const char* name;
        ::Transform world;
        bool drawn;
        bool caster;
        int32_t visibleDraws;
        int32_t cullMode;
    };
    const Case cases[] = {
        {"drawn", at({0, 0, 5}), true, false, 1, GeoSrv::cullCounterClockwise},
        {"mirrored", mirrored, true, false, 1, GeoSrv::cullClockwise},
        {"caster", at({0, 0, 5}), true, true, 1, GeoSrv::cullClockwise},
        {"mirrored caster", mirrored, true, true, 1, GeoSrv::cullCounterClockwise},
        {"not drawn", at({0, 0, 5}), false, false, 0, GeoSrv::cullNone},
        {"not drawn caster", at({0, 0, 5}), false, true, 0, GeoSrv::cullClockwise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Base::RCRef<Node::Mesh> mesh = makeMesh("box");
        mesh->setTransform(c.world, Node::SpaceLocal);
        if (!c.drawn) mesh->setFlags(0, Node::FlagDrawn, false);
        GeoSrv& service = *mesh->getGeometry()->service;
        // Starting from cullNone makes a pass that sets no mode recognisable: the row that is not
        // drawn keeps this value.
        service.setCullMode(GeoSrv::cullNone);
        mesh->drawVisible(context());
        EXPECT_EQ(draws(), c.visibleDraws);
        if (c.caster) {
            // Reset again, so that the mode read at the end cannot be one left by the visible
            // pass.
            service.setCullMode(GeoSrv::cullNone);
            // The null volume means the caster is not limited to a region, and one draw is
            // expected even for a node that is not drawn.
            mesh->drawShadowCaster({{0, 10, 0}, nullptr});
            EXPECT_EQ(draws(), 1);
            EXPECT_FALSE(GeoDrawState::instance().shadowCasting);
        }
        EXPECT_EQ(service.cullMode(), c.cullMode);
    }
}

// A mesh that its animation hides draws nothing for the scene but still casts its shadow.
TEST_F(MeshDrawTest, AnimatedVisibilityHidesTheMeshButNotItsShadow) {
    FakeAnimation show;
    show.objects = {{"boxObject", at({0, 0, 5}), {{"visibility", 0.0f}}}};
    // The rig finds its animation by the name "show", so the cache has to be filled before the
    // scene is loaded.
    CachedAnimations cached{{{"show", show}}};
    Formats::SceneNodeDesc rig;
    rig.animName = "show";
    Formats::SceneNodeDesc box;
    box.type = "Mesh";
    box.name = "box";
    box.animObject = "boxObject";
    // The drawn flag is set, so only the animated visibility of 0 can hide the box.
    box.flags = Node::FlagDrawn | Node::FlagPickable | Node::FlagQueryable;
    box.payload = Formats::SceneMeshDesc{"box", ""};
    rig.children = {box};
    const std::vector<uint8_t> bytes =
        encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, rig); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    Base::RCRef<Node::Transform> root = make("root");
    root->loadScene(in, Entity::Fresh, Base::Name());
    int32_t position = 0;
    Base::RCRef<Node::Mesh> mesh =
        Base::dynamicRefCast<Node::Mesh>(root->findNextByName(position, "box", -1));
    // Without its geometry the mesh would draw nothing and the check for 0 draws would pass for
    // the wrong reason.
    ASSERT_TRUE(mesh && mesh->getGeometry());

    // Running the tree applies the visibility channel to the mesh; a changed channel value takes
    // another execute() to show.
    root->execute();
    mesh->drawVisible(context());
    EXPECT_EQ(draws(), 0);
    mesh->drawShadowCaster({{0, 10, 0}, nullptr});
    EXPECT_EQ(draws(), 1);

    CachedAnimations::of(*root).objects[0].channels["visibility"] = 1;
    root->execute();
    mesh->drawVisible(context());
    EXPECT_EQ(draws(), 1);
}

// A shadow map that shows the mesh is drawn again when a part of its geometry is set (a car's
// damage shows other parts).
TEST_F(MeshDrawTest, WhatTheMeshCastsFollowsTheEditsOfItsGeometry) {
    Base::RCRef<Node::Mesh> mesh = makeMesh("box");
    const auto cast = [&] {
        ShadowMapKey key;
        mesh->addCasterState({{0, 10, 0}, nullptr}, key);
        return key;
    };
    const ShadowMapKey before = cast();
    EXPECT_EQ(cast(), before);
    IGEO& geometry = *mesh->getGeometry()->geometry;
    // The part is replaced by itself. The key still has to change, so it follows the fact that a
    // part was set and not a comparison of contents.
    geometry.setPart(0, geometry.part(0));
    EXPECT_NE(cast(), before);
}

// Only the triangles the volume reaches are drawn, from one index buffer that grows when a draw
// needs more and is otherwise reused; a volume that reaches nothing asks for no buffer.
TEST_F(MeshDrawTest, ProjectedDrawsShareOneGrowingIndexBuffer) {
    Base::RCRef<Node::Mesh> mesh = makeMesh("box");
    const Vector3 eye{0, 0, -10};
    auto sphere = [](const Vector3& centre, float radius) {
        GeoClipSphere volume;
        volume.centre = centre;
        volume.radius = radius;
        return volume;
    };
    auto indexBuffers = [this] { return null.calls({"CreateIndexBuffer"}).size(); };
    // Taken after the mesh is made, so that buffers created while loading it do not count.
    const size_t before = indexBuffers();

    // The sphere reaches from z = -2.1 to -0.9 and so crosses the front face at -1. The next one
    // also ends at -0.9 and again needs two triangles, which fit into the buffer made here.
    mesh->drawProjected(sphere({0, 0, -1.5f}, 0.6f), eye);  // the front face only
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(indexBuffers(), before + 1);

    mesh->drawProjected(sphere({0, 0, -1.2f}, 0.3f), eye);
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(indexBuffers(), before + 1);

    // Three faces are six triangles, or 18 indices against the 6 of a single face, so the buffer
    // has to grow.
    mesh->drawProjected(sphere({0, 0, 0}, 5), {-10, 10, -10});  // three faces look at that eye
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(indexBuffers(), before + 2);

    mesh->drawProjected(sphere({50, 0, 0}, 5), eye);
    EXPECT_EQ(draws(), 0);
    EXPECT_EQ(indexBuffers(), before + 2);

    GeoClipCapsule capsule;
    capsule.set({0, 0, 1}, {0, 0, -1}, 0.5f);
    mesh->drawShadowCaster({eye, &capsule});
    EXPECT_EQ(draws(), 1);
    EXPECT_FALSE(GeoDrawState::instance().shadowCasting);
}

// A point light of intensity 1 falling off as 1 / (1 + d^2) reaches 3 m at the threshold 0.1.
TEST_F(MeshDrawTest, LightPassesDrawWithinTheLightsRange) {
    Base::RCRef<Node::Mesh> mesh = makeMesh("box");
    Base::RCRef<Node::Light> lamp = make<Node::Light>("lamp", "Light");
    lamp->setIntensity(1);
    lamp->setAttenuation(1, 0, 1);
    lamp->setPosition({0, 0, -3.5f}, SpaceWorld);
    // The lamp is 2.5 in front of the face. At threshold 0.1, 1 + d^2 = 10 gives a range of 3,
    // which reaches it; at 0.2 the range is 2 and falls short. An intensity of 1 never gets to the
    // threshold 2, so that range is 0. The rows share one lamp, and the directional type resets
    // the attenuation, so the rows that need the falloff come first.
    struct Case {
        const char* name;
        int32_t type;
        float threshold;
        int32_t draws;
    };
    const Case cases[] = {
        {"point in range", Node::ILight::Point, 0.1f, 1},
        {"spot in range", Node::ILight::Spot, 0.1f, 1},
        {"point out of range", Node::ILight::Point, 0.2f, 0},
        {"range 0", Node::ILight::Point, 2, 0},
        {"directional", Node::ILight::Directional, 0.1f, 0},
        {"ambient", Node::ILight::Ambient, 0.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lamp->setLightType(c.type);
        const size_t buffers = null.calls({"CreateIndexBuffer"}).size();
        mesh->drawLightPass(*lamp, c.threshold, {0, 0, -10});
        EXPECT_EQ(draws(), c.draws);
        if (c.draws == 0) {
            // A pass that draws nothing must not create an index buffer either.
            EXPECT_EQ(null.calls({"CreateIndexBuffer"}).size(), buffers);
        }
    }
}

// Each shadow falling on a static element draws the triangles its receive volume reaches with
// the caster map, which is released after the pass.
TEST_F(MeshDrawTest, ShadowPassesDrawWhereTheReceiveVolumeReaches) {
    Base::RCRef<Node::Mesh> mesh = makeMesh("box");
    Base::RCRef<Shadow> near(new Shadow), far(new Shadow);
    near->receiveVolume.set({0, 0, 1}, {0, 0, -11.2f}, 0.5f);  // reaches the front face
    far->receiveVolume.set({0, 0, 1}, {50, 0, 0}, 0.5f);
    DrawElement element;
    RenderContext c = context({0, 0, -10});
    // The context keeps a pointer to the element, so the shadow list exchanged in each round is
    // seen without building a new context.
    c.element = &element;
    // Each entry of the list is handled by itself: the same shadow listed twice draws twice, and
    // one that reaches nothing adds no draw.
    const std::pair<std::vector<Base::RCRef<Shadow>>, int32_t> cases[] = {
        {{}, 0}, {{near}, 1}, {{far}, 0}, {{near, far, near}, 2}};
    for (const auto& [shadows, expected] : cases) {
        element.shadows = shadows;
        mesh->drawShadowPasses(c);
        EXPECT_EQ(draws(), expected) << shadows.size();
        EXPECT_EQ(GeoDrawState::instance().shadowTexture, nullptr);
    }
}

TEST_F(MeshDrawTest, PicksTheNearestMeshOfTheTreeWhenPickable) {
    Base::RCRef<Node::Transform> root = make("root");
    Base::RCRef<Node::Mesh> far = makeMesh("box");
    far->setParent(root);
    far->setTransform(at({0, 0, 10}), Node::SpaceLocal);
    Base::RCRef<Node::Mesh> near = makeMesh("box");
    near->setParent(far);
    near->setTransform(at({0, 0, -5}), Node::SpaceLocal);  // at 5 in the world

    // The near box, at 5 in the world, has its front face at z = 4, and 4 / 20 = 0.2. With it out
    // of the pick, the far box answers with its face at 9, or 0.45. A result of 2 means no hit.
    EXPECT_NEAR(root->rayPick({0, 0, 0}, {0, 0, 20}), 0.2f, 1e-5);
    EXPECT_EQ(root->getPicked().get(), near.get());

    near->setFlags(0, Node::FlagPickable, false);
    EXPECT_NEAR(root->rayPick({0, 0, 0}, {0, 0, 20}), 0.45f, 1e-5);
    EXPECT_EQ(root->getPicked().get(), far.get());

    EXPECT_EQ(root->rayPick({5, 0, 0}, {5, 0, 20}), 2.0f);
    far->setFlags(0, Node::FlagPickable, false);
    EXPECT_EQ(root->rayPick({0, 0, 0}, {0, 0, 20}), 2.0f);
}

TEST_F(MeshDrawTest, SphereQueriesHandTheReachedTrianglesToTheCollector) {
    struct Case {
        const char* name;
        Vector3 centre;
        float radius;
        std::vector<GeoPlane> planes;
        bool queryable;
        int32_t triangles;
    };
    // The box at z = 10 has its front face at 9. A radius of 1 around 8.5 crosses it and yields
    // its two triangles; 7.5 + 1.2 = 8.7 falls short. The plane in the clipped row has the whole
    // face on its positive side and leaves nothing of it. The last sphere holds all six faces, and
    // faces turned away count as well.
    const Case cases[] = {
        {"front face", {0, 0, 8.5f}, 1, {}, true, 2},
        {"not queryable", {0, 0, 8.5f}, 1, {}, false, 0},
        {"short of the face", {0, 0, 7.5f}, 1.2f, {}, true, 0},
        {"far away", {0, 40, 0}, 3, {}, true, 0},
        {"clipped away", {0, 0, 8.5f}, 1, {{{0, 0, 1}, 0}}, true, 0},
        {"whole box", {0, 0, 10}, 3, {}, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Base::RCRef<Node::Transform> root = make("root");
        Base::RCRef<Node::Mesh> mesh = makeMesh("box");
        mesh->setParent(root);
        mesh->setTransform(at({0, 0, 10}), Node::SpaceLocal);
        if (!c.queryable) mesh->setFlags(0, Node::FlagQueryable, false);
        int32_t collected = 0;
        Node::SphereQuery query{c.centre, c.radius, c.planes,
                                [&](const float*, int32_t count, uint32_t) {
                                    // The collector is called once per triangle reached, and what
                                    // is left of one after clipping still has at least three
                                    // corners.
                                    EXPECT_GE(count, 3);
                                    ++collected;
                                    return true;
                                }};
        EXPECT_FALSE(root->querySphere(query));
        EXPECT_EQ(collected, c.triangles);
        // The mesh is expected here in every row, also where nothing was collected, so the picked
        // node does not tell whether the query reached anything.
        EXPECT_EQ(root->getPicked().get(), mesh.get());
    }
}

}  // namespace
