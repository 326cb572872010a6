#include "game/SaveFile.h"

#include "core/base/Errors.h"
#include "core/res/HostFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Far beyond any catalogue's save; a larger file is not read into memory.
constexpr size_t largestSave = 1 << 20;

[[noreturn]] void fail(const std::string& file, const std::string& what, int error) {
    throw Base::Errors::Simple(file + ": " + what + ": " + std::strerror(error));
}

// The whole text to an open file and on to the disk.
bool writeAll(int file, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(file, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        text.remove_prefix(size_t(written));
    }
    return ::fsync(file) == 0;
}

// The rename itself reaches the disk only with its folder.
void syncFolder(const fs::path& folder) {
    const int file =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0) return;
    ::fsync(file);
    ::close(file);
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
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail(path, "cannot open", errno);
    }
    std::string text;
    char chunk[4096];
    while (const size_t read = std::fread(chunk, 1, sizeof chunk, file.get())) {
        text.append(chunk, read);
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
    fs::create_directories(folder, error);
    if (error) fail(path, "cannot make the folder " + folder.string(), error.value());

    // A file left by an earlier failure goes; anything else in the way stays and fails the open.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) fail(path, "cannot create " + temporary, errno);
    const bool written = writeAll(file, text);
    const int writeError = errno;
    const bool closed = ::close(file) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        fail(path, "cannot write " + temporary, written ? closeError : writeError);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        fail(path, "cannot replace it by " + temporary, renameError);
    }
    syncFolder(folder);
}
