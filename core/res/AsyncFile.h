#pragma once

#include "core/res/ReadClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The reader of packs: sequential reads of fixed-size chunks, throttled so that the bytes
// delivered never run ahead of the time since open times the rate. The chunks a read takes whole
// are read at once into the caller's memory. Made only by openFile.
class AsyncFile {
public:
    static constexpr uint32_t chunkSize = 4096;
    static constexpr float defaultMbPerSec = 5.0f;

    explicit AsyncFile(ReadClock& clock = ReadClock::system());
    virtual ~AsyncFile();
    AsyncFile(const AsyncFile&) = delete;
    AsyncFile& operator=(const AsyncFile&) = delete;

    // May be called from any thread while another one reads.
    void setRate(float megabytesPerSecond);
    virtual bool open(const std::string& path);
    virtual uint64_t size() const { return size_; }
    // Returns the bytes delivered: fewer than asked only at the end of the data.
    virtual uint32_t read(void* destination, uint32_t count);

protected:
    void startClock();
    // Sleeps in steps until delivered bytes are within the rate.
    void throttle(uint64_t delivered, std::chrono::milliseconds step);

private:
    uint32_t readChunks(uint8_t* target, uint32_t bytes);

    ReadClock& clock_;
    ReadClock::TimePoint openTime_{};
    std::atomic<float> bytesPerSecond_{defaultMbPerSec * 1048576.0f};
    int descriptor_ = -1;
    uint64_t size_ = 0;
    uint64_t nextOffset_ = 0;
    std::vector<uint8_t> buffer_;
    uint64_t delivered_ = 0;
    uint32_t bufferPosition_ = 0;
    uint32_t validLength_ = 0;
};
