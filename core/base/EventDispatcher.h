#pragma once

#include "core/base/Event.h"

#include <vector>

namespace Base {

// Delivers events sent with Event::send to the listeners of their class and of its base classes.
// Delivery is never nested: an event sent while another is delivered joins the queue and goes
// out, in sending order, after the current one has reached all its listeners. Main thread only.
class EventDispatcher {
public:
    // Events sent beyond this many in one delivery are dropped, with one line on standard error.
    static constexpr size_t maxEventsPerDelivery = 1 << 16;

    // Built from the class registry on first use.
    static EventDispatcher& instance();

    void dispatch(const RCRef<Event>& event);
    void subscribe(EventListener& listener, const ClassInfo* eventClass);
    void unsubscribe(EventListener& listener, const ClassInfo* eventClass);

private:
    struct Subscriber {
        EventListener* listener;
        bool left;  // left during a delivery; erased when it ends
    };
    struct Record {
        const ClassInfo* eventClass;
        int32_t base;                       // index of the base class's record, or -1
        std::vector<Subscriber> listeners;  // by address
    };

    EventDispatcher();
    Record* findRecord(const ClassInfo* eventClass);
    static std::vector<Subscriber>::iterator findSubscriber(Record& record,
                                                            EventListener* listener);
    void deliver(const RCRef<Event>& event);
    void settle();

    std::vector<Record> records_;  // by class identity
    std::vector<std::pair<EventListener*, const ClassInfo*>> pendingSubscriptions_;
    std::vector<RCRef<Event>> queue_;
    bool busy_ = false;
    const ClassInfo* dropped_ = nullptr;  // the first event dropped in this delivery
};

}  // namespace Base
