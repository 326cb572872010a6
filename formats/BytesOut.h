/*
 * Lets stream encoders write into memory: writes go to the end of a vector that the caller owns
 * and must keep alive as long as the stream.
 */
#pragma once

#include "core/base/Streams.h"

#include <cstdint>
#include <vector>

namespace Formats {

// Appends what is written to a byte vector.
class BytesOut : public aostream {
public:
    explicit BytesOut(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int32_t write(const void* buffer, int32_t count) override {
        const auto* data = static_cast<const uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), data, data + count);
        return count;
    }
    int32_t tell() const override { return int32_t(bytes_.size()); }
    // Output can only be appended, so a seek leaves tell() at the vector's size.
    void seek(int32_t) override {}

private:
    std::vector<uint8_t>& bytes_;
};

}  // namespace Formats
