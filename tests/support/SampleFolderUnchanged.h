#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// Fails the test program when the shared sample game folder was written while it ran: every test
// plays in a folder of its own. A file written with the same bytes counts too, by its time.
class SampleFolderUnchanged : public testing::Environment {
public:
    explicit SampleFolderUnchanged(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void SetUp() override { before_ = files(); }

    void TearDown() override {
        const std::map<std::string, Stamp> after = files();
        for (const auto& [name, stamp] : before_) {
            const auto now = after.find(name);
            if (now == after.end())
                ADD_FAILURE() << folder_ / name << " was removed";
            else if (now->second != stamp)
                ADD_FAILURE() << folder_ / name << " was written";
        }
        for (const auto& [name, stamp] : after)
            if (!before_.contains(name)) ADD_FAILURE() << folder_ / name << " was added";
    }

private:
    struct Stamp {
        std::uintmax_t size;
        std::filesystem::file_time_type written;
        bool operator==(const Stamp&) const = default;
    };

    std::map<std::string, Stamp> files() const {
        std::map<std::string, Stamp> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
            if (!entry.is_regular_file()) continue;
            found[std::filesystem::relative(entry.path(), folder_).string()] = {
                entry.file_size(), entry.last_write_time()};
        }
        return found;
    }

    std::filesystem::path folder_;
    std::map<std::string, Stamp> before_;
};
