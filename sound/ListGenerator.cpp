/*
 * Lists matching files below a folder, depth first: scanDirectory reads a whole folder, sorts it,
 * then descends into subfolders or hands files to addIfMatches, which appends to paths_.
 */
#include "sound/ListGenerator.h"

#include "core/res/HostFile.h"

#include <algorithm>
#include <filesystem>

ListGenerator::ListGenerator(std::string extension) : extension_(std::move(extension)) {}

void ListGenerator::scanDirectory(const std::string& folder) {
    struct Entry {
        std::string name;
        bool isFolder;
    };
    std::vector<Entry> entries;
    std::error_code error;
    // The error-code form ends the loop at a folder that cannot be opened instead of throwing.
    for (std::filesystem::directory_iterator it(hostPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back({it->path().filename().string(), it->is_directory(error)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });

    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
    for (const Entry& entry : entries) {
        if (entry.isFolder) {
            scanDirectory(prefix + entry.name);
        } else {
            addIfMatches(prefix + entry.name);
        }
    }
}

void ListGenerator::addIfMatches(const std::string& path) {
    // The last dot counts, so "a.b.mpl" is tested as "mpl"; the comparison is case-sensitive.
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.compare(dot + 1, std::string::npos, extension_) == 0) {
        paths_.push_back(path);
    }
}
