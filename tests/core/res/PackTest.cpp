/*
 * Writes small packs, loads them with the blocking loadPack, and looks at what the cache then
 * answers. Loaders are replaced by small functions that record or count what they are given, so a
 * test can follow an entry from its header through its loader to the getter. The cache follows the
 * life of the packs: entries go in while a pack is read and leave when the pack fails or its last
 * reference goes. That is why tests keep the returned pack in a variable even where they do not
 * use it.
 */
#include "core/base/Errors.h"
#include "core/res/FileStreams.h"
#include "core/res/PackFolder.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Base::intValue;
using Base::stringValue;
using Formats::Bytes;
using Formats::PackWriter;

// These bits are part of the cache key: the same name asked for with modeRead alone is not found.
constexpr int32_t inMemory = modeRead | modeInMemory;

// Reads from the file's current position, so each call needs a freshly opened file; a second read
// of one object would start at the end. The count is checked as well, or a short read would pass
// as trailing zeros.
Bytes contentOf(const Base::RCRef<ResFile>& file) {
    Bytes bytes(size_t(file->file().size));
    EXPECT_EQ(file->file().read(bytes.data(), uint32_t(bytes.size())), bytes.size());
    return bytes;
}

class PackTest : public testing::Test {
protected:
    // An entry of every kind loaders open files for: the particle loader reads one file.
    PackTest() {
        loaders->loadParticleSystem = [](const std::string& name) {
            aifstream in;
            EXPECT_TRUE(in.open("bin\\particles\\" + name + ".bin"));
            std::string text(size_t(in.size()), '\0');
            in.read(text.data(), in.size());
            return Base::RCRef<Base::RCObject>(new FakeContent(text));
        };
        loaders->copyParticleSystem = [](const Base::RCObject& cached) {
            const auto& system = static_cast<const FakeContent&>(cached);
            // One generation more than the source, which tells a copy from the cached system.
            return Base::RCRef<Base::RCObject>(new FakeContent(system.text, system.generation + 1));
        };
    }

    PackFolder folder;
    ScopedLoaders loaders;
    ResourceMgr manager{1000.0f};
};

TEST_F(PackTest, ThreeEntryPackReadsBackEntryByEntry) {
    PackWriter writer;
    writer.addFile("data\\ten.bin", countingBytes(10), inMemory);
    // A sound entry carries no file here and leaves a null resource, yet it takes its place in the
    // list and in the cache count.
    writer.addEntry({intValue(resSound), stringValue("sounds\\horn")});
    writer.addEntry({intValue(resParticle), stringValue("smoke")}, {Bytes{'f', 'o', 'g'}});
    Bytes file = writer.content();
    file.push_back(0xee);  // a single trailing byte is not an entry
    TempFolder::writeFile(folder.packPath("three"), file);

    Base::RCRef<ResPack> pack = manager.loadPack("three", false);
    ASSERT_EQ(pack->resources().size(), 3u);
    EXPECT_FALSE(pack->resources()[1]);
    EXPECT_EQ(manager.cacheSize(), 3u);

    auto first = manager.getFile("data\\ten.bin", inMemory);
    auto second = manager.getFile("data\\ten.bin", inMemory);
    EXPECT_NE(first, second);
    EXPECT_EQ(contentOf(first), countingBytes(10));
    EXPECT_EQ(contentOf(second), countingBytes(10)) << "each opening reads from its own start";
    EXPECT_FALSE(manager.getFile("data\\ten.bin", modeRead)->isOpen()) << "another mode is another key";

    Base::RCRef<ResParticle> smoke = manager.getParticle("smoke");
    ASSERT_TRUE(smoke);
    EXPECT_NE(smoke.get(), pack->resources()[2].get());
    const auto& system = static_cast<const FakeContent&>(*smoke->system);
    EXPECT_EQ(system.text, "fog");
    EXPECT_EQ(system.generation, 1) << "users get a copy of the cached system";
    EXPECT_FALSE(manager.getParticle("steam"));
}

TEST_F(PackTest, CompressedPackOfThreeBlocksReadsBackExactly) {
    // 131149 bytes of file and 23 bytes before them make 131172, so the file starts in the first
    // block and ends in the third.
    const Bytes big = countingBytes(131149);  // with its header, 65,536 + 65,536 + 100 bytes
    PackWriter writer;
    writer.addFile("big", big, inMemory);
    ASSERT_EQ(writer.content().size(), 131172u);
    folder.writePack("big", writer, true);

    Base::RCRef<ResPack> pack = manager.loadPack("big", true);
    EXPECT_EQ(contentOf(manager.getFile("big", inMemory)), big);
}

TEST_F(PackTest, BrokenPackGivesAnErrorNamingPackAndEntryAndEarlierPacksStay) {
    PackWriter good;
    good.addFile("a", Bytes{1}, inMemory);
    folder.writePack("good", good);
    Base::RCRef<ResPack> goodPack = manager.loadPack("good", false);

    PackWriter twoFiles;
    // More than one 65536-byte block, so reading "b" needs the second block too. The damage near
    // the end of the compressed pack is therefore met in entry 1, not in entry 2.
    twoFiles.addFile("b", countingBytes(70000), inMemory);
    twoFiles.addFile("c", countingBytes(100), inMemory);
    const Bytes& plain = twoFiles.content();
    Bytes corrupt = Formats::compressPack(plain);
    corrupt[corrupt.size() - 20] ^= 0xff;
    // Without a geometry loader the "mesh" entry is skipped, and skipping has to read the size of
    // a file that the entry does not have.
    loaders->loadGeometry = nullptr;
    PackWriter mesh;
    mesh.addEntry({intValue(resGeometry), stringValue("mesh"), stringValue(""), stringValue("im\\"),
                   stringValue("")});

    struct Case {
        const char* what;
        Bytes file;
        bool compressed;
        const char* expected;
    } cases[] = {
        {"truncated", Bytes(plain.begin(), plain.end() - 10), false,
         "Pack \"PC\\broken.pak\", entry 2 \"c\": "},
        {"corrupt block", corrupt, true, "Pack \"PC\\broken.pak\", entry 1 \"b\": "},
        {"skipped entry without its file", mesh.content(), false,
         "entry 1 \"mesh\": The pack ends inside the size of a file"},
        {"no size header", Bytes{1, 2, 3}, true, "Pack \"PC\\broken.pak\": "},
    };
    loaders->loadGeometry = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder::writeFile(folder.packPath("broken"), c.file);
        try {
            manager.loadPack("broken", c.compressed);
            ADD_FAILURE() << "no error";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_NE(error.message().find(c.expected), std::string::npos) << error.message();
        }
        // The one left is "a" of the good pack; in the truncated case "b" had been read before "c"
        // failed and must go again.
        EXPECT_EQ(manager.cacheSize(), 1u) << "the broken pack's entries leave the cache";
        EXPECT_EQ(contentOf(manager.getFile("a", inMemory)), Bytes{1});
    }
}

// A missing loader is reported on stderr and does not fail the load. The skip has to know how many
// files each kind carries: a wrong number would leave the reading in the wrong place, and "after"
// would not come back.
TEST_F(PackTest, AnEntryWithoutALoaderIsSkippedWithItsFilesAndTheRestLoads) {
    struct Case {
        const char* kind;
        Base::VariantList header;
        std::vector<Bytes> files;
        std::function<void(ResourceLoaders&)> unregister;
    } cases[] = {
        {"geometry",
         {intValue(resGeometry), stringValue("car"), stringValue(""), stringValue("im\\"),
          stringValue("")},
         {countingBytes(5000)},
         [](ResourceLoaders& l) { l.loadGeometry = nullptr; }},
        {"images", {intValue(resImage), stringValue("sky"), intValue(0)}, {countingBytes(40)},
         [](ResourceLoaders& l) { l.loadImage = nullptr; }},
        {"fonts", {intValue(resFont), stringValue("font"), Base::boolValue(true)}, {Bytes{}},
         [](ResourceLoaders& l) { l.loadFont = nullptr; }},
        {"particle systems", {intValue(resParticle), stringValue("smoke")}, {Bytes{1}},
         [](ResourceLoaders& l) { l.loadParticleSystem = nullptr; }},
        {"techniques", {intValue(resTechnique), stringValue("glow")}, {countingBytes(9)},
         [](ResourceLoaders& l) { l.loadTechnique = nullptr; }},
        {"animations", {intValue(resAnimation), stringValue("walk")},
         {countingBytes(30), countingBytes(7)},  // the ".an" file, then the ".bin" file
         [](ResourceLoaders& l) { l.loadAnimation = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ScopedLoaders scoped;
        c.unregister(ResourceLoaders::instance());
        PackWriter writer;
        writer.addFile("before", Bytes{1, 2}, inMemory);
        writer.addEntry(c.header, c.files);
        writer.addFile("after", Bytes{3}, inMemory);
        folder.writePack("partial", writer);

        testing::internal::CaptureStderr();
        Base::RCRef<ResPack> pack = manager.loadPack("partial", false);
        std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
        EXPECT_NE(reported.find("Pack \"PC\\partial.pak\", entry 2 \"" +
                                std::string(c.header[1].asText()) + "\": no loader of " + c.kind),
                  std::string::npos)
            << reported;
        // A skipped entry keeps its place as null, so the indexes still match the order in the
        // pack.
        ASSERT_EQ(pack->resources().size(), 3u);
        EXPECT_FALSE(pack->resources()[1]);
        EXPECT_EQ(manager.cacheSize(), 2u) << "the skipped entry is not cached";
        EXPECT_EQ(contentOf(manager.getFile("before", inMemory)), (Bytes{1, 2}));
        EXPECT_EQ(contentOf(manager.getFile("after", inMemory)), Bytes{3});
    }
}

TEST_F(PackTest, TheLoadRateReachesThePackBeingReadAndStays) {
    loaders->loadParticleSystem = [this](const std::string&) {
        // Called while the pack is open in the middle of an entry, so the new rate has to reach a
        // reader that already exists.
        manager.setLoadRate(2.5f);
        EXPECT_EQ(packRate(), 2.5f);
        // The entry's file, still to be taken from the pack at the new rate.
        aifstream in;
        std::string text(3, '\0');
        EXPECT_TRUE(in.open("bin\\particles\\smoke.bin"));
        EXPECT_EQ(in.read(text.data(), 3), 3);
        return Base::RCRef<Base::RCObject>(new FakeContent(text));
    };
    PackWriter withParticles, plain;
    withParticles.addEntry({intValue(resParticle), stringValue("smoke")}, {Bytes{'f', 'o', 'g'}});
    withParticles.addFile("after", Bytes{3}, inMemory);
    plain.addFile("later", Bytes{4}, inMemory);
    folder.writePack("rate", withParticles);
    folder.writePack("plain", plain);
    Base::RCRef<ResPack> first = manager.loadPack("rate", false);
    EXPECT_EQ(contentOf(manager.getFile("after", inMemory)), Bytes{3});
    Base::RCRef<ResPack> second = manager.loadPack("plain", false);
    EXPECT_EQ(packRate(), 2.5f) << "a later pack keeps the rate";

    // NaN is in the list because each ordered comparison with it is false, so a plain test for
    // rate <= 0 would let it through.
    for (float bad : {0.0f, -1.0f, std::nanf("")})
        EXPECT_THROW(manager.setLoadRate(bad), Base::Errors::Simple) << bad;
    EXPECT_EQ(packRate(), 2.5f);
    // packRate is a free function, so the rate may outlive this manager; the fixture's value is
    // put back.
    manager.setLoadRate(1000.0f);
}

TEST_F(PackTest, UnopenablePackIsEmpty) {
    Base::RCRef<ResPack> pack = manager.loadPack("missing", false);
    ASSERT_TRUE(pack);
    EXPECT_TRUE(pack->resources().empty());
    // With a pack still current, open would ignore the name and take its data from the pack.
    EXPECT_FALSE(aifstream().open("settings.bin")) << "no pack is left current";
}

// Two packs cache the same key. The older entry answers until its pack goes, and then the newer
// one takes over without a reload.
TEST_F(PackTest, FirstCachedKeyWinsUntilItsPackIsReleased) {
    for (uint8_t value : {1, 2}) {
        PackWriter writer;
        writer.addFile("same", Bytes{value}, inMemory);
        folder.writePack(value == 1 ? "one" : "two", writer);
    }
    Base::RCRef<ResPack> one = manager.loadPack("one", false);
    Base::RCRef<ResPack> two = manager.loadPack("two", false);
    // Keeps the resource but not its pack, which shows that the cache follows packs and not single
    // resources: the entry goes at one.reset() although the resource lives on.
    Base::RCRef<Resource> stillHeld = one->resources()[0];
    EXPECT_EQ(contentOf(manager.getFile("same", inMemory)), Bytes{1});
    one.reset();
    EXPECT_EQ(contentOf(manager.getFile("same", inMemory)), Bytes{2});
    two.reset();
    EXPECT_EQ(manager.cacheSize(), 0u);
}

TEST_F(PackTest, SameNamedMeshesShareTheFirstOnesGeometry) {
    std::vector<std::pair<std::string, const ResGeo*>> loads;
    // Just notes what it was called with; sharedWith is the earlier mesh of the same name, or null
    // for the first.
    loaders->loadGeometry = [&](const ResourceLoaders::GeoNames& names, const ResGeo* sharedWith,
                                ResGeo&) { loads.emplace_back(names.name, sharedWith); };
    PackWriter writer;
    // The order in the pack is red car, red bus, blue car, blue bus, so loads 2 and 3 must point
    // at resources 0 and 1.
    for (const char* instance : {"red", "blue"})
        for (const char* name : {"car", "bus"})
            writer.addEntry({intValue(resGeometry), stringValue(name), stringValue(instance),
                             stringValue("im\\"), stringValue("")});
    folder.writePack("meshes", writer);

    Base::RCRef<ResPack> pack = manager.loadPack("meshes", false);
    const auto& made = pack->resources();
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_EQ(loads[0].second, nullptr);
    EXPECT_EQ(loads[1].second, nullptr);
    EXPECT_EQ(loads[2].second, made[0].get());
    EXPECT_EQ(loads[3].second, made[1].get());
    // getGeo takes instance, images, name, while the header has name, instance, images. A mesh is
    // handed out as the cached object itself, unlike a particle system.
    EXPECT_EQ(manager.getGeo("blue", "im\\", "bus", "").get(), made[3].get());
}

TEST_F(PackTest, TechniquesAreFoundByTheirSortedDefinesButNotByType) {
    loaders->loadTechnique = [](const std::string& name, const TechDefines& defines) {
        // The number of defines goes into the text, so "glow2" below proves that both pairs were
        // read.
        return Base::RCRef<Base::RCObject>(new FakeContent(name + std::to_string(defines.size())));
    };
    loaders->createTechInstance = [](const ResTech&) { return Base::RCRef<Resource>(new ResFile); };
    PackWriter writer;
    Base::VariantList header = {intValue(resTechnique), stringValue("glow"), stringValue("A"),
                                stringValue("1"), stringValue("B"), stringValue("2")};
    writer.addEntry(header);
    folder.writePack("tech", writer);
    Base::RCRef<ResPack> pack = manager.loadPack("tech", false);

    // Given in the opposite order to the header's A, B; the lookup must sort them to match.
    const TechDefines defines = {{"B", "2"}, {"A", "1"}};
    EXPECT_TRUE(manager.getTech("glow", &defines));
    EXPECT_FALSE(manager.getTech("glow", nullptr));
    EXPECT_FALSE(manager.getByType(header));
    EXPECT_EQ(static_cast<FakeContent&>(*static_cast<ResTech&>(*pack->resources()[0]).technique).text,
              "glow2");
}

}  // namespace
