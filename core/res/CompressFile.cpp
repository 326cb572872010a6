/*
 * Serves a pack of zlib blocks as if it were its inflated content. open reads the size header
 * through the inner file, and read then calls nextBlock whenever the current block is used up. A
 * block is inflated either straight into the caller's buffer or into block_, where blockPosition_
 * and blockLength_ mark what is still unread. Reading only moves forward, and a successful open
 * has to come first.
 */
#include "core/res/CompressFile.h"

#include "core/base/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float innerMbPerSec = 1000.0f;

// Built from shifts, so the result does not depend on the host's byte order: 00 00 01 00 gives
// 65,536.
uint32_t littleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

}  // namespace

CompressFile::CompressFile(ReadClock& clock)
    : AsyncFile(clock),
      inner_(std::make_unique<AsyncFile>(clock)),
      block_(blockSize),
      compressed_(compressBound(blockSize)) {
    if (inflateInit(&inflater_) != Z_OK) throw Base::Errors::Simple("zlib could not start");
    inner_->setRate(innerMbPerSec);
}

CompressFile::~CompressFile() {
    inflateEnd(&inflater_);
}

bool CompressFile::holdsPack(const std::string& path) {
    CompressFile file;
    // The probe inflates a whole block to get one byte, and this keeps its own throttle as loose
    // as the inner file's.
    file.setRate(innerMbPerSec);
    try {
        uint8_t first = 0;
        return file.open(path) && (file.read(&first, 1) == 1 || file.size() == 0);
    } catch (const Base::Errors::Unknown&) {
        return false;
    }
}

bool CompressFile::open(const std::string& path) {
    if (!inner_->open(path)) return false;
    uint8_t header[8];
    if (inner_->read(header, 8) != 8)
        throw Base::Errors::Simple("The compressed pack ends inside its size header");
    // Only size() uses this value; read stops where the blocks end.
    contentSize_ = uint64_t(littleEndian32(header)) | uint64_t(littleEndian32(header + 4)) << 32;
    blockOffset_ = 8;
    startClock();
    return true;
}

uint32_t CompressFile::read(void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t total = 0;
    auto delivered = [&](uint32_t bytes) {
        inflated_ += bytes;
        total += bytes;
        count -= bytes;
        throttle(inflated_, std::chrono::milliseconds(10));
    };
    while (count > 0) {
        if (blockPosition_ == blockLength_) {
            // A whole block that the caller takes at once goes straight to its buffer.
            const bool direct = count >= blockSize;
            if (!nextBlock(direct ? out + total : block_.data())) break;
            if (direct) {
                uint32_t length = blockLength_;
                // The bytes are not in block_, so it must count as empty, or the next pass would
                // copy stale data from it. Reading 100,000 bytes from full blocks takes 65,536
                // directly and 34,464 through block_, leaving 31,072 for the next call.
                blockPosition_ = blockLength_ = 0;
                delivered(length);
                continue;
            }
        }
        uint32_t taken = std::min(blockLength_ - blockPosition_, count);
        std::memcpy(out + total, block_.data() + blockPosition_, taken);
        blockPosition_ += taken;
        delivered(taken);
    }
    return total;
}

// Inflates the next block into target (room for a whole block); false at the end of the file.
bool CompressFile::nextBlock(uint8_t* target) {
    auto where = [this] {
        return Base::formatString("the block at byte %llu", (unsigned long long)blockOffset_);
    };
    uint8_t lengthBytes[4];
    uint32_t got = inner_->read(lengthBytes, 4);
    // Ending exactly between two blocks is the normal end; 1 to 3 bytes of a length mean a cut
    // file.
    if (got == 0) return false;
    if (got != 4)
        throw Base::Errors::Simple("The compressed pack ends inside the length of " + where());
    uint32_t length = littleEndian32(lengthBytes);
    // Checked before the read below, which would otherwise write past the end of compressed_.
    if (length > compressed_.size())
        throw Base::Errors::Simple(
            Base::formatString("The length %u of %s is too large", length, where().c_str()));
    if (inner_->read(compressed_.data(), length) != length)
        throw Base::Errors::Simple("The compressed pack ends inside " + where());

    inflateReset(&inflater_);
    inflater_.next_in = compressed_.data();
    inflater_.avail_in = length;
    inflater_.next_out = target;
    inflater_.avail_out = blockSize;
    // Z_FINISH demands the whole stream in one call, so every result but Z_STREAM_END is an error.
    if (inflate(&inflater_, Z_FINISH) != Z_STREAM_END)
        throw Base::Errors::Simple(
            "The zlib data of " + where() +
            (inflater_.avail_out == 0 ? Base::formatString(" inflates past %u bytes", blockSize)
                                      : std::string(" is corrupt")));
    blockLength_ = blockSize - inflater_.avail_out;
    blockPosition_ = 0;
    blockOffset_ += 4 + uint64_t(length);
    return true;
}
