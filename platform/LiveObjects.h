#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

// Counts the objects a device has made and not yet destroyed, by kind, so that a long run can
// show whether they grow. Objects may come and go on the loader thread.
namespace Platform {

struct DeviceObjectCounts {
    int64_t textures = 0;
    int64_t buffers = 0;
    int64_t shaders = 0;
    int64_t declarations = 0;
    int64_t framebuffers = 0;
    int64_t programs = 0;

    bool operator==(const DeviceObjectCounts&) const = default;
};

class LiveObjects {
public:
    enum Kind { texture, buffer, shader, declaration, kindCount };

    // Adds one to its kind for as long as it lives, which may be longer than the device's.
    class Token {
    public:
        Token(std::shared_ptr<LiveObjects> live, Kind kind) : live_(std::move(live)), kind_(kind) {
            ++live_->counts_[kind_];
        }
        ~Token() { --live_->counts_[kind_]; }
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

    private:
        std::shared_ptr<LiveObjects> live_;
        Kind kind_;
    };

    int64_t count(Kind kind) const { return counts_[kind].load(); }
    // Framebuffers and programs are the back end's own business: zero here.
    DeviceObjectCounts counts() const {
        return {count(texture), count(buffer), count(shader), count(declaration), 0, 0};
    }

private:
    std::array<std::atomic<int64_t>, kindCount> counts_{};
};

// A device object counted while it lives: the back ends make theirs through this.
template <class T>
class Counted final : public T {
public:
    template <class... Args>
    Counted(std::shared_ptr<LiveObjects> live, LiveObjects::Kind kind, Args&&... args)
        : T(std::forward<Args>(args)...), token_(std::move(live), kind) {}

private:
    LiveObjects::Token token_;
};

}  // namespace Platform
