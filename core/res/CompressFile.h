#pragma once

#include "core/res/AsyncFile.h"

#include <zlib.h>

#include <memory>

// A compressed pack: a uint64 size of the whole content, then blocks, each a uint32 length and
// one zlib stream that inflates to at most 65,536 bytes. The inner file runs unthrottled; the
// inflated bytes are throttled instead.
class CompressFile : public AsyncFile {
public:
    static constexpr uint32_t blockSize = 65536;

    explicit CompressFile(ReadClock& clock = ReadClock::system());
    ~CompressFile() override;

    // Whether the file at the data path is a pack in this form, as its first block shows: whole
    // zlib data of at most a block after the size, or no block after a size of 0. A plain pack
    // starts with an entry's header, which never reads so.
    static bool holdsPack(const std::string& path);

    bool open(const std::string& path) override;
    uint64_t size() const override { return contentSize_; }
    // A truncated or corrupt block throws Base::Errors::Simple.
    uint32_t read(void* destination, uint32_t count) override;

private:
    bool nextBlock(uint8_t* target);

    std::unique_ptr<AsyncFile> inner_;
    z_stream inflater_{};
    std::vector<uint8_t> block_;
    std::vector<uint8_t> compressed_;  // room for the largest block zlib makes
    uint64_t contentSize_ = 0;
    uint64_t inflated_ = 0;
    uint64_t blockOffset_ = 0;  // of the current block in the file, for messages
    uint32_t blockLength_ = 0;
    uint32_t blockPosition_ = 0;
};
