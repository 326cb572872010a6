/*
 * Checks how references to entity handles pass through byte streams: in the plain form as a
 * four-byte index into an installed handle table, or in whatever form an installed hook gives
 * them. Table and hook are global state, so the helper table installs itself for its own lifetime
 * and the hook tests put the previous hook back at their end. The helpers make index bytes with
 * the ordinary integer writer and read them over a handle that is already set, so a read that
 * leaves its target alone shows up.
 */
#include "core/base/EntityRefStreaming.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <vector>

using Base::RCRef;
using Base::Variant;
using Bytes = std::vector<uint8_t>;

namespace {

struct Handle : Base::RCObject {};

class TestHandleTable : public Base::EntityHandleTable {
public:
    explicit TestHandleTable(std::vector<RCRef<>> handles) : handles_(std::move(handles)) {
        // The destructor installs null, not the table that was there before, so two of these must
        // not overlap in time.
        Base::installEntityHandleTable(this);
    }
    ~TestHandleTable() { Base::installEntityHandleTable(nullptr); }

    int32_t size() const override { return int32_t(handles_.size()); }
    RCRef<> handleAt(int32_t index) const override { return handles_[size_t(index)]; }
    // Matches by address, so only the very same object counts. An unlisted handle must end in the
    // exception: a returned -1 would be read back as a null reference.
    int32_t indexOf(const Base::RCObject& handle) const override {
        for (size_t i = 0; i < handles_.size(); ++i)
            if (handles_[i].get() == &handle) return int32_t(i);
        throw Base::Errors::Simple("not a handle");
    }

private:
    std::vector<RCRef<>> handles_;
};

Bytes indexBytes(int32_t index) {
    return encodedBytes([&](aostream& out) { writeInt32(out, index); });
}

RCRef<> readRef(const Bytes& bytes) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    RCRef<> handle(new Handle);  // must be replaced
    readEntityRef(in, handle);
    return handle;
}

}  // namespace

TEST(EntityRefStreaming, WithoutTableOnlyNullStreams) {
    EXPECT_EQ(encodedBytes([](aostream& out) { writeEntityRef(out, nullptr); }),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(readRef(indexBytes(-1)), nullptr);

    Variant value;
    value.setInt(3);
    // Tag 6 and then index -1 in four bytes: an object value whose reference is null. The value
    // holds the integer 3 beforehand to show that such input empties it.
    Bytes nullValue = {6, 0xFF, 0xFF, 0xFF, 0xFF};
    aimstream in(nullValue.data(), int32_t(nullValue.size()));
    readValue(in, value);
    EXPECT_TRUE(value.isEmpty());

    aocstream counter;
    // Without a table a handle has no index to write, and index 0 names nothing on reading, so
    // both directions throw.
    EXPECT_THROW(writeEntityRef(counter, RCRef<>(new Handle)), Base::Errors::Simple);
    EXPECT_THROW(readRef(indexBytes(0)), Base::Errors::Simple);
}

TEST(EntityRefStreaming, PlainFormIsTheIndexInTheHandleTable) {
    RCRef<> first(new Handle), third(new Handle);
    // The null keeps place 1 occupied, so third stays at index 2 and its value streams as tag 6
    // followed by 2, 0, 0, 0, low byte first.
    TestHandleTable table({first, nullptr, third});

    Variant value;
    value.setObject(third);
    Bytes bytes = encodedBytes([&](aostream& out) { writeValue(out, value); });
    EXPECT_EQ(bytes, (Bytes{6, 2, 0, 0, 0}));
    Variant readBack;
    aimstream in(bytes.data(), int32_t(bytes.size()));
    readValue(in, readBack);
    EXPECT_EQ(readBack.asObject(), third.get());

    // Counted after the table took its own reference, so the one more expected below belongs to
    // the handle just read.
    int32_t countBefore = first->refCount();
    RCRef<> read = readRef(indexBytes(0));
    EXPECT_EQ(read, first);
    EXPECT_EQ(first->refCount(), countBefore + 1);
    EXPECT_EQ(readRef(indexBytes(1)), nullptr);  // a torn-down place

    // With three places, 3 is the first index past the end; -2 shows that -1 is the one negative
    // index that means null.
    for (int32_t outside : {3, -2}) {
        SCOPED_TRACE(outside);
        EXPECT_THROW(readRef(indexBytes(outside)), Base::Errors::Simple);
    }
}

TEST(EntityRefStreaming, InstalledHookReplacesThePlainForm) {
    struct Pass {
        RCRef<> restored{new Handle};
        int written = 0;
    } pass;
    Base::EntityRefHook hook;
    hook.context = &pass;
    // Counts the call and writes no bytes, which is why the encoded result below is empty. The
    // callbacks capture nothing and reach their state through the context pointer.
    hook.write = [](aostream&, const RCRef<>&, void* context) {
        ++static_cast<Pass*>(context)->written;
    };
    hook.read = [](aistream&, RCRef<>& handle, void* context) {
        handle = static_cast<Pass*>(context)->restored;
    };

    Base::EntityRefHook previous = Base::installEntityRefHook(hook);
    EXPECT_TRUE(encodedBytes([](aostream& out) { writeEntityRef(out, RCRef<>(new Handle)); })
                    .empty());
    EXPECT_EQ(pass.written, 2);  // the counting pass and the memory pass
    // No input is needed here: the read callback takes the handle from its context and leaves the
    // stream alone.
    EXPECT_EQ(readRef({}), pass.restored);

    // Installing hands back the hook it replaces. With the previous one in place again, index -1
    // reads as null through the plain form.
    Base::EntityRefHook removed = Base::installEntityRefHook(previous);
    EXPECT_EQ(removed.context, &pass);
    EXPECT_EQ(readRef(indexBytes(-1)), nullptr);
}

TEST(EntityRefStreaming, ListCountsAreCheckedAgainstWhatTheFormCanGive) {
    // Builds a count followed by padding that stands for the references still to come. At four
    // bytes each, 8 bytes can hold 2 references, so a count of 3 is refused before any reference
    // is read.
    auto countOf = [](int32_t count, size_t padding) {
        Bytes bytes = indexBytes(count);
        bytes.resize(bytes.size() + padding);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        return readEntityRefCount(in, "children");
    };
    EXPECT_EQ(countOf(2, 8), 2);
    EXPECT_THROW(countOf(3, 8), Base::Errors::Simple);
    EXPECT_THROW(countOf(-1, 8), Base::Errors::Simple);

    // A pass keeps its references beside the bytes: only it knows how many are left.
    int64_t left = 30;
    Base::EntityRefHook hook;
    hook.context = &left;
    hook.read = [](aistream&, RCRef<>& handle, void*) { handle = nullptr; };
    // This answer replaces the reckoning by remaining bytes: 30 passes with no byte left in the
    // stream, and 31 is refused. A negative count is refused in either form.
    hook.left = [](const void* context) { return *static_cast<const int64_t*>(context); };
    Base::EntityRefHook previous = Base::installEntityRefHook(hook);
    EXPECT_EQ(countOf(30, 0), 30);
    EXPECT_THROW(countOf(31, 0), Base::Errors::Simple);
    EXPECT_THROW(countOf(-1, 0), Base::Errors::Simple);
    Base::installEntityRefHook(previous);
}
