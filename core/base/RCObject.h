#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Base {

// Root of every reference-counted class. A new object has count 0; the first RCRef makes it 1 and
// the release that brings it back to 0 destroys it through its most-derived destructor.
// Counts are atomic because resources are created on the loader thread.
class RCObject {
public:
    RCObject() = default;
    RCObject(const RCObject&) : RCObject() {}
    RCObject& operator=(const RCObject&) { return *this; }
    virtual ~RCObject() = 0;

    void addRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() const {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int32_t refCount() const { return count_.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> count_{0};
};

inline RCObject::~RCObject() = default;

// The intrusive pointer that holds one reference on a counted object.
template <class T = RCObject>
class RCRef {
public:
    RCRef() = default;
    RCRef(std::nullptr_t) {}
    RCRef(T* object) : object_(object) { retain(); }
    RCRef(const RCRef& other) : RCRef(other.object_) {}
    RCRef(RCRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    RCRef(const RCRef<U>& other) : RCRef(static_cast<T*>(other.get())) {}
    ~RCRef() {
        if (object_) object_->release();
    }

    RCRef& operator=(const RCRef& other) { return assign(other.object_); }
    RCRef& operator=(RCRef&& other) noexcept {
        if (this != &other) {
            RCRef old(std::move(*this));
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    RCRef& operator=(T* object) { return assign(object); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() { *this = nullptr; }

    friend bool operator==(const RCRef& a, const RCRef& b) { return a.object_ == b.object_; }

private:
    // Same pointee: nothing changes, so a self-assignment at count 1 keeps the object alive.
    RCRef& assign(T* object) {
        if (object == object_) return *this;
        T* old = std::exchange(object_, object);
        retain();
        if (old) old->release();
        return *this;
    }
    void retain() const {
        if (object_) object_->addRef();
    }

    T* object_ = nullptr;
};

// Casts a counted reference down the hierarchy; null when the object is not a T.
template <class T, class U>
RCRef<T> dynamicRefCast(const RCRef<U>& ref) {
    return RCRef<T>(dynamic_cast<T*>(ref.get()));
}

}  // namespace Base
