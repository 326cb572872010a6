#include "core/base/FileReplace.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

TEST(FileReplace, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    const std::string path = folder / "settings.bin";
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 0xff, '\n'};
    TempFolder::writeFile(path, old);

    // Larger than the files the process may now write; the limit's signal is ignored so that the
    // write fails instead.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = Base::replaceFile(path, std::string(8000, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, Base::FileReplaceFailure::Step::write);
    EXPECT_EQ(failure->error, EFBIG);
    EXPECT_EQ(failure->temporary, Base::temporaryFileFor(path));
    EXPECT_EQ(TempFolder::readFile(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""),
                            std::filesystem::directory_iterator()),
              1);

    // The same replacement without the limit goes through and leaves only the file.
    EXPECT_FALSE(Base::replaceFile(path, std::string(8000, 'n')));
    EXPECT_EQ(TempFolder::readFile(path), std::vector<uint8_t>(8000, 'n'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
