/*
 * Checks the two ways an event reaches its receivers: listeners subscribed to an event class,
 * served one event after another, and handlers added to a sender that fires one reusable event.
 * Listeners also get events of derived classes, so the test classes form a chain below Event.
 * Several tests compare a shared log of deliveries, which has to be cleared before each of them.
 * Others compare reference counts to show who keeps a sender or a handler's object alive.
 */
#include "core/base/Event.h"
#include "core/base/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Base::RCRef;

namespace {

// Filled in call order: recorders add "name:text", member handlers add their bare name. It
// outlives each test, so a test that reads it must start by clearing it.
std::vector<std::string> deliveries;

class TestEvent : public Base::Event {
    BASE_OBJECT(TestEvent)
public:
    std::string text;
};

class TestEventDerived : public TestEvent {
    BASE_OBJECT(TestEventDerived)
};

class Source : public Base::Object {
    BASE_OBJECT(Source)
};

// Creates the event through its class record, so one helper serves the base and the derived class.
// The class must be TestEvent or one below it, since the text is stored there.
RCRef<TestEvent> makeEvent(const Base::ClassInfo* eventClass, const std::string& text) {
    RCRef<TestEvent> event = Base::dynamicRefCast<TestEvent>(eventClass->createInstance());
    event->text = text;
    return event;
}

// Logs what it receives; optionally sends a follow-up event from inside the delivery.
class Recorder : public Base::EventListener {
public:
    Recorder(std::string name, const Base::ClassInfo* eventClass) : name(std::move(name)) {
        subscribe(eventClass);
    }
    void receive(const RCRef<Base::Event>& event) override {
        // The cast relies on the tests sending nothing but TestEvents, even to a recorder that
        // subscribed to Event itself.
        deliveries.push_back(name + ":" + static_cast<TestEvent&>(*event).text);
        if (followUp) {
            // Taken out of the member before sending, so it goes out once. Left in place, it would
            // be sent again when the follow-up itself arrives here.
            RCRef<TestEvent> next = std::exchange(followUp, nullptr);
            Base::Event::send(next, nullptr);
        }
    }
    std::string name;
    RCRef<TestEvent> followUp;
};

// A listening object whose member handlers log and may remove another handler mid-firing.
class Handlers : public Base::RCObject {
public:
    void first(RCRef<Base::Event>&) {
        deliveries.push_back("first");
        // A freshly made handler is enough for the removal, because handlers are matched by object
        // and method and not by identity.
        if (removeSecond) sender->remove(Base::EventHandler::of<&Handlers::second>(this));
    }
    void second(RCRef<Base::Event>&) { deliveries.push_back("second"); }
    // Not owned; the test keeps the registry, and with it the sender, alive while handlers can
    // run.
    Base::EventSender* sender = nullptr;
    bool removeSecond = false;
};

}  // namespace

BASE_REGISTER_CLASS(TestEvent, "EventTestBase", Base::Event)
BASE_REGISTER_CLASS(TestEventDerived, "EventTestDerived", TestEvent)
BASE_REGISTER_CLASS(Source, "EventTestSource", void)

class EventDispatch : public testing::Test {
protected:
    EventDispatch() { deliveries.clear(); }
    const Base::ClassInfo* base = TestEvent::staticClassInfo();
    const Base::ClassInfo* derived = TestEventDerived::staticClassInfo();
};

TEST_F(EventDispatch, ListenersOfABaseClassReceiveDerivedEventsButNotTheReverse) {
    // Subscribed from the root class down, the reverse of the expected delivery order, so that
    // order cannot come from the order of subscription.
    Recorder root("root", Base::Event::staticClassInfo());
    Recorder ofBase("base", base);
    Recorder ofDerived("derived", derived);
    Base::Event::send(makeEvent(derived, "d"), nullptr);
    Base::Event::send(makeEvent(base, "b"), nullptr);
    // Own class first, Event last.
    EXPECT_EQ(deliveries,
              (std::vector<std::string>{"derived:d", "base:d", "root:d", "base:b", "root:b"}));
}

TEST_F(EventDispatch, AnEventSentDuringDeliveryWaitsUntilTheCurrentOneReachedEveryone) {
    Recorder a("a", base);
    Recorder b("b", base);
    // Whichever listener comes first sends the follow-up.
    Recorder& firstListener = &a < &b ? a : b;
    // The first listener has to be the one that sends: delivered at once, its follow-up would give
    // first, second, second, first. Sent by the last listener, it would give the expected log even
    // without waiting.
    firstListener.followUp = makeEvent(base, "second");
    Base::Event::send(makeEvent(base, "first"), nullptr);
    ASSERT_EQ(deliveries.size(), 4u);
    // Skips the "a:" or "b:" prefix, because which of the two is called first is left open.
    EXPECT_EQ(deliveries[0].substr(2), "first");
    EXPECT_EQ(deliveries[1].substr(2), "first");
    EXPECT_EQ(deliveries[2].substr(2), "second");
    EXPECT_EQ(deliveries[3].substr(2), "second");
}

// Reads the sender through the class's property record, so the tests also cover how a missing
// sender appears there: as an empty value.
Base::Variant senderValue(Base::Event& event) {
    Base::Variant value;
    event.getProperty(*event.getClassInfo()->findProperty(Base::Name("sender")), value);
    return value;
}

TEST_F(EventDispatch, ReactionsThatKeepSendingEndOnceTheDeliveryIsFull) {
    // Answers every event with another: without a bound the delivery would never end.
    class Echo : public Base::EventListener {
    public:
        explicit Echo(const Base::ClassInfo* eventClass) : eventClass(eventClass) {
            subscribe(eventClass);
        }
        void receive(const RCRef<Base::Event>&) override {
            ++received;
            // Sent from inside a delivery, so it waits its turn instead of nesting. Each event
            // received thus adds exactly one more, until the bound stops the chain.
            Base::Event::send(makeEvent(eventClass, "again"), nullptr);
        }
        const Base::ClassInfo* eventClass;
        size_t received = 0;
    } echo(base);

    testing::internal::CaptureStderr();
    Base::Event::send(makeEvent(base, "first"), nullptr);
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    // The first event counts towards the bound as well. The diagnostic must contain the registered
    // class name, which tells a reader which events kept coming.
    EXPECT_EQ(echo.received, Base::EventDispatcher::maxEventsPerDelivery);
    EXPECT_NE(diagnostic.find("EventTestBase"), std::string::npos) << diagnostic;

    // The next delivery starts afresh.
    echo.received = 0;
    // This delivery overflows too; its diagnostic is captured just to keep it out of the test
    // output.
    testing::internal::CaptureStderr();
    Base::Event::send(makeEvent(base, "second"), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(echo.received, Base::EventDispatcher::maxEventsPerDelivery);
}

TEST_F(EventDispatch, AnEventKeepsItsSenderUntilItIsSentAgainOrGoes) {
    struct SenderProbe : Base::EventListener {
        void receive(const RCRef<Base::Event>& event) override {
            Base::Variant value = senderValue(*event);
            // The tag is checked first because an event without a sender gives an empty value, not
            // an object.
            seen = value.tag() == Base::Variant::Object ? value.asObject() : nullptr;
        }
        // A plain pointer, so that remembering the sender does not add to the reference counts
        // compared below.
        Base::RCObject* seen = nullptr;
    } probe;
    probe.subscribe(base);
    RCRef<Source> first(new Source), second(new Source);
    RCRef<TestEvent> event = makeEvent(base, "x");
    EXPECT_TRUE(senderValue(*event).isEmpty());

    Base::Event::send(event, first.get());
    EXPECT_EQ(probe.seen, first.get());
    EXPECT_EQ(senderValue(*event).asObject(), first.get());
    // One reference is the test's own, the other is held by the event, which keeps its sender
    // after the delivery has ended.
    EXPECT_EQ(first->refCount(), 2);

    // Sending again swaps the sender: first falls back to 1 and second rises to 2. Dropping the
    // event then frees second, which also shows that nothing else still holds the event.
    Base::Event::send(event, second.get());
    EXPECT_EQ(probe.seen, second.get());
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);
    event.reset();
    EXPECT_EQ(second->refCount(), 1);
}

TEST_F(EventDispatch, ListenersThatLeaveDuringDeliveryAreNotCalledAgain) {
    struct Leaver : Base::EventListener {
        void receive(const RCRef<Base::Event>&) override {
            ++calls;
            // Whichever of the two is called first takes both off the list. The total is therefore
            // 1 in either order: the other one misses "x", and "y" finds nobody.
            if (other) other->unsubscribe();
            unsubscribe();
        }
        Leaver* other = nullptr;
        int calls = 0;
    } a, b;
    a.other = &b;
    b.other = &a;
    a.subscribe(base);
    b.subscribe(base);
    Base::Event::send(makeEvent(base, "x"), nullptr);
    Base::Event::send(makeEvent(base, "y"), nullptr);
    EXPECT_EQ(a.calls + b.calls, 1);
}

TEST(EventRegistry, HandlersNeedASenderAndAreCalledOncePerFiring) {
    deliveries.clear();
    RCRef<Base::EventRegistry> registry(new Base::EventRegistry);
    RCRef<Handlers> handlers(new Handlers);
    auto first = Base::EventHandler::of<&Handlers::first>(handlers.get());
    const Base::ClassInfo* eventClass = TestEvent::staticClassInfo();

    // Adding a handler does not create a sender. Until getSender has been called for the class,
    // addListener reports false and keeps nothing.
    EXPECT_FALSE(registry->addListener(eventClass, first));
    Base::EventSender& sender = registry->getSender(eventClass);
    EXPECT_TRUE(registry->addListener(eventClass, first));
    // Adding an equal handler again reports success but stores no second copy, so one firing calls
    // it once.
    EXPECT_TRUE(registry->addListener(eventClass, first));
    EXPECT_EQ(sender.handlerCount(), 1u);
    // Three references: the test's pointer, the local handler and the registered copy. Removing
    // the registered copy brings the count back to 2.
    EXPECT_EQ(handlers->refCount(), 3);  // the registered copy keeps its object alive too

    sender.send(nullptr);
    EXPECT_EQ(deliveries, std::vector<std::string>{"first"});
    EXPECT_TRUE(registry->removeListener(eventClass, first));
    EXPECT_EQ(handlers->refCount(), 2);
    // No sender was requested for the derived class, so there is nothing to remove from, and the
    // base class's sender does not stand in for it.
    EXPECT_FALSE(registry->removeListener(TestEventDerived::staticClassInfo(), first));
}

TEST(EventRegistry, AHandlerRemovedDuringAFiringIsNotCalledInIt) {
    deliveries.clear();
    RCRef<Base::EventRegistry> registry(new Base::EventRegistry);
    const Base::ClassInfo* eventClass = TestEvent::staticClassInfo();
    Base::EventSender& sender = registry->getSender(eventClass);
    // Two objects, so that either order of the handlers is tried.
    RCRef<Handlers> one(new Handlers), two(new Handlers);
    for (Handlers* handlers : {one.get(), two.get()}) {
        // Each object removes its own second handler while the sender is still going through its
        // handlers, so the firing has to cope with its list changing under it.
        handlers->sender = &sender;
        handlers->removeSecond = true;
        sender.add(Base::EventHandler::of<&Handlers::first>(handlers));
        sender.add(Base::EventHandler::of<&Handlers::second>(handlers));
    }
    sender.send(nullptr);
    // Each object's second handler runs only when it came before the first handler that removes it.
    EXPECT_EQ(std::count(deliveries.begin(), deliveries.end(), "first"), 2);
    // Four handlers were added and each first took its own second away, so two are left.
    EXPECT_EQ(sender.handlerCount(), 2u);
    deliveries.clear();
    // Now each first asks for the removal of a handler that is already gone, which must change
    // nothing.
    sender.send(nullptr);
    EXPECT_EQ(deliveries, (std::vector<std::string>{"first", "first"}));
}

TEST(EventRegistry, TheReusableEventKeepsItsSenderAndANestedFiringGivesTheOuterOneBack) {
    RCRef<Base::EventRegistry> registry(new Base::EventRegistry);
    Base::EventSender& sender = registry->getSender(TestEvent::staticClassInfo());
    RCRef<Source> outer(new Source), inner(new Source);
    // The first firing fires again from inside with the inner source; every firing records the
    // sender its handler sees after that.
    struct Nesting : Base::RCObject {
        void handle(RCRef<Base::Event>& event) {
            if (!nested) {
                // Set before the nested firing; set after it, the handler would fire itself
                // without end.
                nested = true;
                sender->send(inner);
            }
            // The nested call gets here before the outer one does, so the inner source is recorded
            // first. The outer call then has to see its own sender again, although both firings
            // share one event.
            seen.push_back(event->sender().get());
        }
        Base::EventSender* sender = nullptr;
        Source* inner = nullptr;
        bool nested = false;
        std::vector<Base::Object*> seen;
    };
    RCRef<Nesting> nesting(new Nesting);
    nesting->sender = &sender;
    nesting->inner = inner.get();
    sender.add(Base::EventHandler::of<&Nesting::handle>(nesting.get()));

    sender.send(outer.get());
    EXPECT_EQ(nesting->seen, (std::vector<Base::Object*>{inner.get(), outer.get()}));
    EXPECT_EQ(sender.getEvent()->sender().get(), outer.get());
    // The nested firing gave up its reference to the inner source when it restored the outer one,
    // so just the test's own is left.
    EXPECT_EQ(inner->refCount(), 1);

    // A firing without a sender clears the one kept from before, which releases the outer source.
    sender.send(nullptr);
    EXPECT_EQ(outer->refCount(), 1);
    EXPECT_FALSE(sender.getEvent()->sender());
}
