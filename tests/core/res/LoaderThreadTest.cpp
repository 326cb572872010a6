/*
 * Exercises pack loading on the background thread of ResourceMgr: requests, cancels, callbacks,
 * and where loaded objects are destroyed. The main lock decides when callbacks may run, so a test
 * that holds it can queue and cancel before the loader reports anything. waitAll then lets the
 * queue drain, after which results can be compared. Where two threads must meet at an exact point,
 * a pair of promises halts the loader inside a particle loader until the main thread has acted.
 */
#include "core/base/Errors.h"
#include "core/res/FileStreams.h"
#include "core/res/PackFolder.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Base::intValue;
using Base::stringValue;
using Formats::Bytes;
using Formats::PackWriter;

constexpr int32_t inMemory = modeRead | modeInMemory;

// Gives each test four packs, "A" to "D", holding one file of the pack's own name with its letter
// as content, so getFile on a name tells whether that pack is cached.
class LoaderThreadTest : public testing::Test {
protected:
    LoaderThreadTest() {
        for (const char* name : {"A", "B", "C", "D"}) {
            PackWriter writer;
            writer.addFile(name, Bytes{uint8_t(name[0])}, inMemory);
            folder.writePack(name, writer);
        }
    }

    // Records the callback and keeps the pack, so that its files stay cached.
    PackCallback recorder() {
        return [this](const std::string& name, void*, const Base::RCRef<ResPack>& pack) {
            // The loader's thread may be adding a name while the test copies the list in
            // calledSoFar.
            std::lock_guard guard(mutex);
            called.push_back(name);
            packs.push_back(pack);
        };
    }
    std::vector<std::string> calledSoFar() {
        std::lock_guard guard(mutex);
        return called;
    }

    PackFolder folder;
    ScopedLoaders loaders;
    ResourceMgr manager{1000.0f};
    std::mutex mutex;
    std::vector<std::string> called;
    // Last member, so it is destroyed first: the packs let go while the manager and the loaders
    // still exist.
    std::vector<Base::RCRef<ResPack>> packs;
};

TEST_F(LoaderThreadTest, CancelledRequestGetsNoCallbackAndWaitAllDrainsTheQueue) {
    manager.lock("");  // no callback can run until the cancel gives the lock back
    for (const char* name : {"A", "B", "C"}) manager.requestPack(name, recorder(), nullptr, false);
    manager.cancelPack("B");
    manager.waitAll("");
    EXPECT_EQ(calledSoFar(), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(manager.getFile("A", inMemory)->isOpen());
    EXPECT_FALSE(manager.getFile("B", inMemory)->isOpen()) << "the cancelled pack is dropped";
}

// If both cancels marked the same request, two of the three B requests would still call back; the
// expected single B shows that the second cancel moves on.
TEST_F(LoaderThreadTest, CancelMarksTheFirstRequestOfTheNameNotYetCancelled) {
    manager.lock("");
    for (const char* name : {"A", "B", "B", "B"}) manager.requestPack(name, recorder(), nullptr, false);
    // Taken a second time because each of the two cancels gives one lock back.
    manager.lock("");
    manager.cancelPack("B");
    manager.cancelPack("B");
    manager.waitAll("");
    EXPECT_EQ(calledSoFar(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(LoaderThreadTest, WaitAllGivesBackTheMainLockOnlyWhenThisThreadHoldsIt) {
    manager.waitAll("");  // empty queue, lock not held: returns at once
    manager.requestPack("A", recorder(), nullptr, false);
    manager.waitAll("");  // not held: must not release anything
    manager.lock("");
    manager.requestPack("B", recorder(), nullptr, false);
    manager.waitAll("");  // held: given back, or the callback could never run
    EXPECT_EQ(calledSoFar(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(LoaderThreadTest, CallbacksMayQueueRequestsAndUseTheGetters) {
    bool sawOwnFile = false;
    manager.requestPack(
        "A",
        [&](const std::string&, void* context, const Base::RCRef<ResPack>& pack) {
            EXPECT_EQ(context, &sawOwnFile);
            sawOwnFile = manager.getFile("A", inMemory)->isOpen();
            packs.push_back(pack);
            manager.requestPack("D", recorder(), nullptr, false);
        },
        &sawOwnFile, false);
    manager.waitAll("");
    EXPECT_TRUE(sawOwnFile);
    // "A" is missing because its own callback does not record; "D" is there because waitAll also
    // waits for what a callback queued.
    EXPECT_EQ(calledSoFar(), (std::vector<std::string>{"D"}));
}

TEST_F(LoaderThreadTest, FilesOpenedOnTheMainThreadDuringABackgroundLoadComeFromDisk) {
    TempFolder::writeFile(folder.path("disk.bin"), Bytes{9, 8, 7});
    std::promise<void> loading, opened;
    // Runs on the loader's thread and stops in the middle of the pack, with the entry's 4-byte
    // file not yet taken, until the main thread has opened and read its own.
    loaders->loadParticleSystem = [&](const std::string&) {
        loading.set_value();
        opened.get_future().wait();
        aifstream in;
        EXPECT_TRUE(in.open("from the pack", inMemory));
        // The size seen here travels out as the generation, so the 4 checked below proves that the
        // loader got the pack's file.
        return Base::RCRef<Base::RCObject>(new FakeContent("p", in.size()));
    };
    PackWriter writer;
    writer.addEntry({intValue(resParticle), stringValue("p")}, {Bytes{1, 2, 3, 4}});
    folder.writePack("slow", writer);
    manager.requestPack("slow", recorder(), nullptr, false);

    loading.get_future().wait();
    aifstream disk;
    // A pack shared by both threads would hand over its 4 bytes here, whatever the name.
    ASSERT_TRUE(disk.open("disk.bin"));
    Bytes bytes(3);
    EXPECT_EQ(disk.read(bytes.data(), 3), 3);
    EXPECT_EQ(bytes, (Bytes{9, 8, 7}));
    opened.set_value();
    manager.waitAll("");
    ASSERT_EQ(packs.size(), 1u);
    ASSERT_EQ(packs[0]->resources().size(), 1u);
    EXPECT_EQ(static_cast<FakeContent&>(*static_cast<ResParticle&>(*packs[0]->resources()[0]).system)
                  .generation,
              4);
}

// A particle system that notes the thread its last reference went on.
struct ThreadRecordingContent : FakeContent {
    explicit ThreadRecordingContent(std::promise<std::thread::id>& destroyedOn)
        : FakeContent("p"), destroyedOn(destroyedOn) {}
    // A promise can be set once, so a second object on the same promise would throw here; the
    // loader below makes one for "p" and none for the other entry.
    ~ThreadRecordingContent() override { destroyedOn.set_value(std::this_thread::get_id()); }
    std::promise<std::thread::id>& destroyedOn;
};

// In each case nobody but the loader still refers to the object, yet it must survive until the
// main thread calls releaseLoaderReferences, which then runs the destructor on that thread.
TEST_F(LoaderThreadTest, WhatTheLoaderLetsGoIsDestroyedOnTheMainThreadAtTheRelease) {
    enum class Ending { notKept, cancelledWhileRead, failedAfterIt };
    const std::pair<Ending, const char*> cases[] = {
        {Ending::notKept, "the requester does not keep the pack"},
        {Ending::cancelledWhileRead, "the request is cancelled while the entry is read"},
        {Ending::failedAfterIt, "a later entry fails"},
    };
    for (const auto& [ending, what] : cases) {
        SCOPED_TRACE(what);
        std::promise<std::thread::id> destroyedOn;
        std::promise<void> reading, cancelled;
        loaders->loadParticleSystem = [&](const std::string& name) -> Base::RCRef<Base::RCObject> {
            aifstream in;
            EXPECT_TRUE(in.open("", inMemory));
            if (name == "bad") throw Base::Errors::Simple("unreadable");
            if (name != "p") return Base::RCRef<Base::RCObject>(new FakeContent(name));
            if (ending == Ending::cancelledWhileRead) {
                reading.set_value();
                cancelled.get_future().wait();
            }
            return Base::RCRef<Base::RCObject>(new ThreadRecordingContent(destroyedOn));
        };
        PackWriter writer;
        writer.addEntry({intValue(resParticle), stringValue("p")}, {Bytes{1}});
        writer.addEntry({intValue(resParticle),
                         stringValue(ending == Ending::failedAfterIt ? "bad" : "q")},
                        {Bytes{2}});
        folder.writePack("recorded", writer);

        manager.requestPack(
            "recorded", [](const std::string&, void*, const Base::RCRef<ResPack>&) {}, nullptr,
            false);
        if (ending == Ending::cancelledWhileRead) {
            reading.get_future().wait();
            manager.cancelPack("recorded");
            cancelled.set_value();
        }
        manager.waitAll("");
        std::future<std::thread::id> destroyed = destroyedOn.get_future();
        EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
            << "destroyed before the release";
        EXPECT_EQ(manager.cacheSize(), 0u) << "the pack leaves the cache when the loader lets go";

        manager.releaseLoaderReferences();
        ASSERT_EQ(destroyed.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
        EXPECT_EQ(destroyed.get(), std::this_thread::get_id());
    }
}

TEST_F(LoaderThreadTest, APackTheRequesterKeepsStaysCachedUntilItsLastReferenceGoes) {
    manager.requestPack("A", recorder(), nullptr, false);
    manager.waitAll("");
    manager.releaseLoaderReferences();
    EXPECT_TRUE(manager.getFile("A", inMemory)->isOpen());
    // The recorder's copy was the last reference, since the loader's went at the release above.
    packs.clear();
    EXPECT_FALSE(manager.getFile("A", inMemory)->isOpen());
}

}  // namespace
