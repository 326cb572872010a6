/*
 * Lets tests create game objects by class name and set them up from an encoded stream, over a flat
 * ground in a real physics world. The fixture installs the entity manager and the world before a
 * test and takes both down afterwards; in between, make() spawns an object, writes the bytes it
 * expects and runs its init.
 */
#pragma once

#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/SimpleObj.h"
#include "physics/LevelMeshSupport.h"
#include "physics/PhysWorld.h"
#include "scene/Transform.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A model node with a half-metre box for bounds, as a crate's mesh gives.
class WorldObjectTestBox : public Node::Transform {
    BASE_OBJECT(WorldObjectTestBox)
public:
    Base::RCRef<Base::Object> clone() const override { return new WorldObjectTestBox; }
    // Always a cube one metre wide, whatever the arguments, so a test can work out contacts by
    // hand.
    void getBounds(Extents& out, int32_t, bool) override {
        out = Extents{};
        out.halfExtents = {0.5f, 0.5f, 0.5f};
    }
};

inline ::Transform placedAt(const Vector3& at) {
    ::Transform t;
    t.translation = at;
    t.flags = ::Transform::Translated;
    return t;
}

// Objects made by their class names, over a created physics world whose ground is a plane at
// y 0, 600 m across.
class WorldObjectsTest : public testing::Test {
protected:
    // The ground can join the scene only once create() has made the world.
    WorldObjectsTest() {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        world->create();
        world->scene()->addShape(ground.shape);
    }
    ~WorldObjectsTest() override {
        // Entities go first, while world and manager still exist; then the rest is undone in
        // reverse order.
        handles.clear();
        world->scene()->removeShape(ground.shape);
        world->destroy();
        EntityMng::setInstance(nullptr);
    }

    // A new object of that class whose "res" names the model's type; neither updated nor enabled.
    template <class T = SimpleObj>
    Base::RCRef<T> make(const char* className, const char* modelType = "WorldObjectTestBox",
                        const std::vector<float>& extra = {}) {
        Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name(className), nullptr, 1);
        handles.push_back(handle);
        Base::RCRef<T> object = Base::dynamicRefCast<T>(handle->getEntity());
        EXPECT_TRUE(object) << className;
        // A wrong class name or type fails the test and returns null, so callers must check before
        // use.
        if (!object) return object;
        std::vector<uint8_t> bytes = encodedBytes([&](aostream& out) {
            // The model's type comes first, then the extra floats in the order given.
            writeString(out, modelType);
            for (float value : extra) writeFloat(out, value);
        });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        object->init(in, Base::Name("res"), Entity::Fresh);
        return object;
    }

    static constexpr float groundHalf = 300;
    // Two triangles share a diagonal, both wound so that their normals point up.
    LevelMesh ground{{{"road",
                       {Vector3{-groundHalf, 0, -groundHalf}, Vector3{-groundHalf, 0, groundHalf},
                        Vector3{groundHalf, 0, groundHalf}}},
                      {"road",
                       {Vector3{-groundHalf, 0, -groundHalf}, Vector3{groundHalf, 0, groundHalf},
                        Vector3{groundHalf, 0, -groundHalf}}}}};
    Base::RCRef<PhysWorld> world{new PhysWorld};
    std::vector<Base::RCRef<HEntity>> handles;
};
