/*
 * Checks the order in which an EntityChannel calls its listeners, and what happens when a listener
 * changes the channel in the middle of a walk. Listeners append their names to a shared log, and
 * walkOnce() clears it, walks the channel and returns it. A scripted action in a listener makes
 * the change from inside its own execute(), and a second walk then shows the state that is left.
 * Reference counts show who still holds a listener.
 */
#include "app/EntityChannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> calls;

// An entity that records its execute and runs a scripted action during its first one.
class Listener : public Entity {
    BASE_OBJECT(Listener)
public:
    explicit Listener(std::string name = "") : name(std::move(name)) {}
    void execute() override {
        calls.push_back(name);
        // The action is taken out before it runs, so it happens once and a second walk makes no
        // further change. The taken-out copy also keeps the callable alive while it runs.
        if (action) std::exchange(action, nullptr)();
    }
    void realize() override {}
    void enable() override {}
    void disable() override {}

    std::string name;
    std::function<void()> action;
};

// Returns a copy, so a result stays valid when the next walk clears the log.
std::vector<std::string> walkOnce(EntityChannel& channel) {
    calls.clear();
    channel.walk([](Entity& entity) { entity.execute(); });
    return calls;
}

}  // namespace

BASE_REGISTER_CLASS(Listener, "ChannelTestListener", Entity)

TEST(EntityChannel, RunsByPriorityNewestFirstAmongEquals) {
    EntityChannel channel;
    Base::RCRef<Listener> first(new Listener("first")), second(new Listener("second")),
        high(new Listener("high"));
    channel.add(first.get(), 0);
    channel.add(high.get(), 500);
    channel.add(second.get(), 0);
    // Priority 0 goes before 500 whatever the order of adding; of the two at 0, the one added
    // later runs first.
    EXPECT_EQ(walkOnce(channel), (std::vector<std::string>{"second", "first", "high"}));
}

TEST(EntityChannel, ChangesDuringAWalkTakeEffectAfterIt) {
    // "a" runs first and makes the change; "b" runs after it.
    using Change = std::function<void(EntityChannel&, Listener& a, Listener& b, Listener& added)>;
    struct Case {
        const char* what;
        Change change;
        // The calls of the walk in which the change is made; nextWalk has those of the following
        // one.
        std::vector<std::string> duringWalk;
        std::vector<std::string> nextWalk;
    };
    const Case cases[] = {
        {"remove a later listener",
         [](EntityChannel& channel, Listener&, Listener& b, Listener&) {
             // A removal counts at once for a listener not yet reached: "b" is left out of this
             // very walk. An added listener, by contrast, waits for the next.
             EXPECT_TRUE(channel.remove(&b));
         },
         {"a"}, {"a"}},
        {"add a listener",
         [](EntityChannel& channel, Listener&, Listener&, Listener& added) {
             channel.add(&added, 0);
         },
         {"a", "b"}, {"added", "a", "b"}},
        {"add and remove the same listener",
         [](EntityChannel& channel, Listener&, Listener&, Listener& added) {
             channel.add(&added, 0);
             // An addition made during the walk can already be removed in it: remove() returns
             // true, and neither walk calls the listener.
             EXPECT_TRUE(channel.remove(&added));
         },
         {"a", "b"}, {"a", "b"}},
        {"remove itself",
         [](EntityChannel& channel, Listener& a, Listener&, Listener&) {
             EXPECT_TRUE(channel.remove(&a));
             // Before the removal there were three references; the channel's is dropped at once.
             EXPECT_EQ(a.refCount(), 2);  // the test's reference and the walker's
         },
         {"a", "b"}, {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntityChannel channel;
        Base::RCRef<Listener> a(new Listener("a")), b(new Listener("b")),
            added(new Listener("added"));
        // Equal priorities run newest first, so "b" is added first to make "a" run before it.
        channel.add(b.get(), 0);
        channel.add(a.get(), 0);
        a->action = [&] { c.change(channel, *a, *b, *added); };
        EXPECT_EQ(walkOnce(channel), c.duringWalk);
        EXPECT_EQ(walkOnce(channel), c.nextWalk);
    }
}

TEST(EntityChannel, SelfRemovalKeepsTheListenerAliveUntilItsCallReturns) {
    EntityChannel channel;
    // Held by a raw pointer on purpose: the channel has the only lasting reference, so the removal
    // would destroy the listener in mid-call if the walk held none.
    auto* listener = new Listener("only");
    channel.add(listener, 0);
    listener->action = [&] {
        channel.remove(listener);
        EXPECT_EQ(listener->name, "only");  // still alive: the walker holds it
    };
    EXPECT_EQ(walkOnce(channel), std::vector<std::string>{"only"});
    EXPECT_TRUE(walkOnce(channel).empty());
}

TEST(EntityChannel, RemovingAStrangerChangesNothing) {
    EntityChannel channel;
    Base::RCRef<Listener> member(new Listener("member")), stranger(new Listener("stranger"));
    channel.add(member.get(), 0);
    EXPECT_FALSE(channel.remove(stranger.get()));
    EXPECT_EQ(walkOnce(channel), std::vector<std::string>{"member"});
}

TEST(EntityChannel, AListenerAddedTwiceRunsTwice) {
    EntityChannel channel;
    Base::RCRef<Listener> twice(new Listener("twice"));
    channel.add(twice.get(), 0);
    channel.add(twice.get(), 0);
    EXPECT_EQ(walkOnce(channel), (std::vector<std::string>{"twice", "twice"}));
    // Adding does not look for duplicates: each of the two entries holds its own reference, plus
    // the test's one.
    EXPECT_EQ(twice->refCount(), 3);
}
