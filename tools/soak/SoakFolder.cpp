/*
 * Builds a temporary game folder out of links and one real copy, enters it, and undoes both steps
 * on destruction.
 */
#include "tools/soak/SoakFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

SoakFolder::SoakFolder(const std::filesystem::path& sample)
    : previous_(std::filesystem::current_path()) {
    // Links with relative targets would be resolved from the temporary folder, not from here.
    const std::filesystem::path source = std::filesystem::absolute(sample);
    if (!std::filesystem::is_regular_file(source / "settings.bin"))
        throw std::runtime_error(source.string() + " is no game folder: it has no settings.bin");
    // mkdtemp writes the final name over the X's, so it needs a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "soak-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        const std::filesystem::path name = entry.path().filename();
        if (name == "settings.bin")
            std::filesystem::copy_file(entry.path(), folder_ / name);
        else if (name != "save" && name != "trafficNodes.cfg")
            std::filesystem::create_symlink(entry.path(), folder_ / name);
    }
    std::filesystem::current_path(folder_);
}

SoakFolder::~SoakFolder() {
    // The overloads taking an error code report failure without throwing, as a destructor must.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Removes the links themselves, not the sample files they point to.
    std::filesystem::remove_all(folder_, ignored);
}
