/*
 * Checks who owns a reference-counted object as RCRef handles are copied, moved, reassigned and
 * reset. The test objects bump a counter outside themselves when destroyed, so a test can still
 * read the result after the object is gone, and a second destruction would show as 2.
 */
#include "core/base/NamedRef.h"
#include "core/base/RCObject.h"

#include <gtest/gtest.h>

namespace {

struct Counted : Base::RCObject {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

struct MoreDerived : Counted {
    MoreDerived(int* destroyed, int* derivedDestroyed)
        : Counted(destroyed), derivedDestroyed(derivedDestroyed) {}
    ~MoreDerived() override { ++*derivedDestroyed; }
    int* derivedDestroyed;
};

}  // namespace

TEST(RCRef, SelfAssignmentAtCountOneKeepsTheObject) {
    int destroyed = 0;
    Base::RCRef<Counted> ref(new Counted(&destroyed));
    Base::RCRef<Counted>& alias = ref;
    ref = alias;
    // Assigns the raw pointer the handle already holds. Releasing the old object before taking the
    // new reference would destroy it at count 1.
    ref = ref.get();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(ref->refCount(), 1);
}

TEST(RCRef, LastReleaseDestroysOnceThroughTheMostDerivedDestructor) {
    int destroyed = 0, derivedDestroyed = 0;
    {
        Base::RCRef<Base::RCObject> root(new MoreDerived(&destroyed, &derivedDestroyed));
        Base::RCRef<Base::RCObject> copy = root;
        EXPECT_EQ(root->refCount(), 2);
        root.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(derivedDestroyed, 1);
}

TEST(RCRef, MoveTransfersTheReference) {
    int destroyed = 0;
    Base::RCRef<Counted> first(new Counted(&destroyed));
    Base::RCRef<Counted> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second->refCount(), 1);
    Base::RCRef<Counted> third(new Counted(&destroyed));
    // The object third held before is released here, which accounts for the one destruction; the
    // moved one still has a single reference.
    third = std::move(second);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(third->refCount(), 1);
}

TEST(NamedRef, ReleasesTheObjectBeforeTheName) {
    // The object notes how many names the table holds when it goes.
    struct Noting : Base::RCObject {
        explicit Noting(size_t* names) : names(names) {}
        ~Noting() override { *names = Base::NameTable::instance().size(); }
        size_t* names;
    };
    size_t namesWhenTheObjectWent = 0;
    size_t withName = 0;
    {
        Base::NamedRef<Noting> ref{Base::Name("named-ref-test-only"),
                                   Base::RCRef<Noting>(new Noting(&namesWhenTheObjectWent))};
        // Taken while the name is still in the table. Were the name released first, the object's
        // destructor would see one entry fewer than this.
        withName = Base::NameTable::instance().size();
    }
    EXPECT_EQ(namesWhenTheObjectWent, withName);
    EXPECT_EQ(Base::NameTable::instance().size(), withName - 1);
}
