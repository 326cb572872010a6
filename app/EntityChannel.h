#pragma once

#include "core/base/RCObject.h"
#include "core/entity/Entity.h"

#include <cstdint>
#include <vector>

// The listeners one named channel calls each frame, in ascending priority; among equal priorities
// the most recently added runs first. Listeners add and remove listeners while the channel is
// walked, so during a walk removals only blank their entry and additions wait until the walk ends.
class EntityChannel {
public:
    void add(Entity* listener, int32_t priority);
    bool remove(Entity* listener);

    // Walking: lock, call next until it yields null, unlock. Walks may nest.
    void lock() { ++lockCount_; }
    Base::RCRef<Entity> next(size_t& index) const;
    void unlock();

    // Calls the operation on every listener, each held by its own reference during the call.
    template <class Operation>
    void walk(Operation operation) {
        lock();
        struct Unlock {
            EntityChannel& channel;
            ~Unlock() { channel.unlock(); }
        } unlockAtEnd{*this};
        size_t index = 0;
        while (Base::RCRef<Entity> listener = next(index)) operation(*listener);
    }

private:
    struct Entry {
        int32_t priority;
        Base::RCRef<Entity> listener;  // null once removed during a walk
    };

    void insertSorted(Entry entry);

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    int32_t lockCount_ = 0;
};
