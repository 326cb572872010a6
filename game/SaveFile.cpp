/*
 * Moves the text of a save between memory and its slot's file, without looking at what the text
 * says. Reading and writing build the path the same way, and failures leave as exceptions that
 * begin with that path.
 */
#include "game/SaveFile.h"

#include "core/base/Errors.h"
#include "core/base/FileReplace.h"
#include "core/res/HostFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Far beyond any catalogue's save; a larger file is not read into memory.
constexpr size_t largestSave = 1 << 20;

[[noreturn]] void fail(const std::string& file, const std::string& what, int error) {
    throw Base::Errors::Simple(file + ": " + what + ": " + std::strerror(error));
}

}  // namespace

std::string saveSlotPath(int32_t slot) {
    return "save\\player" + std::to_string(slot) + ".asg";
}

std::optional<std::string> readSaveFile(int32_t slot) {
    const std::string path = hostPath(saveSlotPath(slot));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        // Either error means that no such file exists, which is an ordinary empty slot; others,
        // such as a denied permission, are failures.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail(path, "cannot open", errno);
    }
    std::string text;
    char chunk[4096];
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart after the loop.
    while (const size_t read = std::fread(chunk, 1, sizeof chunk, file.get())) {
        text.append(chunk, read);
        // Tested after each chunk, so at most 4096 bytes beyond the limit are ever held; a file of
        // exactly 1048576 bytes still passes.
        if (text.size() > largestSave)
            throw Base::Errors::Simple(path + ": larger than " + std::to_string(largestSave) +
                                       " bytes, which no save is");
    }
    if (std::ferror(file.get())) fail(path, "cannot read", errno);
    return text;
}

void writeSaveFile(int32_t slot, std::string_view text) {
    const std::string path = hostPath(saveSlotPath(slot));
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    // A folder that already exists is no error here.
    fs::create_directories(folder, error);
    if (error) fail(path, "cannot make the folder " + folder.string(), error.value());

    const std::optional<Base::FileReplaceFailure> failure = Base::replaceFile(path, text);
    if (!failure) return;
    using Step = Base::FileReplaceFailure::Step;
    const std::string& temporary = failure->temporary;
    // fail never returns, so no case runs on into the next.
    switch (failure->step) {
    case Step::create: fail(path, "cannot create " + temporary, failure->error);
    case Step::write: fail(path, "cannot write " + temporary, failure->error);
    case Step::rename: fail(path, "cannot replace it by " + temporary, failure->error);
    }
}
