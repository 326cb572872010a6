#pragma once

#include <filesystem>

// A game folder of the soak's own, as the working directory while it lives: links to the
// sample folder's data, and its own copy of settings.bin, so that the saves, the settings the
// game writes and the traffic's node file stay out of the sample. Removed, and the working
// directory put back, at the end.
class SoakFolder {
public:
    // Throws std::runtime_error when the sample folder has no settings.bin.
    explicit SoakFolder(const std::filesystem::path& sample);
    ~SoakFolder();
    SoakFolder(const SoakFolder&) = delete;
    SoakFolder& operator=(const SoakFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};
