// Every test process runs in a fresh working directory of its own, so files a test leaves there
// (settings.bin saved at shutdown, for one) never reach another test.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TempFolder workingDirectory;
    std::filesystem::current_path(workingDirectory / "");
    int result = RUN_ALL_TESTS();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    return result;
}
