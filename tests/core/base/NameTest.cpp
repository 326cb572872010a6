/*
 * Checks interned text: handles made from equal text share one table entry, and its count follows
 * the handles alive. The table behind NameTable::instance() outlives a single test, so each test
 * lets its handles go out of scope and uses texts of its own. A handle left over elsewhere on the
 * same text would shift the exact counts expected here.
 */
#include "core/base/Name.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Base::Name;
using Base::NameTable;

TEST(Name, SameTextIsTheSameEntryAndCountsItsHandles) {
    Name a("name-test-abc");
    Name b("name-test-abc");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.refCount(), 2);
    {
        Name c = a;
        EXPECT_EQ(a.refCount(), 3);
    }
    EXPECT_EQ(a.refCount(), 2);
    EXPECT_NE(a, Name("name-test-abd"));
}

TEST(Name, EmptyTextIsTheSharedEntryThatSurvivesRelease) {
    const char* emptyText = NameTable::instance().emptyEntry()->text();
    {
        Name empty;
        Name alsoEmpty("");
        EXPECT_EQ(empty.c_str(), emptyText);
        EXPECT_EQ(alsoEmpty, empty);
        EXPECT_TRUE(empty.empty());
    }
    EXPECT_EQ(Name("").c_str(), emptyText);
}

TEST(Name, LastReleaseRemovesTheEntryAndReinterningStartsAtZero) {
    // Compared with its own earlier value because other entries may already be in the table.
    size_t before = NameTable::instance().size();
    { Name once("name-test-transient"); }
    EXPECT_EQ(NameTable::instance().size(), before);

    // intern() returns the bare entry without counting it, so the count is 0 until held raises it
    // to 1.
    Base::NameEntry* fresh = NameTable::instance().intern("name-test-transient");
    EXPECT_EQ(fresh->count().load(), 0);
    Name held("name-test-transient");
    EXPECT_EQ(held.c_str(), fresh->text());
    EXPECT_EQ(held.refCount(), 1);
}

TEST(Name, TextsAbove127AreDistinctEntries) {
    // 0xE0 sorts after "z" only when bytes compare unsigned; a signed search would lose the entries.
    Name z("z-name-test");
    Name high("\xe0-name-test");
    Name higher("\xe1-name-test");
    EXPECT_NE(z, high);
    EXPECT_NE(high, higher);
    EXPECT_EQ(Name("\xe0-name-test"), high);
    EXPECT_EQ(Name("z-name-test"), z);
    EXPECT_STREQ(high.c_str(), "\xe0-name-test");
}

TEST(Name, AssigningTheSameEntryChangesNoCount) {
    Name a("name-test-assign");
    Name b("name-test-assign");
    // Both handles already share the entry, so its count stays 2 through both assignments.
    b = a;
    a = a;
    EXPECT_EQ(a.refCount(), 2);
    Name other("name-test-other");
    b = other;
    EXPECT_EQ(a.refCount(), 1);
    EXPECT_EQ(other.refCount(), 2);
}

TEST(Name, InterningAndReleasingFromTwoThreadsIsSafe) {
    // Both threads cycle through the same 50 texts, so one may release an entry while the other is
    // interning it.
    auto work = [] {
        for (int i = 0; i < 20000; ++i) {
            Name name(("name-test-thread-" + std::to_string(i % 50)).c_str());
            Name copy = name;
            ASSERT_STREQ(copy.c_str(), ("name-test-thread-" + std::to_string(i % 50)).c_str());
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    for (int i = 0; i < 50; ++i) {
        Name name(("name-test-thread-" + std::to_string(i)).c_str());
        // Both threads have ended, so this handle is the sole one; a higher count would mean a
        // leaked reference.
        EXPECT_EQ(name.refCount(), 1);
    }
}

TEST(Name, RecordNameIsACountedCopyOfTheRecordsName) {
    struct Record {
        Name name;
        int value;
    } record{Name("name-test-record"), 3};
    {
        Name copy = Base::getRecordName(record);
        EXPECT_EQ(copy, record.name);
        EXPECT_EQ(record.name.refCount(), 2);
    }
    EXPECT_EQ(record.name.refCount(), 1);
}
