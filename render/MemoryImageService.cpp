/*
 * Keeps image files as byte vectors in a map keyed by name and extension. open aims either the
 * reading or the writing pointer at a vector, and the other calls work through it until close.
 */
#include "render/MemoryImageService.h"

#include "core/base/Errors.h"

#include <algorithm>
#include <cstring>

bool MemoryImageService::open(const std::string& name, bool forWriting, bool tga) {
    close();
    const std::string key = name + (tga ? ".tga" : ".atx");
    if (forWriting) {
        // Creates a missing entry; the pointer stays valid while other files are added.
        writing_ = &files[key];
        writing_->clear();
        return true;
    }
    auto found = files.find(key);
    if (found == files.end()) return false;
    reading_ = &found->second;
    return true;
}

void MemoryImageService::close() {
    reading_ = writing_ = nullptr;
    position_ = 0;
}

int32_t MemoryImageService::read(void* buffer, int32_t bytes) {
    if (!reading_ || bytes <= 0) return 0;
    // At position 8 of a 10-byte file, a request for 5 bytes gives 2.
    const size_t count = std::min(size_t(bytes), reading_->size() - position_);
    if (count == 0) return 0;
    std::memcpy(buffer, reading_->data() + position_, count);
    position_ += count;
    return int32_t(count);
}

void MemoryImageService::write(const void* buffer, int32_t bytes) {
    if (!writing_) throw Base::Errors::Simple("No image file is open for writing");
    const auto* data = static_cast<const uint8_t*>(buffer);
    writing_->insert(writing_->end(), data, data + bytes);
}

int64_t MemoryImageService::bytesLeft() const {
    return reading_ ? int64_t(reading_->size() - position_) : 0;
}
