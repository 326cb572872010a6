#pragma once

#include <string>
#include <vector>

// Collects the files below a folder whose extension is exactly the one given. Folders and paths
// use backslashes ("music\city\night.mpl"); entries are visited in name order, a subfolder where
// it is met, so the list does not depend on the file system's order.
class ListGenerator {
public:
    explicit ListGenerator(std::string extension);

    // A folder that does not exist adds nothing.
    void scanDirectory(const std::string& folder);
    // Appends the path when the text after its last "." equals the extension.
    void addIfMatches(const std::string& path);

    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::string extension_;
    std::vector<std::string> paths_;
};
