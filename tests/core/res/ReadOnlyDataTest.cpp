/*
 * Checks that data, meaning pack entries and resource keys, cannot create files through its open
 * modes. A pack whose entry asks for writing must fail to load, and a file key with a write or
 * async mode must get no resource from the manager. Afterwards the test looks on disk for the
 * files such opens would have created, then shows that a plain read key for the same pack file
 * still works.
 */
#include "core/base/Errors.h"
#include "core/res/FileStreams.h"
#include "core/res/PackFolder.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Base::intValue;
using Base::stringValue;

// Packs and the resource keys inside data name files and open modes; neither may write a file
// or take over the thread's opens with a pack.
TEST(ReadOnlyDataTest, DataNeverWritesFilesNorOpensPacks) {
    PackFolder folder;
    ResourceMgr manager(1000.0f);
    Formats::PackWriter readable;
    readable.addFile("kept", Formats::Bytes{7}, modeRead | modeInMemory);
    folder.writePack("other", readable);

    Formats::PackWriter writing;
    // The write bit in this mode makes loadPack throw; the sole entry added is reported as entry
    // 1, with its name.
    writing.addFile("written.bin", Formats::Bytes{1, 2}, modeWrite | modeInMemory);
    folder.writePack("writing", writing);
    try {
        manager.loadPack("writing", false);
        ADD_FAILURE() << "no error";
    } catch (const Base::Errors::Simple& error) {
        EXPECT_NE(error.message().find("entry 1 \"written.bin\": A file in a pack is only read"),
                  std::string::npos)
            << error.message();
    }

    struct Case {
        const char* name;
        int32_t mode;
    } keys[] = {
        {"written.bin", modeWrite},
        {"appended.bin", modeRead | modeWrite | modeAppend},
        {"PC\\other.pak", modeRead | modeAsync},
    };
    for (const Case& key : keys) {
        SCOPED_TRACE(key.name);
        EXPECT_FALSE(
            manager.getByType({intValue(resFile), stringValue(key.name), intValue(key.mode)}));
    }
    // A null result alone would not show this: the open could have created the file before the key
    // was refused.
    EXPECT_FALSE(std::filesystem::exists(folder.path("written.bin")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("appended.bin")));
    EXPECT_FALSE(aifstream().open(folder.path("missing.bin"))) << "no pack was left current";
    auto file = Base::dynamicRefCast<ResFile>(
        manager.getByType({intValue(resFile), stringValue("PC\\other.pak"), intValue(modeRead)}));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isOpen()) << "a key may still read a file";
}

}  // namespace
