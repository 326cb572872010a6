/*
 * Fires events along two separate routes. Event::send sets the sender on an event and gives it to
 * the process-wide dispatcher, which an EventListener joins and leaves through its own methods. An
 * EventSender instead calls a sorted list of handlers directly with one reusable event, and an
 * EventRegistry finds such senders by class. While a firing runs, its handler list keeps its size
 * and order: removals are marked, additions wait in pending_, and both take effect when the
 * outermost firing ends.
 */
#include "core/base/Event.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/EventDispatcher.h"

#include <algorithm>
#include <functional>

BASE_REGISTER_CLASS(Base::Event, "Event", void)

namespace Base {

void Event::bindScript(ClassBinder<Event>& binder) {
    binder.readOnlyProperty<&Event::getSenderValue>("sender");
}

void Event::getSenderValue(Variant& result) const {
    result.clear();
    result.setObject(sender_);
}

void Event::send(const RCRef<Event>& event, Object* source) {
    event->setSender(RCRef<Object>(source));
    EventDispatcher::instance().dispatch(event);
}

EventListener::~EventListener() {
    // The dispatcher holds a plain pointer to the listener, so the subscription must end before
    // the memory goes.
    unsubscribe();
}

// The class is recorded only once the dispatcher has accepted it. If the dispatcher throws, the
// listener has already left its old class and subscribedClass_ stays null.
void EventListener::subscribe(const ClassInfo* eventClass) {
    unsubscribe();
    EventDispatcher::instance().subscribe(*this, eventClass);
    subscribedClass_ = eventClass;
}

void EventListener::unsubscribe() {
    if (!subscribedClass_) return;
    EventDispatcher::instance().unsubscribe(*this, subscribedClass_);
    subscribedClass_ = nullptr;
}

// Orders by object address, then by function address. It gives equal exactly where operator==
// does, which the binary searches in add and remove rely on.
std::strong_ordering operator<=>(const EventHandler& a, const EventHandler& b) {
    if (auto order = std::compare_three_way()(a.object_.get(), b.object_.get()); order != 0)
        return order;
    return std::compare_three_way()(reinterpret_cast<void*>(a.call_),
                                    reinterpret_cast<void*>(b.call_));
}

void EventSender::send(Object* source) {
    // The event keeps its sender until the next send. A firing nested in a handler gives the
    // outer firing's sender back when it ends, for the outer firing's later handlers.
    RCRef<Object> outer = firing_ > 0 ? event_->sender() : nullptr;
    event_->setSender(RCRef<Object>(source));
    ++firing_;
    // Its destructor also runs when a handler throws; otherwise firing_ would stay raised and
    // later additions would wait in pending_ for good.
    struct EndFiring {
        EventSender& sender;
        RCRef<Object> outer;
        ~EndFiring() {
            if (--sender.firing_ == 0)
                sender.settle();
            else
                sender.event_->setSender(std::move(outer));
        }
    } endFiring{*this, std::move(outer)};

    RCRef<Event> event = event_;
    for (size_t i = 0; i < handlers_.size(); ++i) {
        if (handlers_[i].removed) continue;
        EventHandler handler = handlers_[i].handler;  // keeps the listener alive during the call
        handler(event);
    }
}

bool EventSender::add(const EventHandler& handler) {
    auto position = std::lower_bound(
        handlers_.begin(), handlers_.end(), handler,
        [](const Entry& entry, const EventHandler& value) { return entry.handler < value; });
    bool present = position != handlers_.end() && position->handler == handler;
    if (firing_ > 0) {
        // A marked entry does not count as present. A handler removed and added again during one
        // firing therefore waits in pending_, and settle erases the old entry before inserting the
        // new one.
        if ((present && !position->removed) || std::ranges::count(pending_, handler)) return false;
        pending_.push_back(handler);
        return true;
    }
    if (present) return false;
    handlers_.insert(position, Entry{handler});
    return true;
}

bool EventSender::remove(const EventHandler& handler) {
    // A handler found in pending_ has at most a marked entry in handlers_, because add refuses one
    // that is still active, so dropping the pending one is enough.
    if (auto pending = std::ranges::find(pending_, handler); pending != pending_.end()) {
        pending_.erase(pending);
        return true;
    }
    auto position = std::lower_bound(
        handlers_.begin(), handlers_.end(), handler,
        [](const Entry& entry, const EventHandler& value) { return entry.handler < value; });
    if (position == handlers_.end() || !(position->handler == handler) || position->removed)
        return false;
    if (firing_ > 0)
        position->removed = true;
    else
        handlers_.erase(position);
    return true;
}

size_t EventSender::handlerCount() const {
    return size_t(std::ranges::count(handlers_, false, &Entry::removed)) + pending_.size();
}

void EventSender::settle() {
    std::erase_if(handlers_, [](const Entry& entry) { return entry.removed; });
    std::vector<EventHandler> added = std::move(pending_);
    pending_.clear();
    for (const EventHandler& handler : added) add(handler);
}

namespace {

template <class Entries>
auto findByClass(Entries& entries, const ClassInfo* eventClass) {
    return std::lower_bound(entries.begin(), entries.end(), eventClass,
                            [](const auto& entry, const ClassInfo* value) {
                                return std::less<>()(entry.eventClass, value);
                            });
}

}  // namespace

EventSender& EventRegistry::getSender(const ClassInfo* eventClass) {
    auto position = findByClass(senders_, eventClass);
    if (position != senders_.end() && position->eventClass == eventClass) return *position->sender;
    RCRef<Event> event = dynamicRefCast<Event>(eventClass->createInstance());
    if (!event)
        throw Errors::Simple(formatString("\"%s\" is not an event class that can be made",
                                          eventClass->name().c_str()));
    position =
        senders_.insert(position, Entry{eventClass, RCRef<EventSender>(new EventSender(event))});
    // The reference is to the counted sender, not to the vector's slot, so it stays valid when
    // later insertions move the entries.
    return *position->sender;
}

EventSender* EventRegistry::findSender(const ClassInfo* eventClass) const {
    auto position = findByClass(senders_, eventClass);
    return position != senders_.end() && position->eventClass == eventClass ? position->sender.get()
                                                                            : nullptr;
}

// The result tells whether the class has a sender: a handler that was already there still gives
// true.
bool EventRegistry::addListener(const ClassInfo* eventClass, const EventHandler& handler) {
    EventSender* sender = findSender(eventClass);
    if (!sender) return false;
    sender->add(handler);
    return true;
}

bool EventRegistry::removeListener(const ClassInfo* eventClass, const EventHandler& handler) {
    EventSender* sender = findSender(eventClass);
    if (!sender) return false;
    sender->remove(handler);
    return true;
}

}  // namespace Base
