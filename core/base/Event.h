#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Object.h"
#include "core/base/RCObject.h"
#include "core/base/Variant.h"

#include <compare>
#include <vector>

namespace Base {

// Root of the typed events. An event holds its sender from one send to the next. A source that
// fires its own reusable event object (through its own registry) is therefore held by it: such a
// source drops its registry when it is destroyed.
class Event : public Object {
    BASE_OBJECT(Event)
public:
    // Abstract: the registry makes no plain Event.
    ~Event() override = 0;

    // Fills the event's fields from script arguments; events without fields ignore them.
    virtual void setArguments(const VariantList&) {}

    const RCRef<Object>& sender() const { return sender_; }
    void setSender(RCRef<Object> sender) { sender_ = std::move(sender); }

    // Hands the event to every dispatcher listener of its class and of its base classes. Sent
    // during another delivery, it waits until that delivery has reached every listener.
    static void send(const RCRef<Event>& event, Object* source);

    static void bindScript(ClassBinder<Event>& binder);

private:
    void getSenderValue(Variant& result) const;

    RCRef<Object> sender_;
};

inline Event::~Event() = default;

// A listener of the process-wide dispatcher, subscribed to one event class at a time (and so to
// every class derived from it). Listeners are not counted by the dispatcher.
class EventListener {
public:
    virtual ~EventListener();
    virtual void receive(const RCRef<Event>& event) = 0;

    // A listener subscribed elsewhere leaves its old class first. The class must derive from Event.
    void subscribe(const ClassInfo* eventClass);
    void unsubscribe();
    const ClassInfo* subscribedClass() const { return subscribedClass_; }

private:
    const ClassInfo* subscribedClass_ = nullptr;
};

// A bound member function of a listening object, called with the sender's event. The handler
// holds its object alive until it is removed or its sender goes.
class EventHandler {
public:
    using Call = void (*)(RCObject& object, RCRef<Event>& event);

    EventHandler() = default;
    EventHandler(RCRef<> object, Call call) : object_(std::move(object)), call_(call) {}

    // Handler of X::Method, a member void (RCRef<Event>&).
    template <auto Method, class X>
    static EventHandler of(X* object) {
        return EventHandler(RCRef<>(object), [](RCObject& target, RCRef<Event>& event) {
            (static_cast<X&>(target).*Method)(event);
        });
    }

    void operator()(RCRef<Event>& event) const { call_(*object_, event); }
    const RCRef<>& object() const { return object_; }

    friend bool operator==(const EventHandler& a, const EventHandler& b) {
        return a.object_.get() == b.object_.get() && a.call_ == b.call_;
    }
    friend std::strong_ordering operator<=>(const EventHandler& a, const EventHandler& b);

private:
    RCRef<> object_;
    Call call_ = nullptr;
};

// The sender of one event class of one source: a reusable event object and its handlers, called
// in handler order. Handlers removed during a firing are not called afterwards; handlers added
// during a firing are called from the next one.
class EventSender : public RCObject {
public:
    explicit EventSender(RCRef<Event> event) : event_(std::move(event)) {}

    // The owner fills the event's fields before send.
    RCRef<Event> getEvent() const { return event_; }
    void send(Object* source);

    // False when the handler is already there.
    bool add(const EventHandler& handler);
    bool remove(const EventHandler& handler);
    size_t handlerCount() const;

private:
    struct Entry {
        EventHandler handler;
        bool removed = false;
    };

    void settle();

    RCRef<Event> event_;
    std::vector<Entry> handlers_;  // sorted
    std::vector<EventHandler> pending_;
    int32_t firing_ = 0;
};

// The senders of one source, one per event class, kept in the order of the classes' identities.
class EventRegistry : public RCObject {
public:
    // Makes the sender and its event object on first request.
    EventSender& getSender(const ClassInfo* eventClass);
    EventSender* findSender(const ClassInfo* eventClass) const;

    // False, with nothing changed, when the class has no sender yet.
    bool addListener(const ClassInfo* eventClass, const EventHandler& handler);
    bool removeListener(const ClassInfo* eventClass, const EventHandler& handler);

private:
    struct Entry {
        const ClassInfo* eventClass;
        RCRef<EventSender> sender;
    };

    std::vector<Entry> senders_;
};

// An object that fires events through its own registry.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual bool addListener(const ClassInfo* eventClass, const EventHandler& handler) = 0;
    virtual bool removeListener(const ClassInfo* eventClass, const EventHandler& handler) = 0;
};

}  // namespace Base
