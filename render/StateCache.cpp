/*
 * Mirrors the device's states in slots, so that a commit applies only what differs. readLibrary
 * creates the slots with their defaults, request queues a state for its slot, and commit applies
 * the queue and remembers slots that are off their default. When restoreFlag_ is set, commit first
 * queues the defaults of remembered slots that nobody has requested. Both queues are linked
 * through the slots themselves and end at endMarker_, so a null link means that the slot is not
 * queued.
 */
#include "render/StateCache.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "render/RENDER.h"

#include <string>
#include <vector>

StateCache& StateCache::instance() {
    // Never destroyed: techniques in packs that the loader still holds at exit are released by
    // the resource manager's destructor, after other statics are gone, and forget their states.
    static StateCache* cache = new StateCache;
    return *cache;
}

// The pointer is not owned. With null, device() throws and setStreamStrides only records the
// values.
void StateCache::attach(RENDER* render) {
    render_ = render;
}

Platform::GraphicsDevice& StateCache::device() const {
    if (!render_ || !render_->device())
        throw Base::Errors::Simple("device states: there is no graphics device");
    return *render_->device();
}

// A negative index means the state has no slot, and it passes. Index 10 with count 4 needs at
// least 14 slots; with 12 the message names slots 10 to 13.
void StateCache::checkSlots(const DeviceState& state, size_t slotCount, const char* where) const {
    if (state.slotIndex() < 0) return;
    size_t first = size_t(state.slotIndex());
    size_t count = size_t(state.slotCount());
    if (first + count > slotCount)
        throw Base::Errors::Simple(std::string(where) + ": a state of kind " +
                                   std::to_string(state.kind()) + " covers slots " +
                                   std::to_string(first) + " to " +
                                   std::to_string(first + count - 1) + ", but the library has " +
                                   std::to_string(slotCount));
}

std::unique_ptr<DeviceState> StateCache::readState(aistream& in) const {
    std::unique_ptr<DeviceState> state = createDeviceState(readInt32(in));
    state->read(in);
    // Must come before the loop, which indexes slots_ without a bounds test of its own.
    checkSlots(*state, slots_.size(), "technique states");
    for (int32_t i = 0; state->slotIndex() >= 0 && i < state->slotCount(); ++i) {
        const DeviceState& library = *slots_[size_t(state->slotIndex() + i)].current;
        if (library.kind() != state->kind())
            throw Base::Errors::Simple("technique states: slot " +
                                       std::to_string(state->slotIndex() + i) + " holds kind " +
                                       std::to_string(library.kind()) + ", not kind " +
                                       std::to_string(state->kind()));
    }
    return state;
}

// The new states are read and checked before slots_ grows, so an error leaves the existing slots
// as they were. Positions continue after those: with 40 slots present, the first state read is at
// position 40.
void StateCache::readLibrary(aistream& in) {
    int32_t count = readInt32(in);
    checkCountFits(in, count, 8, "technique library states");
    size_t first = slots_.size();
    std::vector<std::unique_ptr<DeviceState>> states;
    {
        // The library's declarations and shaders are the ones technique data name by number.
        const SharedDeviceObjects::Numbering numbering(sharedObjects_);
        for (int32_t position = int32_t(first); position < int32_t(first) + count; ++position) {
            std::unique_ptr<DeviceState> state = createDeviceState(readInt32(in));
            state->read(in);
            if (state->slotIndex() >= 0 && state->slotIndex() != position)
                throw Base::Errors::Simple("technique library: the state at position " +
                                           std::to_string(position) + " names slot " +
                                           std::to_string(state->slotIndex()));
            states.push_back(std::move(state));
        }
    }
    // A constant of several registers covers constants of its own kind, one per register.
    for (const auto& state : states) {
        checkSlots(*state, first + states.size(), "technique library");
        // The subtraction cannot go below zero, since a state with a slot was required to name its
        // own position, and checkSlots has bounded the far end.
        for (int32_t i = 1; state->slotIndex() >= 0 && i < state->slotCount(); ++i)
            if (states[size_t(state->slotIndex() + i) - first]->kind() != state->kind())
                throw Base::Errors::Simple("technique library: the constant at slot " +
                                           std::to_string(state->slotIndex()) +
                                           " runs into a state of another kind");
    }
    for (auto& state : states) {
        Slot& slot = slots_.emplace_back();
        slot.index = int32_t(slots_.size() - 1);
        // The clone has to be taken before the next line moves the state away.
        slot.defaultState = state->clone();
        slot.current = std::move(state);
    }
    // Applied once without the equality test that commit makes, and only after the new slots
    // exist.
    for (size_t index = first; index < slots_.size(); ++index)
        slots_[index].current->apply(*slots_[index].current);
}

// New slots go to the front, so commit walks them in reverse: requests for A, B, C are applied as
// C, B, A.
void StateCache::linkPending(Slot& slot) {
    if (slot.nextPending) return;
    slot.nextPending = pendingHead_;
    pendingHead_ = &slot;
}

// Keeps a pointer, not a copy: the state must live until the commit, or be passed to forget first.
// A later request for the same slot replaces the earlier one but keeps its place in the queue.
void StateCache::request(const DeviceState& state) {
    if (state.slotIndex() < 0 || size_t(state.slotIndex()) >= slots_.size()) return;
    Slot& slot = slots_[size_t(state.slotIndex())];
    linkPending(slot);
    slot.requested = &state;
}

void StateCache::rememberIfChanged(Slot& slot) {
    // A slot that has returned to its default may stay listed; restoring it then compares equal
    // and applies nothing.
    if (slot.nextRestore || slot.current->equals(*slot.defaultState)) return;
    slot.nextRestore = restoreHead_;
    restoreHead_ = &slot;
}

void StateCache::commit() {
    if (restoreFlag_) {
        for (Slot* slot = restoreHead_; slot != &endMarker_;) {
            Slot* next = slot->nextRestore;
            // A slot with a request of its own keeps it. Defaults are linked in front of the
            // waiting requests and so are applied first: a request covering slots 10 to 13 comes
            // after the default of slot 12 and is not overwritten by it.
            if (!slot->nextPending) {
                slot->requested = slot->defaultState.get();
                linkPending(*slot);
            }
            slot->nextRestore = nullptr;
            slot = next;
        }
        restoreHead_ = &endMarker_;
        restoreFlag_ = false;
    }
    for (Slot* slot = pendingHead_; slot != &endMarker_; slot = slot->nextPending) {
        const DeviceState& requested = *slot->requested;
        if (!slot->current->equals(requested)) slot->current->apply(requested);
        // A state may cover several slots, and each may now be off its default: one at slot 10
        // with count 4 checks 10 to 13.
        for (int32_t i = 0; i < requested.slotCount(); ++i)
            rememberIfChanged(slots_[size_t(slot->index + i)]);
    }
    dropRequests();
}

// For a state about to go away while still requested. The slot stays queued but points at its own
// current state, so commit finds the two equal and applies nothing.
void StateCache::forget(const DeviceState& state) {
    if (state.slotIndex() < 0 || size_t(state.slotIndex()) >= slots_.size()) return;
    Slot& slot = slots_[size_t(state.slotIndex())];
    if (slot.requested == &state) slot.requested = slot.current.get();
}

void StateCache::dropRequests() {
    for (Slot* slot = pendingHead_; slot != &endMarker_;) {
        // Read first, because the link is cleared on the next line.
        Slot* next = slot->nextPending;
        slot->nextPending = nullptr;
        slot->requested = nullptr;
        slot = next;
    }
    pendingHead_ = &endMarker_;
}

void StateCache::setStreamStrides(const std::array<uint32_t, 8>& strides) {
    streamStrides_ = strides;
    // Only the first stream's stride goes to the renderer; the others are just recorded.
    if (render_) render_->setVertexStride(strides[0]);
}

void StateCache::clear() {
    // Has to run while the slots still exist, since it walks them. The restore queue needs only
    // its head reset, because its links vanish with the slots. render_ stays attached.
    dropRequests();
    restoreHead_ = &endMarker_;
    restoreFlag_ = false;
    slots_.clear();
    sharedObjects_.clear();
    streamStrides_ = {};
}
