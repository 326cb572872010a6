#pragma once

#include "core/base/RCObject.h"
#include "core/base/Streams.h"

#include <cstdint>

// How references to entity handles go through streams. The entity manager provides both seams
// below; the base library only knows the stream form.
//
// Plain form: a signed 32-bit index into the manager's handle table, -1 for a null reference.
// During a handle's save or restore pass the manager installs a hook that replaces the plain form.

namespace Base {

struct EntityRefHook {
    using Reader = void (*)(aistream& in, RCRef<>& handle, void* context);
    using Writer = void (*)(aostream& out, const RCRef<>& handle, void* context);
    // How many references the reader can still give.
    using Left = int64_t (*)(const void* context);

    Reader read = nullptr;
    Writer write = nullptr;
    Left left = nullptr;
    void* context = nullptr;
};

// Installs the hook for the calling thread and returns the one it replaces, which the pass puts
// back when it ends. The hook belongs to one thread so that a pass on the main thread never
// redirects what the loader thread reads.
EntityRefHook installEntityRefHook(const EntityRefHook& hook);

// The manager's handle table behind the plain form. A torn-down handle leaves a null place.
class EntityHandleTable {
public:
    virtual int32_t size() const = 0;
    // A counted reference to the handle in that place; index is within 0..size-1.
    virtual RCRef<> handleAt(int32_t index) const = 0;
    // The handle's place; throws Base::Errors::Simple for an object that is not a handle.
    virtual int32_t indexOf(const RCObject& handle) const = 0;

protected:
    ~EntityHandleTable() = default;
};

// Null removes the table. Without a table only null references can be streamed.
void installEntityHandleTable(const EntityHandleTable* table);

}  // namespace Base

// A null reference reads back as null. An index outside the table throws Base::Errors::Simple.
void readEntityRef(aistream& in, Base::RCRef<>& handle);
void writeEntityRef(aostream& out, const Base::RCRef<>& handle);

// Reads the count of a list of references that follows, checked against what the stream (or the
// pass's hook, which keeps references outside the bytes) can still give. Throws
// Base::Errors::Simple naming what for a count out of that range.
int32_t readEntityRefCount(aistream& in, const char* what);
