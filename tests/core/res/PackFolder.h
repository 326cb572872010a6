#pragma once

#include "formats/PackWriter.h"
#include "support/TempFolder.h"

#include <unistd.h>

#include <filesystem>
#include <string>

// A game folder made the working directory for one test, since packs are found under "PC".
class PackFolder {
public:
    PackFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_ / "");
    }
    ~PackFolder() { std::filesystem::current_path(previous_); }
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;

    // Writes the pack that loadPack(name) reads.
    void writePack(const std::string& name, const Formats::PackWriter& pack, bool compressed = false) {
        pack.write(packPath(name), compressed);
    }
    std::string packPath(const std::string& name) const { return folder_ / ("PC/" + name + ".pak"); }
    std::string path(const std::string& name) const { return folder_ / name; }

private:
    TempFolder folder_;
    std::filesystem::path previous_;
};

// Bytes 0, 1, 2, ... of the given length, wrapping at 251 so that blocks do not repeat.
inline Formats::Bytes countingBytes(size_t length) {
    Formats::Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(i % 251);
    return bytes;
}
