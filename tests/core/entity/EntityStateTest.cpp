/*
 * Checks that an entity's writeState and readState fall back on save and load, and that a class
 * can override them to carry more. Saver stores one integer; Framed derives from it and puts a
 * second one in front.
 */
#include "core/base/StreamEncoders.h"
#include "core/base/Streams.h"
#include "core/entity/Entity.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Saves one integer.
class Saver : public Entity {
    BASE_OBJECT(Saver)
public:
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}
    void save(aostream& out) override { writeInt32(out, value); }
    void load(aistream& in) override { value = readInt32(in); }

    int32_t value = 0;
};

// A class whose state carries more than its save, as the scene's node classes do.
class Framed : public Saver {
    BASE_OBJECT(Framed)
public:
    void writeState(aostream& out) override {
        writeInt32(out, frame);
        Saver::writeState(out);
    }
    // Must read in the order writeState wrote, own frame first and then the base part, or the two
    // integers would change places.
    void readState(aistream& in) override {
        frame = readInt32(in);
        Saver::readState(in);
    }

    int32_t frame = 0;
};

std::vector<uint8_t> stateOf(Entity& entity) {
    return encodedBytes([&](aostream& out) { entity.writeState(out); });
}

}  // namespace

BASE_REGISTER_CLASS(Saver, "EntityStateTestSaver", Entity)
BASE_REGISTER_CLASS(Framed, "EntityStateTestFramed", Saver)

TEST(EntityState, IsWhatSaveWritesUnlessTheClassWritesMore) {
    Saver saver;
    saver.value = 7;
    std::vector<uint8_t> saved = encodedBytes([&](aostream& out) { saver.save(out); });
    EXPECT_EQ(stateOf(saver), saved);

    Framed framed;
    framed.value = 7;
    framed.frame = 3;
    std::vector<uint8_t> state = stateOf(framed);
    // Two int32 values make eight bytes; past the first four, which hold the frame, lies exactly
    // what save wrote.
    EXPECT_EQ(state.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(state.begin() + 4, state.end()), saved);

    Framed restored;
    // Reading through the base type shows that the call is virtual and reaches Framed.
    Entity& asEntity = restored;
    aimstream in(state.data(), int32_t(state.size()));
    asEntity.readState(in);
    EXPECT_EQ(restored.frame, 3);
    EXPECT_EQ(restored.value, 7);
}
