#include "core/base/Streams.h"

#include "core/base/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

void checkSeek(int32_t position, int32_t size, const char* stream) {
    if (position < 0 || position > size)
        throw Base::Errors::Simple(Base::formatString(
            "%s: cannot seek to byte %d of a %d-byte buffer", stream, position, size));
}

}  // namespace

aimstream::aimstream(const void* buffer, int32_t size)
    : size_(std::max(size, 0)), buffer_(static_cast<const uint8_t*>(buffer)) {}

int32_t aimstream::read(void* buffer, int32_t count) {
    int32_t delivered = std::clamp(count, 0, size_ - position_);
    if (delivered > 0) std::memcpy(buffer, buffer_ + position_, delivered);
    position_ += delivered;
    return delivered;
}

void aimstream::seek(int32_t position) {
    checkSeek(position, size_, "aimstream");
    position_ = position;
}

aomstream::aomstream(void* buffer, int32_t size)
    : size_(std::max(size, 0)), buffer_(static_cast<uint8_t*>(buffer)) {}

int32_t aomstream::write(const void* buffer, int32_t count) {
    int32_t taken = std::clamp(count, 0, size_ - position_);
    if (taken > 0) std::memcpy(buffer_ + position_, buffer, taken);
    position_ += taken;
    return taken;
}

void aomstream::seek(int32_t position) {
    checkSeek(position, size_, "aomstream");
    position_ = position;
}

int32_t aocstream::write(const void*, int32_t count) {
    if (count > 0) count_ += count;
    return std::max(count, 0);
}
