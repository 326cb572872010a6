/*
 * Keeps one record per event class, linked to its base class's record by index, and walks that
 * chain to deliver an event. The outermost dispatch raises busy_ and works through the queue; a
 * dispatch made by a listener only appends to it. While busy_ is set no listener list changes its
 * size: unsubscribe marks entries and subscribe parks requests. Both are applied by settle once
 * the queue is done.
 */
#include "core/base/EventDispatcher.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"

#include <algorithm>
#include <functional>
#include <string>

namespace Base {

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher dispatcher;
    return dispatcher;
}

// Records are sorted by class address for findRecord's binary search. The bases need a second
// pass, since a base may sort after its derived class. This is the only place that fills records_,
// so a class registered after the first use of instance gets no record and subscribe rejects it.
EventDispatcher::EventDispatcher() {
    std::vector<const ClassInfo*> classes =
        ClassRegistry::instance().collectDerived(Event::staticClassInfo());
    std::sort(classes.begin(), classes.end(), std::less<>());
    records_.reserve(classes.size());
    for (const ClassInfo* info : classes) records_.push_back(Record{info, -1, {}});
    for (Record& record : records_)
        if (Record* base = findRecord(record.eventClass->getBase()))
            record.base = int32_t(base - records_.data());
}

EventDispatcher::Record* EventDispatcher::findRecord(const ClassInfo* eventClass) {
    auto position = std::lower_bound(records_.begin(), records_.end(), eventClass,
                                     [](const Record& record, const ClassInfo* value) {
                                         return std::less<>()(record.eventClass, value);
                                     });
    return position != records_.end() && position->eventClass == eventClass ? &*position : nullptr;
}

std::vector<EventDispatcher::Subscriber>::iterator EventDispatcher::findSubscriber(
    Record& record, EventListener* listener) {
    return std::lower_bound(record.listeners.begin(), record.listeners.end(), listener,
                            [](const Subscriber& subscriber, EventListener* value) {
                                return std::less<>()(subscriber.listener, value);
                            });
}

void EventDispatcher::subscribe(EventListener& listener, const ClassInfo* eventClass) {
    Record* record = findRecord(eventClass);
    if (!record)
        throw Errors::Simple(formatString("\"%s\" is not a registered event class",
                                          eventClass ? eventClass->name().c_str() : "(null)"));
    // The class was checked above, so a bad one throws at the caller and not later in settle. A
    // parked listener misses the rest of this delivery, including events still in the queue.
    if (busy_) {
        pendingSubscriptions_.emplace_back(&listener, eventClass);
        return;
    }
    auto position = findSubscriber(*record, &listener);
    if (position == record->listeners.end() || position->listener != &listener)
        record->listeners.insert(position, Subscriber{&listener, false});
}

void EventDispatcher::unsubscribe(EventListener& listener, const ClassInfo* eventClass) {
    std::erase_if(pendingSubscriptions_,
                  [&](const auto& pending) { return pending.first == &listener; });
    Record* record = findRecord(eventClass);
    if (!record) return;
    auto position = findSubscriber(*record, &listener);
    if (position == record->listeners.end() || position->listener != &listener) return;
    // During delivery the entry is only marked, so the walk over this record stays valid.
    if (busy_)
        position->left = true;
    else
        record->listeners.erase(position);
}

void EventDispatcher::dispatch(const RCRef<Event>& event) {
    // Entries stay in queue_ until the delivery ends, so its size counts every event accepted so
    // far, the first included: 65536 are accepted and the next one is dropped.
    if (busy_ && queue_.size() >= maxEventsPerDelivery) {
        // Reactions that keep sending would otherwise never let the delivery end.
        if (!dropped_) dropped_ = event->getClassInfo();
        return;
    }
    queue_.push_back(event);
    if (busy_) return;
    busy_ = true;
    // The destructor also runs when a listener throws; events still waiting in the queue are then
    // discarded undelivered.
    struct EndDelivery {
        EventDispatcher& dispatcher;
        ~EndDelivery() {
            // Released once the dispatcher is idle: the last release of an event, or of the sender
            // it holds, may send again.
            std::vector<RCRef<Event>> delivered = std::move(dispatcher.queue_);
            dispatcher.queue_.clear();
            dispatcher.busy_ = false;
            if (dispatcher.dropped_)
                writeDiagnostic(std::string("Events dropped after ") +
                                std::to_string(maxEventsPerDelivery) +
                                " in one delivery, the first a " +
                                dispatcher.dropped_->name().c_str());
            dispatcher.dropped_ = nullptr;
            dispatcher.settle();
        }
    } endDelivery{*this};
    for (size_t i = 0; i < queue_.size(); ++i) {
        // A copy, because a listener that sends grows queue_ and may move its elements while
        // deliver still uses the reference.
        RCRef<Event> current = queue_[i];
        deliver(current);
    }
}

// Listeners of the event's own class come first, then those of each base in turn. The mark is read
// just before each call, so a listener that an earlier one unsubscribed or destroyed is skipped.
void EventDispatcher::deliver(const RCRef<Event>& event) {
    Record* record = findRecord(event->getClassInfo());
    while (record) {
        for (size_t i = 0; i < record->listeners.size(); ++i)
            if (!record->listeners[i].left) record->listeners[i].listener->receive(event);
        record = record->base >= 0 ? &records_[size_t(record->base)] : nullptr;
    }
}

void EventDispatcher::settle() {
    // Marked entries must go before the parked requests: subscribe would take a marked entry for a
    // live one and insert nothing.
    for (Record& record : records_)
        std::erase_if(record.listeners, [](const Subscriber& s) { return s.left; });
    auto pending = std::move(pendingSubscriptions_);
    pendingSubscriptions_.clear();
    for (auto& [listener, eventClass] : pending) subscribe(*listener, eventClass);
}

}  // namespace Base
