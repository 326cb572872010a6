/*
 * Tests how the material database builds, saves and restores its list of materials, and how a
 * material resolves its converted parameters. The fixture spawns a database entity from type data
 * built in memory, and readList feeds it an encoded list of names through init. The last test
 * needs no database: it installs a resource lookup, reads a parameter tree while the lookup is in
 * place and inspects the values that come out.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityTestSupport.h"
#include "core/entity/EntityType.h"
#include "formats/ParamTreeWriter.h"
#include "physics/Material.h"
#include "physics/MaterialDB.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The "Material" type whose states are the materials' names.
Formats::EntityDataDesc materialData() {
    Formats::EntityTypeDesc type;
    type.className = "Material";
    type.typeName = "Material";
    type.parameters = {"params"};
    type.dependencies = {int32_t(EntityDependency::endBit)};
    type.values = {{-1, 0}, {0, 1}, {0, 2}};
    // Only asphalt and grass have states here. Later tests also list names such as "ice" and "ab",
    // which have none, and still expect an entry for each.
    type.states = {{"asphalt", 0, 1}, {"grass", 1, 2}};
    Formats::EntityDataDesc data;
    data.types = {type};
    return data;
}

class MaterialDBTest : public EntityManagerTest {
protected:
    MaterialDBTest() : EntityManagerTest(materialData()) {
        database = HEntity::spawnLike(Base::Name("MaterialDB"), nullptr, 1);
    }

    // Fetched through the handle on each call, because the handle lets go of its entity when
    // deactivated. A reference kept across that could point at a dead object.
    MaterialDB& db() const { return static_cast<MaterialDB&>(*database->entity()); }

    // The encoded list is a 32-bit count followed by that many strings. The byte vector outlives
    // the stream that reads from it.
    void readList(MaterialDB& target, const std::vector<std::string>& names) {
        std::vector<uint8_t> bytes = encodedBytes([&](aostream& out) {
            writeUInt32(out, uint32_t(names.size()));
            for (const std::string& name : names) writeString(out, name);
        });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        target.init(in, Base::Name("list"), Entity::Fresh);
    }

    Base::RCRef<HEntity> database;
};

}  // namespace

TEST_F(MaterialDBTest, AListSpawnsOneLiveMaterialPerNameSortedByIdentity) {
    readList(db(), {"grass", "asphalt"});
    const std::vector<MaterialDB::Entry>& entries = db().entries();
    ASSERT_EQ(entries.size(), 2u);
    // The entries are ordered by the name type's own comparison, which need not be alphabetical,
    // so the texts are sorted separately before they are compared below.
    EXPECT_LT(entries[0].name, entries[1].name);
    std::vector<std::string> names;
    for (const MaterialDB::Entry& entry : entries) {
        names.push_back(entry.name.c_str());
        ASSERT_TRUE(entry.material->isLive());
        EXPECT_STREQ(entry.material->entity()->getClassInfo()->name().c_str(), "Material");
        EXPECT_EQ(entry.material->flags() & HEntity::spawned, HEntity::spawned);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"asphalt", "grass"}));

    // A truncated list throws and a restore ignores the list: the entries stay.
    std::vector<uint8_t> truncated = encodedBytes([](aostream& out) { writeUInt32(out, 3); });
    // The bytes hold the count 3 and no names, so reading the first name runs out of data.
    aimstream in(truncated.data(), int32_t(truncated.size()));
    EXPECT_THROW(db().init(in, Base::Name("list"), Entity::Fresh), Base::Errors::Simple);
    // The failed read may have moved the first stream, so the restore gets a new one over the same
    // bytes.
    aimstream again(truncated.data(), int32_t(truncated.size()));
    db().init(again, Base::Name("list"), Entity::Restored);
    EXPECT_EQ(db().entries().size(), 2u);
    // An empty list is valid input and replaces the old entries instead of leaving them.
    readList(db(), {});
    EXPECT_TRUE(db().entries().empty());
}

TEST_F(MaterialDBTest, SaveThenLoadGivesTheSameNamesAndMaterials) {
    readList(db(), {"asphalt", "grass", "ice"});
    std::vector<uint8_t> saved = encodedBytes([&](aostream& out) { db().save(out); });

    // The original keeps its entries while the copy loads, so equal pointers below show that load
    // finds the live materials again and does not spawn a second set.
    Base::RCRef<MaterialDB> copy(new MaterialDB);
    aimstream in(saved.data(), int32_t(saved.size()));
    copy->load(in);
    ASSERT_EQ(copy->entries().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->entries()[i].name, db().entries()[i].name);
        EXPECT_EQ(copy->entries()[i].material.get(), db().entries()[i].material.get());
    }
    // No handle manages this copy, so the test itself calls destroy, which must empty the entries.
    copy->destroy();
    EXPECT_TRUE(copy->entries().empty());
}

TEST_F(MaterialDBTest, ADatabaseWithShortNamesComesBackFromItsSavedBlock) {
    readList(db(), {"ab", "cd", "x"});
    // Keyed by text, so the comparison does not depend on the order of the entries. The raw
    // pointers are only compared, never followed.
    auto materialsByName = [this] {
        std::map<std::string, const HEntity*> materials;
        for (const MaterialDB::Entry& entry : db().entries())
            materials[entry.name.c_str()] = entry.material.get();
        return materials;
    };
    const std::map<std::string, const HEntity*> before = materialsByName();

    // The first pair of calls moves the database's state into a saved block, and the second pair
    // brings it back and uses the block up. Both checks on the block are needed to show that the
    // entries really came from it.
    database->setWanted(false);
    database->setActive(0);
    ASSERT_TRUE(database->hasSavedBlock());
    database->setWanted(true);
    database->setActive(1);

    ASSERT_FALSE(database->hasSavedBlock());
    EXPECT_EQ(materialsByName(), before);
    EXPECT_EQ(before.size(), 3u);
}

namespace {

class FakeResource : public Base::Object {
    BASE_OBJECT(FakeResource)
};

}  // namespace

BASE_REGISTER_CLASS(FakeResource, "MaterialTestResource", void)

TEST(MaterialTest, ConvertedValuesBecomeCachedResourcesOrEmptyValues) {
    Base::RCRef<FakeResource> smoke(new FakeResource);
    // Only the particle system "smoke" is cached.
    Material::setResourceLookup([&](const Base::VariantList& key) -> Base::RCRef<Base::Object> {
        // The size is tested first, so the short-circuit keeps a shorter key from being indexed
        // past its end.
        bool cached = key.size() == 2 && key[0].asInt() == 7 &&
                      std::string(key[1].asText()) == "smoke";
        return cached ? smoke : nullptr;
    });
    auto resourceKey = [](int32_t type, const std::string& name) {
        Base::VariantList key(2);
        key[0].setInt(type);
        key[1].setString(name);
        return key;
    };
    Base::VariantList friction(1);
    friction[0].setFloat(0.7f);
    ParamTreeEntry particles = ParamTreeEntry::param("particles", resourceKey(7, "smoke"));
    ParamTreeEntry sparks = ParamTreeEntry::param("sparks", resourceKey(7, "sparks"));
    // Only these two entries are marked for conversion; friction is not, and must come through as
    // the plain float 0.7.
    particles.convert = sparks.convert = true;
    ParamTreeEntry root =
        ParamTreeEntry::group("", {ParamTreeEntry::param("friction", friction), particles, sparks});
    std::vector<uint8_t> bytes = encodedBytes([&](aostream& out) { writeParamTree(out, root); });

    Base::RCRef<Material> material(new Material);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    material->init(in, Base::Name("params"), Entity::Fresh);
    // The lookup is shared by all materials and its lambda refers to smoke on this stack, so it is
    // removed before the test returns.
    Material::setResourceLookup(nullptr);

    const ParamTree& params = material->params();
    std::map<std::string, Base::Variant> values;
    for (const ParamTree::Node& node : params.children(params.root())) {
        // Each key had two elements, type and name, but conversion must leave a single value in
        // its place.
        ASSERT_EQ(params.values(node).size(), 1u) << node.name.c_str();
        values[node.name.c_str()] = params.values(node)[0];
    }
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values["friction"].asFloat(), 0.7f);
    EXPECT_EQ(values["particles"].toObject().get(), smoke.get());
    // The type 7 matches but the name does not, so the lookup returns null and the value becomes
    // empty instead of keeping the key.
    EXPECT_TRUE(values["sparks"].isEmpty());
}
