/*
 * Checks the two functions that stand between the game's file names and the host: hostPath turns a
 * data path into a real one, and openHostFile turns mode bits into a stdio open. Both are tried on
 * files in a temporary folder.
 */
#include "core/res/HostFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using Bytes = std::vector<uint8_t>;

TEST(HostFile, DataPathsMapToSlashesAndAreFoundIgnoringCase) {
    TempFolder folder;
    std::string stored = folder / "Data/Bin/Entity.BIN";
    TempFolder::writeFile(stored, {1});

    EXPECT_EQ(hostPath(folder / "Data\\Bin\\Entity.BIN"), stored);
    // Doubled separators of either kind count as one, and the case comes from the names on disk.
    EXPECT_EQ(hostPath(folder / "data\\\\bin//entity.bin"), stored);
    // Levels below a missing one keep the names they were given.
    EXPECT_EQ(hostPath(folder / "data\\missing\\Entity.bin"), folder / "Data/missing/Entity.bin");
}

TEST(HostFile, ModeBitsSelectTheStdioMode) {
    struct ModeCase {
        uint32_t mode;
        bool opens;
        std::string after;  // the file's content after "Z" is written through the opened file
    };
    // Read and write together empty the file; adding append keeps it and writes from the start, so
    // "abc" becomes "Zbc". Append without write does not open.
    const ModeCase cases[] = {
        {modeRead, true, "abc"},
        {modeWrite, true, "Z"},
        {modeWrite | modeAppend, true, "abcZ"},
        {modeRead | modeWrite, true, "Z"},
        {modeRead | modeWrite | modeAppend, true, "Zbc"},
        {0, false, "abc"},
        {modeRead | modeAppend, false, "abc"},
    };
    TempFolder folder;
    std::string path = folder / "file.bin";
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        TempFolder::writeFile(path, {'a', 'b', 'c'});
        std::FILE* file = openHostFile(path, c.mode);
        ASSERT_EQ(file != nullptr, c.opens);
        if (file) {
            // On a stream opened for reading this write fails, which leaves "abc".
            std::fputc('Z', file);
            std::fclose(file);
        }
        Bytes after = TempFolder::readFile(path);
        EXPECT_EQ(std::string(after.begin(), after.end()), c.after);
    }
    EXPECT_EQ(openHostFile(folder / "new.bin", 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "new.bin"));
}
