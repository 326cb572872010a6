/*
 * Checks how Variant, a value whose tag says what it holds, copies, clears, compares and converts
 * its payload. Copied text gets its own buffer, while objects and shared blocks are shared and
 * counted. Ownership is made visible by a destruction counter, by reference counts and by the
 * count inside a shared block. Equality differs between kinds, so the tests also fix which copies
 * count as equal.
 */
#include "core/base/Matrix4.h"
#include "core/base/Quaternion.h"
#include "core/base/Variant.h"
#include "core/base/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

using Base::Variant;

namespace {

// Adds one to the caller's counter on destruction, so a test can tell a kept object from a
// released one. The counter has to outlive the object.
struct Counted : Base::RCObject {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

struct TagCase {
    const char* kind;
    std::function<void(Variant&)> set;
    // False for matrices, vectors, four floats and plain words: equals() rejects them even against
    // an exact copy, so code that must compare them has to look at the contents.
    bool equalsItsCopy;
    bool holdsObject = false;
};

}  // namespace

TEST(Variant, EveryTagCopiesClearsComparesAndGivesAnObjectOnlyForAnObject) {
    int destroyed = 0;
    // This reference lasts through the loop. Once the Variants of all cases are gone, a count of
    // exactly 1 shows that they released what they took, no more and no less.
    Base::RCRef<> object(new Counted(&destroyed));
    const float four[4] = {1, 2, 3, 4};
    const TagCase cases[] = {
        {"empty", [](Variant&) {}, true},
        {"bool", [](Variant& v) { v.setBool(true); }, true},
        {"int", [](Variant& v) { v.setInt(-7); }, true},
        {"float", [](Variant& v) { v.setFloat(2.5f); }, true},
        {"string", [](Variant& v) { v.setString(std::string("text")); }, true},
        {"name", [](Variant& v) { v.setString("nameText"); }, true},
        {"object", [&](Variant& v) { v.setObject(object); }, true, true},
        {"matrix", [](Variant& v) { v.setMatrix4(Matrix4{}); }, false},
        {"vector", [](Variant& v) { v.setVector3(Vector3{1, 2, 3}); }, false},
        {"four floats", [&](Variant& v) { v.setFloat4(four); }, false},
        {"plain word", [](Variant& v) { v.setPlainWord(12, 99); }, false},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.kind);
        Variant original;
        c.set(original);
        Variant copy(original);
        EXPECT_EQ(copy.tag(), original.tag());
        EXPECT_EQ(copy.equals(original), c.equalsItsCopy);
        // Only an object value gives an object; no other payload is taken for a pointer.
        EXPECT_EQ(original.toObject().get(), c.holdsObject ? object.get() : nullptr);
        Variant assigned;
        assigned = copy;
        copy.clear();
        EXPECT_EQ(copy.tag(), Variant::Empty);
        // Clearing an empty value must do nothing. For the object case, a second release here
        // would upset the count checked after the loop.
        copy.clear();
        EXPECT_EQ(assigned.tag(), original.tag());
        EXPECT_EQ(assigned.equals(original), c.equalsItsCopy);
    }
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(Variant, TextCopiesAreIndependent) {
    for (Variant::Tag tag : {Variant::String, Variant::NameText}) {
        Variant original;
        if (tag == Variant::String)
            original.setString(std::string("abc"));
        else
            original.setString("abc");
        Variant copy(original);
        EXPECT_EQ(copy.tag(), tag);
        // This compares addresses, not characters: the copy has its own buffer, which is why it is
        // still readable after the original is cleared.
        EXPECT_NE(copy.asText(), original.asText());
        original.clear();
        EXPECT_STREQ(copy.asText(), "abc");
    }
}

TEST(Variant, ObjectValuesHoldOneReferenceEach) {
    int destroyed = 0;
    {
        Variant first;
        // The temporary reference ends with this statement, leaving the Variant as sole owner. The
        // copy then raises the count to 2, and the object dies when the second Variant leaves the
        // scope.
        first.setObject(Base::RCRef<>(new Counted(&destroyed)));
        Variant second(first);
        EXPECT_EQ(first.asObject()->refCount(), 2);
        first.clear();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    Variant null;
    // The int gives the Variant something to lose: setting a null object makes it empty, not an
    // object value that holds null.
    null.setInt(3);
    null.setObject(nullptr);
    EXPECT_EQ(null.tag(), Variant::Empty);
    EXPECT_FALSE(null.toObject());
}

TEST(Variant, SharedBlockCountsItsCopies) {
    // The first four bytes are the count. It starts at 0 because setSharedBlock adds its own
    // reference, giving 1, and the copy makes it 2. The test must not free the block itself.
    auto* block = static_cast<int32_t*>(std::malloc(8));
    block[0] = 0;
    {
        Variant first;
        first.setSharedBlock(block);
        Variant second(first);
        EXPECT_EQ(block[0], 2);
        first.clear();
        EXPECT_EQ(block[0], 1);
    }
    // The last clear freed the block; running under AddressSanitizer proves it.
}

TEST(Variant, EqualityFollowsTheKindOfValue) {
    auto floatValue = [](float f) {
        Variant v;
        v.setFloat(f);
        return v;
    };
    // Floats compare as numbers, not as bits: the two zeros differ in their sign bit yet are
    // equal, and NaN doesn't equal itself.
    EXPECT_TRUE(floatValue(0.0f).equals(floatValue(-0.0f)));
    EXPECT_FALSE(floatValue(NAN).equals(floatValue(NAN)));

    Variant integer, real;
    integer.setInt(1);
    real.setFloat(1.0f);
    // Values of different kinds are unequal even when the numbers match; nothing is converted. The
    // same goes for the two kinds of text below.
    EXPECT_FALSE(integer.equals(real));
    EXPECT_FALSE(integer.equals(Variant()));

    Variant string, name;
    string.setString(std::string("same"));
    name.setString("same");
    EXPECT_FALSE(string.equals(name));

    Variant stale, fresh;
    stale.setInt(0x1234500);
    stale.setBool(true);  // keeps the upper bytes
    fresh.setBool(true);
    // The first word still carries the upper bytes of 0x1234500, so comparing whole words would
    // call two true values different. Equality of bools has to ignore those bytes.
    EXPECT_TRUE(stale.equals(fresh));
    EXPECT_NE(stale.word(), fresh.word());
}

TEST(Variant, HoldsMathValuesByCopy) {
    Variant value;
    value.setQuaternion(Quaternion{1, 2, 3, 4});
    // A quaternion has no tag of its own but shares Float4, so the tag alone doesn't tell it from
    // four plain floats.
    EXPECT_EQ(value.tag(), Variant::Float4);
    Quaternion q = value.asQuaternion();
    EXPECT_EQ(q.w, 1);
    EXPECT_EQ(q.z, 4);

    value.setVector3(Vector3{5, 6, 7});
    EXPECT_EQ(value.asVector3().y, 6);

    Matrix4 m;
    m.m[3][0] = 9;
    value.setMatrix4(m);
    EXPECT_EQ(value.asMatrix4().m[3][0], 9);
}

TEST(Variant, ToNameInternsTheText) {
    Variant value;
    value.setString("variant-test-name");
    EXPECT_EQ(value.toName(), Base::Name("variant-test-name"));
}
