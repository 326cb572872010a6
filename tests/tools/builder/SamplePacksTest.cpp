#include "builder/SamplePacks.h"
#include "core/res/FileLayer.h"
#include "core/res/HostFile.h"
#include "core/res/Settings.h"
#include "formats/PackWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

// The game reads every pack compressed or every pack plain, as the settings say: each pack of the
// sample is, as a whole, what the file layer reads from it in that mode, written back the same way.
TEST(SamplePacks, EveryPackIsWrittenAsTheSampleSettingsTellTheGame) {
    const std::filesystem::path sample(SAMPLE_GAME_FOLDER);
    const bool compressed =
        Settings((sample / "settings.bin").string()).getBool("system", "compressPack");
    EXPECT_EQ(compressed, Builder::samplePacksCompressed);
    const float rate = packRate();
    setMbPerSec(1.0e6f);  // unthrottled
    size_t packs = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sample / "PC")) {
        if (entry.path().extension() != ".pak") continue;
        ++packs;
        const std::string path = entry.path().string();
        AFILE pack;
        ASSERT_TRUE(openFile(pack, path,
                             compressed ? modeRead | modeAsync | modeCompressed
                                        : modeRead | modeAsync))
            << path;
        Formats::Bytes content(size_t(pack.size));
        ASSERT_EQ(pack.read(content.data(), uint32_t(content.size())), content.size()) << path;
        pack.close();
        EXPECT_EQ(TempFolder::readFile(path),
                  compressed ? Formats::compressPack(content) : content)
            << path;
    }
    setMbPerSec(rate);
    EXPECT_GT(packs, 40u) << "start-up, global, level, district and car packs of three levels";
}
