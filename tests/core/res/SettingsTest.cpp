/*
 * Tests the settings store at two levels. The first tests build the binary form by hand from
 * fixtures, read it into a store and write it out again, comparing bytes to pin down layout,
 * sorting and duplicate handling. The later ones go through real files in a temporary folder and
 * check which defaults fill in for a missing, corrupt or mistyped file, what is reported on
 * stderr, and what a save may change on disk. Each stderr capture has to be ended before the next
 * begins, because gtest allows one at a time.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/HostFile.h"
#include "core/res/Settings.h"
#include "formats/PackWriter.h"
#include "support/EncodedBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

using Base::Variant;
using Base::VariantList;
using Bytes = std::vector<uint8_t>;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using Base::intValue;
using Base::floatValue;
using Base::stringValue;
using Base::nameValue;
using Base::boolValue;

namespace {

struct KeyFixture {
    std::string name;
    VariantList values;
};

struct SectionFixture {
    std::string name;
    std::vector<KeyFixture> keys;
};

// A settings file written field by field, in the order given (sorted or not).
Bytes settingsBytes(const std::vector<SectionFixture>& sections) {
    // Layout: a section count, then for each section its name and key count, then for each key its
    // name and value list. Nothing is sorted or checked here, so tests can produce files that the
    // store itself would not write.
    return encodedBytes([&](aostream& out) {
        writeInt32(out, int32_t(sections.size()));
        for (const SectionFixture& section : sections) {
            writeString(out, section.name);
            writeInt32(out, int32_t(section.keys.size()));
            for (const KeyFixture& key : section.keys) {
                writeString(out, key.name);
                writeValueVector(out, key.values);
            }
        }
    });
}

Settings settingsFrom(const Bytes& bytes) {
    Settings settings;
    aimstream in(bytes.data(), int32_t(bytes.size()));
    settings.readSections(in);
    return settings;
}

// Gives the store's serialized form, which lets tests compare whole stores as byte vectors.
Bytes bytesOf(const Settings& settings) {
    return encodedBytes([&](aostream& out) { settings.writeSections(out); });
}

// Sections and keys already in byte order ("PC" sorts before the lower-case names).
const std::vector<SectionFixture> sortedFixture = {
    {"PC_keys", {{"accelerate", {intValue(38), intValue(87)}}, {"brake", {intValue(40)}}}},
    {"display", {{"height", {intValue(600)}}, {"window", {boolValue(true)}}}},
    {"system",
     {{"mbPerSec", {floatValue(2.5f)}},
      {"position", {nameValue("start"), Variant()}},
      {"titleName", {stringValue("Taxi")}}}},
};

}  // namespace

// Byte equality holds only because the fixture is already sorted; the two lookups also show that a
// name keeps its own tag and that a key can hold several values.
TEST(Settings, LoadAndSaveReproduceASortedFileByteForByte) {
    Bytes bytes = settingsBytes(sortedFixture);
    Settings settings = settingsFrom(bytes);
    EXPECT_EQ(bytesOf(settings), bytes);
    EXPECT_EQ(settings.get("position", "system")[0].tag(), Variant::NameText);
    EXPECT_EQ(settings.get("accelerate", "PC_keys").size(), 2u);
}

TEST(Settings, SectionsAndKeysAreWrittenBackSorted) {
    // The same content with the sections reversed and the two display keys swapped, so the
    // expected output is exactly the sorted fixture's bytes.
    const std::vector<SectionFixture> unsorted = {
        sortedFixture[2],
        {"display", {sortedFixture[1].keys[1], sortedFixture[1].keys[0]}},
        sortedFixture[0],
    };
    EXPECT_EQ(bytesOf(settingsFrom(settingsBytes(unsorted))), settingsBytes(sortedFixture));
}

TEST(Settings, RepeatedSectionKeepsTheFirst) {
    Settings settings = settingsFrom(settingsBytes({
        {"display", {{"width", {intValue(640)}}}},
        {"display", {{"width", {intValue(800)}}, {"height", {intValue(600)}}}},
    }));
    EXPECT_EQ(settings.get("width", "display")[0].asInt(), 640);
    // The second section is dropped whole and not merged: its height does not appear even though
    // the first section lacks that key.
    EXPECT_TRUE(settings.get("height", "display").empty());
}

TEST(Settings, EmptyStoreWritesFourZeroBytes) {
    Settings settings = settingsFrom({0, 0, 0, 0});
    EXPECT_EQ(settings.sectionAt(0), "");
    // An empty store is just a section count of zero, written as a 32-bit integer.
    EXPECT_EQ(bytesOf(settings), (Bytes{0, 0, 0, 0}));
}

TEST(Settings, EnumerationAndMissingKeys) {
    Settings settings = settingsFrom(settingsBytes(sortedFixture));
    EXPECT_EQ(settings.sectionAt(0), "PC_keys");
    EXPECT_EQ(settings.sectionAt(2), "system");
    // The fixture has three sections, so index 3 is one past the end. Enumeration ends with an
    // empty string instead of an error, which lets a caller loop until it sees one.
    EXPECT_EQ(settings.sectionAt(3), "");
    EXPECT_EQ(settings.keyAt("PC_keys", 1), "brake");
    EXPECT_EQ(settings.keyAt("PC_keys", 2), "");
    EXPECT_EQ(settings.keyAt("PC_keys", -1), "");
    EXPECT_EQ(settings.keyAt("nothing", 0), "");
    EXPECT_TRUE(settings.get("nothing", "system").empty());
    EXPECT_TRUE(settings.get("width", "nothing").empty());
}

TEST(Settings, FirstValueAccessorsCheckTheKind) {
    Settings settings = settingsFrom(settingsBytes(sortedFixture));
    EXPECT_EQ(settings.getInt("display", "height"), 600);
    EXPECT_TRUE(settings.getBool("display", "window"));
    // The stored value is the integer 40: getBool accepts integers and takes a nonzero one as
    // true.
    EXPECT_TRUE(settings.getBool("PC_keys", "brake"));
    EXPECT_EQ(settings.getFloat("system", "mbPerSec"), 2.5f);
    // Only the first of the key's two values is read, and a name is accepted where a string is
    // asked for.
    EXPECT_EQ(settings.getString("system", "position"), "start");
    EXPECT_THROW(settings.getInt("system", "titleName"), Base::Errors::Simple);
    // The typed accessors throw for a missing section, unlike get, which returns an empty list.
    EXPECT_THROW(settings.getString("nothing", "titleName"), Base::Errors::Simple);
}

TEST(SettingsFile, MissingFileGivesDefaultsAndSaveCreatesIt) {
    TempFolder folder;
    std::string path = folder / "settings.bin";
    CaptureStderr();
    Settings settings(path);
    std::string reported = GetCapturedStderr();
    EXPECT_NE(reported.find(path), std::string::npos) << reported;
    // One newline means that the missing file is reported once, on a single line.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;

    EXPECT_EQ(settings.getInt("display", "width"), 1024);
    EXPECT_EQ(settings.getInt("display", "height"), 768);
    EXPECT_EQ(settings.getString("system", "titleName"), "City Taxi");
    EXPECT_EQ(settings.getString("system", "resourcePath"), ".");
    EXPECT_EQ(settings.getFloat("system", "mbPerSec"), 8.0f);
    EXPECT_TRUE(settings.getBool("display", "window"));
    EXPECT_FALSE(settings.getBool("sound", "enabled"));
    // The default is stored as an integer, not a bool, though getBool reads it as false just
    // above.
    EXPECT_EQ(settings.get("enabled", "sound")[0].tag(), Variant::Int);

    settings.save();
    CaptureStderr();
    Settings reloaded(path);
    // Silence shows that the saved file exists and that none of its values had to be replaced.
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(bytesOf(reloaded), TempFolder::readFile(path));
}

// Without the key, whether packs are compressed is what the folder's common start-up pack shows.
TEST(SettingsFile, TheDefaultPackFormIsTheFormOfTheFoldersStartUpPack) {
    Formats::PackWriter filled;
    filled.addFile("readme.txt", {'h', 'i'}, modeRead | modeInMemory);
    const Formats::PackWriter empty;
    // Both forms are tried with a filled and an empty pack, so the form must be recognised even
    // when the pack has no entries.
    const struct {
        const Formats::PackWriter& pack;
        bool compressed;
    } cases[] = {{filled, false}, {filled, true}, {empty, false}, {empty, true}};
    for (const auto& [pack, compressed] : cases) {
        SCOPED_TRACE(testing::Message() << (compressed ? "compressed, " : "plain, ")
                                        << pack.content().size() << " bytes");
        TempFolder folder;
        pack.write(folder / "PC/startup.pak", compressed);
        CaptureStderr();
        const Settings settings(folder / "settings.bin");
        // Ends the capture and drops its text, since settings.bin does not exist here and its
        // absence is reported.
        GetCapturedStderr();
        EXPECT_EQ(settings.getBool("system", "compressPack"), compressed);
    }
}

TEST(SettingsFile, SavingReplacesTheFileWholeAndLeavesNothingBeside) {
    TempFolder folder;
    const std::string path = folder / "settings.bin";
    Settings settings = Settings::defaults();
    settings.save(path);
    // The second save meets an existing file and must replace it, where the first one had to
    // create it.
    settings.save(path);
    EXPECT_EQ(bytesOf(settings), TempFolder::readFile(path));
    // Counts the folder's entries: 1 is settings.bin alone, so a leftover working file would make
    // it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""),
                            std::filesystem::directory_iterator()),
              1);
    // A folder in the way of the file: an error, and the folder is left alone.
    const std::string blocked = folder / "blocked";
    std::filesystem::create_directories(blocked + "/inside");
    EXPECT_THROW(settings.save(blocked), Base::Errors::Simple);
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(SettingsFile, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
    Bytes good = settingsBytes(sortedFixture);
    Bytes badTag = settingsBytes({{"display", {{"width", {intValue(640)}}}}});
    // The file ends with the integer's tag byte and its 4-byte payload, so the tag sits 5 bytes
    // from the end.
    badTag[badTag.size() - 5] = 200;  // the value's tag byte: its payload is left over
    Bytes valueCount = settingsBytes({{"s", {{"k", {}}}}});
    // The empty value list ends the file with a 4-byte count of zero. Its last byte is the high
    // one, so the count becomes 0x7F000000, or 2130706432 values.
    valueCount.back() = 0x7F;  // the key's value count, now far beyond the file's end
    struct CorruptCase {
        const char* kind;
        Bytes bytes;
    };
    // Each case breaks the layout in a different way. The second claims 0x7FFFFFFF sections with
    // only five bytes after the count, so a reader must not trust a count before comparing it with
    // the bytes left.
    const CorruptCase cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"section count beyond the file", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0}},
        {"value count beyond the file", valueCount},
        {"bad tag", badTag},
        {"bytes after the last section", [&] {
             Bytes longer = good;
             longer.push_back(0);
             return longer;
         }()},
    };

    TempFolder folder;
    std::string path = folder / "settings.bin";
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.kind);
        TempFolder::writeFile(path, c.bytes);
        CaptureStderr();
        Settings settings(path);
        std::string reported = GetCapturedStderr();
        EXPECT_NE(reported.find(path), std::string::npos) << reported;
        EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
        EXPECT_EQ(settings.getInt("display", "width"), 1024);
        // Nothing of the file beside the defaults' five sections and the bindings' two.
        EXPECT_EQ(settings.sectionAt(7), "");
        settings.save();
        // After a failed read, save leaves the file as it was, so the user's damaged file is not
        // lost to defaults.
        EXPECT_EQ(TempFolder::readFile(path), c.bytes);
    }
}

TEST(SettingsFile, ValueOfTheWrongKindIsReplacedByItsDefault) {
    TempFolder folder;
    std::string path = folder / "settings.bin";
    CaptureStderr();
    Settings written(path);
    GetCapturedStderr();
    // Of these five values three cannot be used: a float for an integer, a string for a flag, and
    // an empty list. The bool and the name are accepted in place of the stored defaults, so three
    // lines are expected on stderr and not five.
    written.set("display", "width", {floatValue(800.0f)});
    written.set("sound", "enabled", {stringValue("yes")});
    written.set("display", "window", {boolValue(false)});
    written.set("system", "titleName", {nameValue("Taxi")});
    written.set("detail", "shadows_detail", {});
    written.save();

    CaptureStderr();
    Settings settings(path);
    std::string reported = GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 3) << reported;
    for (const char* key : {"\"display\"/\"width\"", "\"sound\"/\"enabled\"",
                            "\"detail\"/\"shadows_detail\""})
        EXPECT_NE(reported.find(key), std::string::npos) << key;
    // The file holds 800.0, but a float is not converted to an integer; the default 1024 is used
    // instead.
    EXPECT_EQ(settings.getInt("display", "width"), 1024);
    EXPECT_FALSE(settings.getBool("sound", "enabled"));
    EXPECT_EQ(settings.getInt("detail", "shadows_detail"), 1);
    EXPECT_FALSE(settings.getBool("display", "window"));
    EXPECT_EQ(settings.getString("system", "titleName"), "Taxi");
}

TEST(SettingsFile, SavingRewritesWhatWasLoadedWhateverItsKinds) {
    // Values of unexpected kinds, and most keys missing: they read as defaults, but the file
    // stays the user's.
    const Bytes userFile = settingsBytes({
        {"display", {{"width", {floatValue(800.0f)}}, {"window", {stringValue("yes")}}}},
        {"sound", {{"enabled", {}}}},
        {"system", {{"titleName", {intValue(5)}}}},
    });
    TempFolder folder;
    std::string path = folder / "settings.bin";
    TempFolder::writeFile(path, userFile);
    CaptureStderr();
    Settings settings(path);
    GetCapturedStderr();
    EXPECT_EQ(settings.getInt("display", "width"), 1024);
    EXPECT_TRUE(settings.getBool("display", "window"));
    EXPECT_EQ(settings.getString("system", "titleName"), "City Taxi");
    EXPECT_EQ(settings.getInt("physics", "frequency"), 100);

    settings.save();
    // Defaults serve reads only. Neither the replaced values nor the missing keys, such as the
    // physics frequency read above, reach the file. The fixture is in sorted order, which is why
    // the bytes can match exactly.
    EXPECT_EQ(TempFolder::readFile(path), userFile);
}
