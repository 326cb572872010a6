/*
 * Checks that BinScriptDB turns its "data" parameter into entries that pair a name with a
 * parameter tree, sorted by name. dataBytes builds the input in memory and init reads it. Input
 * that is cut short or has an impossible count must throw and leave the earlier entries in place.
 */
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/BinScriptDB.h"
#include "formats/ParamTreeWriter.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Base::intValue;

namespace {

// The "data" parameter: named trees, each holding one value "id".
std::vector<uint8_t> dataBytes(const std::vector<std::pair<std::string, int32_t>>& trees) {
    // The layout is a four-byte count, then for each tree its name and the tree itself, whose
    // group repeats the name.
    return encodedBytes([&](aostream& out) {
        writeInt32(out, int32_t(trees.size()));
        for (const auto& [name, id] : trees) {
            writeString(out, name);
            writeParamTree(out, ParamTreeEntry::group(name, {ParamTreeEntry::param("id", {intValue(id)})}));
        }
    });
}

int32_t idOf(const BinScriptDB::Entry& entry) {
    const ParamTree& tree = *entry.object;
    // Takes the first value of the root's first child, which is "id" in trees made by dataBytes.
    // Other trees may not have that shape.
    return tree.values(tree.children(tree.root())[0])[0].asInt();
}

}  // namespace

TEST(BinScriptDB, ReadsNamedTreesSortedByNameIdentity) {
    auto bytes = dataBytes({{"b", 2}, {"a", 1}});
    aimstream in(bytes.data(), int32_t(bytes.size()));
    Base::RCRef<Base::Object> object =
        Base::ClassRegistry::instance().find(Base::Name("BinScriptDB"))->createInstance();
    auto& db = static_cast<BinScriptDB&>(*object);
    db.init(in, Base::Name("data"), Entity::Fresh);
    EXPECT_EQ(in.tell(), in.size());

    ASSERT_EQ(db.entries().size(), 2u);
    // The order follows the names' identity, not their spelling, so the test can't expect "a"
    // first and looks up each id by name instead.
    EXPECT_LT(db.entries()[0].name, db.entries()[1].name);
    for (const BinScriptDB::Entry& entry : db.entries())
        EXPECT_EQ(idOf(entry), entry.name == Base::Name("a") ? 1 : 2);

    Base::RCRef<Base::Object> copy = db.clone();
    const auto& copied = static_cast<BinScriptDB&>(*copy).entries();
    ASSERT_EQ(copied.size(), 2u);
    // The clone holds the same tree objects, not copies of them.
    EXPECT_EQ(copied[0].object.get(), db.entries()[0].object.get());
}

TEST(BinScriptDB, BadDataIsRejectedAndKeepsTheEntries) {
    BinScriptDB db;
    auto good = dataBytes({{"car", 7}});
    aimstream goodIn(good.data(), int32_t(good.size()));
    db.init(goodIn, Base::Name("data"), Entity::Fresh);

    // The first tree is complete and the second lacks its last byte, so entries read before the
    // error must not replace the old ones.
    auto truncated = dataBytes({{"a", 1}, {"b", 2}});
    truncated.pop_back();
    auto hugeCount = good;
    // This is the highest byte of the count, which turns 1 into 0x7F000001 trees.
    hugeCount[3] = 0x7F;
    for (const auto& bytes : {truncated, hugeCount}) {
        aimstream in(bytes.data(), int32_t(bytes.size()));
        EXPECT_THROW(db.init(in, Base::Name("data"), Entity::Fresh), Base::Errors::Simple);
    }
    ASSERT_EQ(db.entries().size(), 1u);
    EXPECT_EQ(idOf(db.entries()[0]), 7);

    // These bytes would throw if they were read; under another parameter name init leaves the
    // stream untouched.
    aimstream other(truncated.data(), int32_t(truncated.size()));
    db.init(other, Base::Name("scene"), Entity::Fresh);
    EXPECT_EQ(other.tell(), 0);
}
