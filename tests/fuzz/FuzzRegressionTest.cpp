// Every input a fuzzing campaign found to crash, hang or leak is kept, minimised, under
// tests/data/fuzz/<harness>/ and replayed here through the harness that found it: each must be
// read or cleanly refused. New harnesses and new files are picked up as they are added.
#include "fuzz/FuzzHarnesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> sortedFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(FuzzRegressionTest, EveryStoredInputIsReadOrCleanlyRefused) {
    const fs::path corpus = FUZZ_REGRESSION_FOLDER;
    std::set<std::string> harnessNames;
    for (const FuzzHarness& harness : fuzzHarnesses()) {
        harnessNames.insert(harness.name);
        for (const fs::path& file : sortedFiles(corpus / harness.name)) {
            SCOPED_TRACE(file.string());
            const std::vector<uint8_t> bytes = fileBytes(file);
            EXPECT_EQ(harness.run(bytes.data(), bytes.size()), 0);
        }
    }
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.is_directory()) {
            EXPECT_TRUE(harnessNames.count(entry.path().filename().string()))
                << entry.path() << " belongs to no harness";
        }
    }
}
