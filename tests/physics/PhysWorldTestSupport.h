#pragma once

#include "core/base/Name.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/Entity.h"
#include "physics/BodyBoxes.h"
#include "physics/PhysWorld.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <vector>

// A created world at the default frequency, without gravity unless a test reads "env".
class PhysWorldTest : public testing::Test {
protected:
    PhysWorldTest() {
        world->create();
        readParameter("sim", {0});
        boxes = new BodyBoxes(world);
    }
    ~PhysWorldTest() override {
        boxes->clear();
        world->destroy();
    }

    // Reads an entity parameter of floats into the world.
    void readParameter(const char* name, const std::vector<float>& values) {
        std::vector<uint8_t> bytes = encodedBytes([&](aostream& out) {
            for (float value : values) writeFloat(out, value);
        });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        world->init(in, Base::Name(name), Entity::Fresh);
    }

    // Runs whole steps for the given simulated time.
    void simulate(float seconds) {
        for (int32_t i = int32_t(seconds / world->step() + 0.5f); i > 0; --i)
            world->advance(world->step());
    }

    Base::RCRef<PhysWorld> world{new PhysWorld};
    Base::RCRef<BodyBoxes> boxes;
};
