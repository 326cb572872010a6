#pragma once

#include "core/base/Matrix4.h"
#include "core/base/Streams.h"
#include "render/DeviceState.h"
#include "render/SharedDeviceObjects.h"

#include <array>
#include <deque>
#include <memory>

class RENDER;

namespace Platform {
class GraphicsDevice;
}

// The process-wide cache of device states: one slot per state of the technique library. Each
// slot holds what the device has now (the library's own state), the library default and the
// value requested since the last draw. Requests link slots into a pending list; the commit before
// each draw sends only what differs and remembers, in a restore list, every slot left away from
// its default, so that a technique applied with reset puts those back. The lists run through the
// slots themselves: requesting and committing allocate nothing. Main thread only, except reading.
class StateCache {
public:
    static StateCache& instance();

    // The render device whose device, kept transforms and stream stride the states use; null
    // detaches (and clear() should come first).
    void attach(RENDER* render);
    RENDER* render() const { return render_; }
    // Throws Base::Errors::Simple when no render device is attached.
    Platform::GraphicsDevice& device() const;
    SharedDeviceObjects& sharedObjects() { return sharedObjects_; }

    // The library: a count, then each state as kind and body; each state's slot index is its
    // position. Every state is applied to itself, so that the device starts at the library values.
    void readLibrary(aistream& in);
    // A state of a technique file (kind and body). Its slots must be library slots of its own
    // kind; bad data throws Base::Errors::Simple.
    std::unique_ptr<DeviceState> readState(aistream& in) const;

    size_t size() const { return slots_.size(); }
    // What the device has in that slot.
    DeviceState& current(int32_t slot) { return *slots_[size_t(slot)].current; }

    // Asks for the state at the next draw; a later request of the same slot replaces it. States
    // without a slot are ignored.
    void request(const DeviceState& state);
    // Before each draw: restore if asked, then send every pending request that differs.
    void commit();
    // Forgets every pending request.
    void dropRequests();
    // For a state about to be deleted: a pending request of it asks for what the device has.
    void forget(const DeviceState& state);
    // At the next commit, slots away from their defaults that nothing requests return to them.
    void raiseRestoreFlag() { restoreFlag_ = true; }

    // Where the vertex declaration puts its strides; the first is the stride of the draws from
    // client memory.
    void setStreamStrides(const std::array<uint32_t, 8>& strides);
    const std::array<uint32_t, 8>& streamStrides() const { return streamStrides_; }

    // Deletes every slot and shared object: at device release.
    void clear();

private:
    struct Slot {
        std::unique_ptr<DeviceState> current;
        std::unique_ptr<DeviceState> defaultState;
        const DeviceState* requested = nullptr;
        Slot* nextPending = nullptr;
        Slot* nextRestore = nullptr;
        int32_t index = 0;
    };

    StateCache() = default;
    void checkSlots(const DeviceState& state, size_t slotCount, const char* where) const;
    void linkPending(Slot& slot);
    void rememberIfChanged(Slot& slot);

    RENDER* render_ = nullptr;
    SharedDeviceObjects sharedObjects_;
    std::deque<Slot> slots_;
    // Ends both lists, so that a null link always means "not in the list".
    Slot endMarker_;
    Slot* pendingHead_ = &endMarker_;
    Slot* restoreHead_ = &endMarker_;
    bool restoreFlag_ = false;
    std::array<uint32_t, 8> streamStrides_{};
};
