/*
 * Writes entity data descriptions to bytes and checks what the reader makes of them. Most tests
 * start from one sample, the probe data with a further type, slot and context and two command
 * lists. Intact bytes must give back the tables that went in, while bytes that are cut short,
 * extended or edited must throw an error naming the file. Two tests go on to a manager, loaded
 * once from a pack and once by the fixture.
 */
#include "core/base/Errors.h"
#include "core/entity/EntityData.h"
#include "core/entity/EntityTestSupport.h"
#include "core/res/HostFile.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "support/EncodedBytes.h"
#include "support/ResourceFolder.h"

#include <functional>

namespace {

std::vector<uint8_t> bytesOf(const Formats::EntityDataDesc& data) {
    return encodedBytes([&](aostream& out) { Formats::writeEntityData(out, data); });
}

EntityData read(const std::vector<uint8_t>& bytes) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    return readEntityData(in, "\\bin\\entity.bin");
}

// Reading must fail with a Base::Errors message that names the file.
std::string rejection(const std::vector<uint8_t>& bytes) {
    // Only Base::Errors::Simple counts as a rejection; an exception of another type leaves the
    // helper and fails the test. If the read succeeds, the empty string returned makes a caller's
    // search for a word in the message fail too.
    try {
        read(bytes);
    } catch (const Base::Errors::Simple& error) {
        EXPECT_NE(error.message().find("entity.bin"), std::string::npos) << error.message();
        return error.message();
    }
    ADD_FAILURE() << "accepted";
    return {};
}

// The class "NoSuchClass" and the slot "noSuchSlot" do not exist, yet the data counts as valid: it
// is read without error and the manager leaves the matching pointers null.
Formats::EntityDataDesc sampleData() {
    Formats::EntityDataDesc data = probeData();
    data.types.push_back({"NoSuchClass", "classless", {}, {}, {}, {}});
    data.commandLists = {{"setup",
                          {{"create", {nameValue("probeA"), Base::Variant(), intValue(1)}},
                           {"execCmds", {nameValue("more")}}}},
                         {"more", {}}};
    data.slots.push_back("spare");
    data.contexts.push_back({"lost", "noSuchSlot"});
    return data;
}

}  // namespace

TEST(EntityDataFile, ReadsWhatTheWriterWrote) {
    EntityData data = read(bytesOf(sampleData()));
    ASSERT_EQ(data.types.size(), 3u);
    const EntityType* probe = nullptr;
    // The type is looked up by name, and the command list further down in either position, so the
    // order in which the reader returns them does not matter.
    for (const EntityType& type : data.types)
        if (type.name == Base::Name("probeA")) probe = &type;
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->entityClass, Probe::staticClassInfo());
    EXPECT_EQ(probe->parameters,
              (std::vector<Base::Name>{Base::Name("position"), Base::Name("colour")}));
    EXPECT_EQ(probe->dependencies, (std::vector<int32_t>{1, int32_t(EntityDependency::endBit)}));
    ASSERT_EQ(probe->values.size(), 5u);
    EXPECT_EQ(probe->values[3].parameter, 0);
    EXPECT_EQ(probe->values[3].key, 3);
    ASSERT_TRUE(probe->findState(Base::Name("same")));
    EXPECT_EQ(probe->findState(Base::Name("same"))->first, 3);
    EXPECT_FALSE(probe->findState(Base::Name("nothing")));

    ASSERT_EQ(data.commandLists.size(), 2u);
    const CommandList& setup =
        data.commandLists[data.commandLists[0].name == Base::Name("setup") ? 0 : 1];
    ASSERT_EQ(setup.commands.size(), 2u);
    EXPECT_EQ(setup.commands[0].method, Base::Name("create"));
    ASSERT_EQ(setup.commands[0].arguments.size(), 3u);
    EXPECT_TRUE(setup.commands[0].arguments[1].isEmpty());
    EXPECT_EQ(setup.commands[0].arguments[2].asInt(), 1);
    EXPECT_EQ(setup.commands[1].method, Base::Name("execCmds"));

    EXPECT_EQ(data.slots.size(), 2u);
    EXPECT_TRUE(std::is_sorted(data.slots.begin(), data.slots.end()));
    ASSERT_EQ(data.contexts.size(), 2u);
}

class EntityDataManagerTest : public EntityManagerTest {
protected:
    EntityDataManagerTest() : EntityManagerTest(sampleData()) {}
};

TEST(EntityDataFile, IsTakenFromAPackThatHeldItInMemory) {
    // With an empty file on disk, finding "probeA" and "lost" below shows that the manager read
    // the pack's copy.
    ResourceFolder resources;  // an empty entity data file on disk
    PackFolder folder;
    Formats::PackWriter writer;
    writer.addFile(Settings::instance().getString("system", "resourcePath") + "\\bin\\entity.bin",
                   bytesOf(sampleData()), modeRead | modeInMemory);
    folder.writePack("entities", writer);
    Base::RCRef<ResPack> pack = ResourceMgr::instance().loadPack("entities", false);

    Base::RCRef<EntityMng> manager(new EntityMng);
    manager->load();
    EXPECT_TRUE(manager->findType(Base::Name("probeA")));
    EXPECT_TRUE(manager->findCtx(Base::Name("lost")));
}

TEST_F(EntityDataManagerTest, AContextOfAnUnknownSlotLoadsWithoutOne) {
    EXPECT_EQ(manager.findCtx(Base::Name("lost"))->slot, nullptr);
    EXPECT_EQ(manager.findCtx(Base::Name("ctx"))->slot, manager.findSlot(Base::Name("main")));
    EXPECT_EQ(manager.findType(Base::Name("classless"))->entityClass, nullptr);
}

TEST(EntityDataFile, AllCountsZeroGiveAnEmptyManager) {
    EntityData data = read(bytesOf({}));
    EXPECT_TRUE(data.types.empty() && data.commandLists.empty() && data.slots.empty() &&
                data.contexts.empty());
}

TEST(EntityDataFile, EveryTruncationIsRejected) {
    std::vector<uint8_t> bytes = bytesOf(sampleData());
    // Tries each proper prefix, from no bytes up to all but the last one. The checks are made
    // inside rejection, so its result is not needed.
    for (size_t length = 0; length < bytes.size(); ++length)
        rejection(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(length)));
}

TEST(EntityDataFile, CorruptTablesAreRejected) {
    using Edit = std::function<void(Formats::EntityDataDesc&)>;
    const int32_t end = int32_t(EntityDependency::endBit);
    struct Case {
        const char* what;
        Edit edit;
    };
    // The edits apply to probeA, which starts out valid with two parameters, five values, two
    // states and two dependency words.
    const Case cases[] = {
        {"value of a missing parameter", [](auto& d) { d.types[0].values[2].parameter = 2; }},
        {"value below -1", [](auto& d) { d.types[0].values[2].parameter = -2; }},
        {"fewer values than parameters",
         [](auto& d) {
             // Two values are too few, as the first belongs to parameter -1 and leaves only one
             // for two parameters. The states are cleared because their ranges would no longer fit
             // and could cause the rejection instead.
             d.types[0].values.resize(2);
             d.types[0].states.clear();
         }},
        {"state past the values", [](auto& d) { d.types[0].states[0].end = 5; }},
        {"state ending before it starts",
         [](auto& d) {
             d.types[0].states[0] = {"moved", 3, 2};
         }},
        {"negative state start", [](auto& d) { d.types[0].states[0].first = -1; }},
        {"chain to a missing parameter", [](auto& d) { d.types[0].dependencies[0] = 7; }},
        {"fewer dependency words than parameters",
         [](auto& d) { d.types[0].dependencies.resize(1); }},
        {"list outside the table", [](auto& d) { d.types[0].dependencies[0] = 1 << 28 | 9; }},
        {"list without an end",
         [=](auto& d) {
             // Word 0 sends the first parameter to the list at word 2, whose only entry has no end
             // mark, so following it would run off the three-word table.
             d.types[0].dependencies = {1 << 28 | 2, end, 1};
         }},
        {"list naming a missing parameter",
         [=](auto& d) {
             // This list does end, but its entry names parameter 5 where only 0 and 1 exist.
             d.types[0].dependencies = {1 << 28 | 2, end, 5 | end};
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Formats::EntityDataDesc data = sampleData();
        test.edit(data);
        rejection(bytesOf(data));
    }

    std::vector<uint8_t> bytes = bytesOf(sampleData());
    std::vector<uint8_t> trailing = bytes;
    trailing.push_back(0);
    EXPECT_NE(rejection(trailing).find("follow"), std::string::npos);
    // The fourth byte is the top one of the leading int32 when the low byte comes first, so the
    // count of 3 becomes 0x7f000003 here and a negative number with 0xff below.
    std::vector<uint8_t> hugeCount = bytes;
    hugeCount[3] = 0x7f;  // the type count
    EXPECT_NE(rejection(hugeCount).find("count"), std::string::npos);
    std::vector<uint8_t> negativeCount = bytes;
    negativeCount[3] = 0xff;
    rejection(negativeCount);
}

TEST(EntityDataFile, ABadValueTagInACommandIsRejected) {
    Formats::EntityDataDesc data;
    // Slots and contexts stay empty, so a fixed eight bytes follow the value. The index below
    // steps back over those and then over the value's own five, which puts 0x40 on the tag and
    // leaves the payload alone.
    data.commandLists = {{"list", {{"create", {intValue(5)}}}}};
    std::vector<uint8_t> bytes = bytesOf(data);
    // The last five bytes are the integer's tag and payload.
    bytes[bytes.size() - 5 - 8] = 0x40;
    rejection(bytes);
}
