/*
 * Streams references to entity handles, either through the calling thread's hook or as an index
 * into the handle table. Each function tests its own hook callback first, so a hook that sets only
 * one direction leaves the other in plain form. The hook is per thread, while the table pointer is
 * atomic and shared by all threads.
 */
#include "core/base/EntityRefStreaming.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

#include <atomic>

namespace {

thread_local Base::EntityRefHook currentHook;
// Not owned: the table must outlive its installation.
std::atomic<const Base::EntityHandleTable*> handleTable{nullptr};

constexpr int32_t nullIndex = -1;

}  // namespace

namespace Base {

EntityRefHook installEntityRefHook(const EntityRefHook& hook) {
    EntityRefHook previous = currentHook;
    currentHook = hook;
    return previous;
}

void installEntityHandleTable(const EntityHandleTable* table) {
    handleTable.store(table);
}

}  // namespace Base

void readEntityRef(aistream& in, Base::RCRef<>& handle) {
    if (currentHook.read) {
        currentHook.read(in, handle, currentHook.context);
        return;
    }
    int32_t index = readInt32(in);
    // Handled before the table is loaded, so null references can be read without one.
    if (index == nullIndex) {
        handle = nullptr;
        return;
    }
    const Base::EntityHandleTable* table = handleTable.load();
    if (!table)
        throw Base::Errors::Simple(
            Base::formatString("Entity reference %d read with no entity handle table", index));
    if (index < 0 || index >= table->size())
        throw Base::Errors::Simple(Base::formatString(
            "Entity reference %d is outside the handle table of %d handles", index, table->size()));
    handle = table->handleAt(index);
}

int32_t readEntityRefCount(aistream& in, const char* what) {
    const int32_t count = readInt32(in);
    if (!currentHook.read) {
        // In plain form each reference takes 4 bytes, which bounds the count by the bytes
        // remaining.
        checkCountFits(in, count, 4, what);
        return count;
    }
    // A hook that reads but has no left callback allows only a count of 0.
    const int64_t left = currentHook.left ? currentHook.left(currentHook.context) : 0;
    if (count < 0 || count > left)
        throw Base::Errors::Simple(Base::formatString("Bad count of %s: %d, with %lld references left",
                                                      what, count, static_cast<long long>(left)));
    return count;
}

void writeEntityRef(aostream& out, const Base::RCRef<>& handle) {
    if (currentHook.write) {
        currentHook.write(out, handle, currentHook.context);
        return;
    }
    if (!handle) {
        writeInt32(out, nullIndex);
        return;
    }
    const Base::EntityHandleTable* table = handleTable.load();
    if (!table) throw Base::Errors::Simple("Entity reference written with no entity handle table");
    // The index is looked up before the write starts, so a throw from indexOf leaves no bytes in
    // the stream.
    writeInt32(out, table->indexOf(*handle));
}
