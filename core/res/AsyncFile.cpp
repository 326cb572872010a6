/*
 * Delivers a file's bytes in order, no faster than a set rate measured from open. read copies
 * small requests out of a one-chunk buffer and sends whole chunks straight to the caller; both
 * paths take their bytes through readChunks, which advances the file offset. After each step
 * throttle sleeps until the total delivered fits the elapsed time.
 */
#include "core/res/AsyncFile.h"

#include "core/base/Errors.h"
#include "core/res/HostFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class SystemReadClock : public ReadClock {
public:
    // A steady clock does not jump when the system time is set, which would upset the rate.
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

}  // namespace

ReadClock& ReadClock::system() {
    static SystemReadClock clock;
    return clock;
}

AsyncFile::AsyncFile(ReadClock& clock) : clock_(clock) {}

AsyncFile::~AsyncFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void AsyncFile::setRate(float megabytesPerSecond) {
    // Relaxed order is enough: the rate is a lone value that guards no other data. 5 becomes
    // 5242880 bytes per second.
    bytesPerSecond_.store(megabytesPerSecond * 1048576.0f, std::memory_order_relaxed);
}

bool AsyncFile::open(const std::string& path) {
    descriptor_ = ::open(hostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) return false;
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor_);
        descriptor_ = -1;
        return false;
    }
    ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
    size_ = uint64_t(status.st_size);
    buffer_.assign(chunkSize, 0);
    bufferPosition_ = validLength_ = 0;
    delivered_ = nextOffset_ = 0;
    startClock();
    return true;
}

uint32_t AsyncFile::read(void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t total = 0;
    while (count > 0 && delivered_ < size_) {
        uint32_t taken;
        // With an empty buffer a request for 10000 bytes takes 8192 directly; the remaining 1808
        // come from a refilled buffer.
        if (bufferPosition_ == validLength_ && count >= chunkSize) {
            // Whole chunks the caller takes go straight to its memory, in one read.
            taken = readChunks(out + total, count / chunkSize * chunkSize);
            if (taken == 0) break;
        } else {
            if (bufferPosition_ == validLength_) {
                validLength_ = readChunks(buffer_.data(), chunkSize);
                bufferPosition_ = 0;
                if (validLength_ == 0) break;
            }
            taken = std::min(validLength_ - bufferPosition_, count);
            std::memcpy(out + total, buffer_.data() + bufferPosition_, taken);
            bufferPosition_ += taken;
        }
        delivered_ += taken;
        total += taken;
        count -= taken;
        throttle(delivered_, std::chrono::milliseconds(1));
    }
    return total;
}

// The next bytes of the file from the current chunk on; 0 when the file ends before its size
// (it shrank after open).
uint32_t AsyncFile::readChunks(uint8_t* target, uint32_t bytes) {
    ssize_t got;
    do {
        // pread may return less than asked; the offset moves by what came, and the loop in read
        // asks again.
        got = ::pread(descriptor_, target, bytes, off_t(nextOffset_));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw Base::Errors::Simple(std::string("Reading a pack failed: ") + std::strerror(errno));
    nextOffset_ += uint64_t(got);
    return uint32_t(got);
}

void AsyncFile::startClock() {
    openTime_ = clock_.now();
}

void AsyncFile::throttle(uint64_t delivered, std::chrono::milliseconds step) {
    for (;;) {
        // The budget counts from open, so a pause builds up credit: after 2 seconds at the default
        // rate, 10485760 bytes pass without a sleep. The rate is loaded on each round, so setRate
        // also affects a wait in progress.
        std::chrono::duration<double> elapsed = clock_.now() - openTime_;
        double allowed = elapsed.count() * double(bytesPerSecond_.load(std::memory_order_relaxed));
        if (double(delivered) <= allowed) return;
        clock_.sleepFor(step);
    }
}
