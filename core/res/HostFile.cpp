/*
 * Turns data paths into host paths and opens them with stdio. openHostFile picks the stdio mode
 * first, and only then has hostPath search the disk for the name.
 */
#include "core/res/HostFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

std::string withSlashes(std::string_view dataPath) {
    std::string path;
    for (char c : dataPath) {
        if (c == '\\') c = '/';
        // A separator after a separator is dropped, so a\/b becomes a/b.
        if (c == '/' && !path.empty() && path.back() == '/') continue;
        path += c;
    }
    return path;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The characters are unsigned because tolower is undefined for negative values other than EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link with a missing target still counts as
    // existing.
    return fs::exists(fs::symlink_status(path, error));
}

// The entry of folder whose name equals name ignoring case; the smallest such name when several
// do, so that the choice does not depend on the directory's order.
std::optional<std::string> findIgnoringCase(const fs::path& folder, const std::string& name) {
    std::optional<std::string> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end;
         !error && entry != end; entry.increment(error)) {
        std::string candidate = entry->path().filename().string();
        if (sameIgnoringCase(candidate, name) && (!found || candidate < *found)) found = candidate;
    }
    return found;
}

}  // namespace

std::string hostPath(std::string_view dataPath) {
    fs::path exact = withSlashes(dataPath);
    if (pathExists(exact)) return exact.string();

    fs::path resolved = exact.root_path();
    for (const fs::path& level : exact.relative_path()) {
        fs::path next = resolved / level;
        if (!pathExists(next)) {
            // A level with no match keeps its written name, so a file about to be created gets the
            // name it was asked for.
            if (std::optional<std::string> found = findIgnoringCase(resolved, level.string()))
                next = resolved / *found;
        }
        resolved = std::move(next);
    }
    return resolved.string();
}

std::FILE* openHostFile(std::string_view dataPath, uint32_t mode) {
    static const char* const stdioModes[8] = {"", "", "wb", "ab", "rb", "", "w+b", "r+b"};
    // The index has its own bit order, unlike the mode bits: read is 4, write 2 and append 1. Read
    // with write gives 6, "w+b".
    int index = ((mode & modeRead) ? 4 : 0) + ((mode & modeWrite) ? 2 : 0) +
                ((mode & modeAppend) ? 1 : 0);
    const char* stdioMode = stdioModes[index];
    if (!*stdioMode) return nullptr;
    return std::fopen(hostPath(dataPath).c_str(), stdioMode);
}
