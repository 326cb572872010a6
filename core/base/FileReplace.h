#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Base {

// Why a file could not be replaced: the step that failed, the system's error number and the
// temporary file the bytes went to.
struct FileReplaceFailure {
    enum class Step { create, write, rename };
    Step step = Step::create;
    int error = 0;
    std::string temporary;
};

// The temporary file beside path that this process writes before renaming it over path.
std::string temporaryFileFor(const std::string& path);

// Replaces the file at path by the bytes so that neither a reader nor a failure ever meets half
// a file: they go to this process's temporary file beside it, reach the disk and are renamed over
// path, whose folder is then synced. A failure removes the temporary file, leaves the old file
// as it was and is returned; a folder or another file in the way of the temporary stays.
std::optional<FileReplaceFailure> replaceFile(const std::string& path, std::string_view bytes);

}  // namespace Base
