/*
 * Keeps a channel's entries sorted while allowing changes in the middle of a walk. With no lock
 * held, changes go straight to the sorted list; under a lock, removal blanks the entry in place
 * and additions queue, so no element shifts under a walker's index. The outermost unlock then
 * drops the blanks and merges the queue.
 */
#include "app/EntityChannel.h"

#include <algorithm>

void EntityChannel::insertSorted(Entry entry) {
    // The search stops at the first entry that is not below the priority: adding 5 to 1, 5, 9
    // inserts at index 1, ahead of the older 5.
    auto position = std::lower_bound(
        entries_.begin(), entries_.end(), entry.priority,
        [](const Entry& existing, int32_t priority) { return existing.priority < priority; });
    entries_.insert(position, std::move(entry));
}

void EntityChannel::add(Entity* listener, int32_t priority) {
    Entry entry{priority, Base::RCRef<Entity>(listener)};
    if (lockCount_ < 1)
        insertSorted(std::move(entry));
    else
        pending_.push_back(std::move(entry));
}

bool EntityChannel::remove(Entity* listener) {
    auto holds = [listener](const Entry& entry) { return entry.listener.get() == listener; };
    auto found = std::find_if(entries_.begin(), entries_.end(), holds);
    if (found != entries_.end()) {
        if (lockCount_ == 0)
            entries_.erase(found);
        else
            found->listener.reset();
        return true;
    }
    if (lockCount_ > 0) {
        auto waiting = std::find_if(pending_.begin(), pending_.end(), holds);
        if (waiting != pending_.end()) {
            pending_.erase(waiting);
            return true;
        }
    }
    return false;
}

Base::RCRef<Entity> EntityChannel::next(size_t& index) const {
    while (index < entries_.size()) {
        const Entry& entry = entries_[index++];
        if (entry.listener) return entry.listener;
    }
    return nullptr;
}

void EntityChannel::unlock() {
    // An inner walk ending takes the count from 2 to 1 and must leave the list alone, since the
    // outer walk still indexes into it.
    if (--lockCount_ >= 1) return;
    std::erase_if(entries_, [](const Entry& entry) { return !entry.listener; });
    std::vector<Entry> arrived = std::move(pending_);
    pending_.clear();
    for (Entry& entry : arrived) insertSorted(std::move(entry));
}
