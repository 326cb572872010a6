#include "core/res/FileStreams.h"

aifstream::~aifstream() {
    close();
}

bool aifstream::open(const std::string& name, uint32_t mode) {
    close();
    file_ = openHostFile(name, mode);
    if (!file_) return false;
    std::fseek(file_, 0, SEEK_END);
    size_ = int32_t(std::ftell(file_));
    std::fseek(file_, 0, SEEK_SET);
    return true;
}

int32_t aifstream::read(void* buffer, int32_t count) {
    if (!file_ || count <= 0) return 0;
    int32_t delivered = int32_t(std::fread(buffer, 1, size_t(count), file_));
    position_ += delivered;
    return delivered;
}

void aifstream::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    position_ = 0;
}

aofstream::aofstream(const std::string& name, uint32_t mode)
    : file_(openHostFile(name, mode | modeWrite)) {}

aofstream::~aofstream() {
    close();
}

bool aofstream::close() {
    if (!file_) return false;
    bool written = std::fclose(file_) == 0;
    file_ = nullptr;
    return written;
}

int32_t aofstream::write(const void* buffer, int32_t count) {
    if (!file_ || count <= 0) return 0;
    int32_t taken = int32_t(std::fwrite(buffer, 1, size_t(count), file_));
    position_ += taken;
    return taken;
}
