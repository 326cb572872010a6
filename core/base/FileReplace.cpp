#include "core/base/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace Base {

namespace {

// The whole of the bytes to an open file and on to the disk.
bool writeAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return ::fsync(file) == 0;
}

// The rename itself reaches the disk only with its folder.
void syncFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int file =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0) return;
    ::fsync(file);
    ::close(file);
}

}  // namespace

std::string temporaryFileFor(const std::string& path) {
    return path + "." + std::to_string(::getpid()) + ".tmp";
}

std::optional<FileReplaceFailure> replaceFile(const std::string& path, std::string_view bytes) {
    const std::string temporary = temporaryFileFor(path);
    const auto failed = [&](FileReplaceFailure::Step step, int error) {
        return FileReplaceFailure{step, error, temporary};
    };
    // A file left by this process's earlier failure goes; anything else in the way stays and
    // fails the open.
    ::unlink(temporary.c_str());
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) return failed(FileReplaceFailure::Step::create, errno);
    const bool written = writeAll(file, bytes);
    const int writeError = errno;
    const bool closed = ::close(file) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return failed(FileReplaceFailure::Step::write, written ? closeError : writeError);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return failed(FileReplaceFailure::Step::rename, renameError);
    }
    syncFolder(path);
    return std::nullopt;
}

}  // namespace Base
