/*
 * Drives a CarCamera through its modes, its follow placement, its angle decomposition and its
 * saved form. The tests that need a car build one by writing a scene record to memory and loading
 * it into a spawned root, so the camera finds its static cameras as nodes of a live scene. Mode
 * and binding go through callMethod by name, while follow is called directly and judged by the
 * rows of the camera's matrix: rows 0 to 2 are its axes, row 3 its position.
 */
#include "car/CarCamera.h"
#include "core/base/Streams.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "formats/SceneRecordWriter.h"
#include "scene/Transform.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Vector3 rowOf(const Matrix4& m, int32_t i) {
    return {m.m[i][0], m.m[i][1], m.m[i][2]};
}

// A live car scene: its root at a place, a "Chassis" and the given number of "staticCamera"s.
struct CarSceneFixture {
    explicit CarSceneFixture(int32_t staticCameras) {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        handle = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        root = Base::dynamicRefCast<Node::ITransform>(handle->getEntity());
        Formats::SceneNodeDesc scene;
        scene.name = "car";
        for (int32_t i = 0; i < staticCameras; ++i) {
            Formats::SceneNodeDesc camera;
            camera.type = "Camera";
            camera.name = "staticCamera";
            camera.payload = Formats::SceneCameraDesc{};
            scene.children.push_back(camera);
        }
        std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, scene); });
        // The stream is built on the buffer above, so the bytes have to stay alive until loadScene
        // has read the record.
        aimstream in(bytes.data(), int32_t(bytes.size()));
        root->loadScene(in, Entity::Fresh, Base::Name());
        for (int32_t i = 0; i < staticCameras; ++i) cameras.push_back(root->getChild(i));
        Transform placed;
        placed.translation = {10, 0, 20};
        placed.flags = Transform::Translated;
        root->setTransform(placed, Node::SpaceLocal);
        root->execute();
    }

    ~CarSceneFixture() {
        // The references are let go from the children up to the handle, and only then is the
        // entity manager taken away.
        cameras.clear();
        root = nullptr;
        handle = nullptr;
        EntityMng::setInstance(nullptr);
    }

    Base::RCRef<HEntity> handle;
    Base::RCRef<Node::ITransform> root;
    std::vector<Base::RCRef<Node::ITransform>> cameras;
};

std::string modeOf(CarCamera& camera) {
    Base::Variant result;
    camera.callMethod(Base::Name("getMode"), nullptr, &result);
    // A result that is no string becomes empty text, which matches none of the expected mode
    // names, so a failed call shows up as a wrong mode.
    return result.tag() == Base::Variant::String ? result.asText() : "";
}

void bind(CarCamera& camera, const Base::RCRef<Base::Object>& target) {
    Base::VariantList arguments(1);
    arguments[0].setObject(target);
    Base::Variant result;
    camera.callMethod(Base::Name("bind"), &arguments, &result);
}

TEST(CarCameraTest, AFreshCameraFollows) {
    CarCamera camera;
    camera.create();
    EXPECT_EQ(modeOf(camera), "follow");
}

TEST(CarCameraTest, TheModeCyclesThroughEveryStaticCameraOfTheCar) {
    for (int32_t count : {2, 0}) {
        SCOPED_TRACE(count);
        CarSceneFixture car(count);
        CarCamera camera;
        camera.create();
        bind(camera, car.handle);
        std::vector<std::string> modes;
        std::vector<Node::ITransform*> found;
        // One full cycle takes a press for each static camera plus three for third person, free
        // and follow. With two cameras that makes five presses: thirdPerson, firstPerson twice,
        // free, follow. With none, first person is skipped altogether.
        for (int32_t press = 0; press < count + 3; ++press) {
            camera.advanceMode();
            modes.push_back(modeOf(camera));
            if (camera.mode == CarCamera::FirstPerson) found.push_back(camera.staticCamera.get());
        }
        std::vector<std::string> expected = {"thirdPerson"};
        for (int32_t i = 0; i < count; ++i) expected.push_back("firstPerson");
        expected.insert(expected.end(), {"free", "follow"});
        EXPECT_EQ(modes, expected);
        ASSERT_EQ(found.size(), size_t(count));
        // The cameras have to come up in the order of the root's children, each exactly once.
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(found[size_t(i)], car.cameras[size_t(i)].get());
    }
}

TEST(CarCameraTest, FollowTrailsSixMetresFromTheTargetOnASlopeOfOneFifth) {
    CarSceneFixture car(0);
    CarCamera camera;
    camera.create();
    // The camera where it was: to the car's right and below it.
    camera.matrix.m[3][0] = 30;
    camera.matrix.m[3][1] = -5;
    camera.matrix.m[3][2] = 20;
    // Only the horizontal direction to the old position counts. It is +x here, so with length 6
    // and slope 0.2 the offset is 6 / sqrt(1.04) = 5.88 along x and 1.18 up, and the camera ends
    // near (15.88, 0.78, 20), above the target although it began below it.
    camera.follow(*car.root);
    // No "Chassis": the target is 0.4 m below the root.
    const Vector3 target{10, -0.4f, 20};
    const Vector3 offset = rowOf(camera.matrix, 3) - target;
    EXPECT_NEAR(offset.length(), 6, 1e-5f);
    EXPECT_NEAR(offset.y / offset.x, 0.2f, 1e-5f);
    EXPECT_NEAR(offset.z, 0, 1e-5f);
    // Looking at the target, level sideways.
    EXPECT_NEAR(rowOf(camera.matrix, 2).dot(offset.normalized()), -1, 1e-5f);
    EXPECT_NEAR(rowOf(camera.matrix, 0).y, 0, 1e-6f);
    EXPECT_GT(rowOf(camera.matrix, 1).y, 0);
}

TEST(CarCameraTest, FollowWithNoHorizontalOffsetTrailsBehindTheCar) {
    CarSceneFixture car(0);
    CarCamera camera;
    camera.create();
    camera.matrix.m[3][0] = 10;
    camera.matrix.m[3][1] = 50;
    camera.matrix.m[3][2] = 20;
    // The camera stands straight above the car, so there is no horizontal direction to keep. The
    // car is moved but not turned, which makes behind it the side of smaller z.
    camera.follow(*car.root);
    EXPECT_LT(rowOf(camera.matrix, 3).z, 20);
    EXPECT_NEAR(rowOf(camera.matrix, 3).x, 10, 1e-5f);
}

TEST(CarCameraTest, AFreshlyBoundCameraStartsBehindTheCarThoughTheOriginIsAhead) {
    CarSceneFixture car(0);
    Transform placed;
    placed.translation = {10, 0, -20};
    placed.flags = Transform::Translated;
    car.root->setTransform(placed, Node::SpaceLocal);
    car.root->execute();
    CarCamera camera;
    camera.create();
    Base::VariantList arguments(1);
    // The argument stays a default Variant, since follow gets the car directly. What matters is
    // that binding makes the next follow choose its side afresh. Going by a camera at the origin,
    // it would end up ahead of the car, at z above -20.
    camera.callMethod(Base::Name("bind"), &arguments, nullptr);
    camera.follow(*car.root);
    EXPECT_LT(rowOf(camera.matrix, 3).z, -20);
    // Then it keeps its side.
    camera.follow(*car.root);
    EXPECT_LT(rowOf(camera.matrix, 3).z, -20);
}

TEST(CarCameraTest, AnglesComeBackFromTheFreeRotation) {
    struct Case {
        float a, b;
    };
    for (const Case& c : {Case{0.3f, -1.2f}, Case{-0.7f, 2.5f}, Case{0, 0}}) {
        const std::array<float, 3> angles =
            CarCamera::decompose(CarCamera::freeRotation(c.a, c.b));
        EXPECT_NEAR(angles[0], c.a, 1e-5f);
        EXPECT_NEAR(angles[1], c.b, 1e-5f);
        EXPECT_NEAR(angles[2], 0, 1e-5f);
    }
    // Looking straight down: the heading folds into the roll.
    const std::array<float, 3> down =
        CarCamera::decompose(CarCamera::freeRotation(float(M_PI / 2), 0.4f));
    EXPECT_NEAR(down[0], float(M_PI / 2), 1e-5f);
    EXPECT_EQ(down[1], 0);
}

TEST(CarCameraTest, SaveAndLoadKeepModeMatrixAndAngles) {
    CarCamera camera;
    camera.mode = CarCamera::Free;
    camera.matrix.m[3][1] = 12;
    camera.angles = {0.1f, 0.2f, 0.3f};
    camera.savedParam = 4;
    auto bytes = encodedBytes([&](aostream& out) { camera.save(out); });
    // The exact size pins the saved layout: 64 bytes are the sixteen floats of the matrix and 12
    // the three angles.
    EXPECT_EQ(bytes.size(), 4u + 64 + 4 + 4 + 12);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    CarCamera loaded;
    loaded.load(in);
    EXPECT_EQ(loaded.mode, CarCamera::Free);
    EXPECT_EQ(loaded.matrix.m[3][1], 12);
    EXPECT_EQ(loaded.angles, camera.angles);
    EXPECT_EQ(loaded.savedParam, 4);
}

}  // namespace
