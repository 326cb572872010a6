#pragma once

#include <cstddef>
#include <vector>

// One handler of an event list; returns true when it handled the event.
template <typename R, typename Arg>
class SubscriberInterface {
public:
    virtual ~SubscriberInterface() = default;
    virtual R call(Arg arg) = 0;
};

// Calls a member function of an object it does not own.
template <typename T, typename R, typename Arg>
class MemberBinder : public SubscriberInterface<R, Arg> {
public:
    using Member = R (T::*)(Arg);
    MemberBinder(T* object, Member member) : object_(object), member_(member) {}
    R call(Arg arg) override { return (object_->*member_)(arg); }

    T* object() const { return object_; }
    Member member() const { return member_; }

private:
    T* object_;
    Member member_;
};

// An event's handlers, owned, called in the order they were added.
template <typename R, typename Arg>
class SubscriberContainer {
public:
    SubscriberContainer() = default;
    SubscriberContainer(const SubscriberContainer&) = delete;
    SubscriberContainer& operator=(const SubscriberContainer&) = delete;
    virtual ~SubscriberContainer() { clear(); }

    // Takes ownership; there is no unsubscribe.
    void subscribe(SubscriberInterface<R, Arg>* subscriber) { subscribers_.push_back(subscriber); }

    void clear() {
        for (SubscriberInterface<R, Arg>* subscriber : subscribers_) delete subscriber;
        subscribers_.clear();
    }

    // True as soon as one handler answers true; the rest are not called.
    bool notify(Arg arg) {
        for (SubscriberInterface<R, Arg>* subscriber : subscribers_)
            if (subscriber->call(arg)) return true;
        return false;
    }

    size_t size() const { return subscribers_.size(); }
    const std::vector<SubscriberInterface<R, Arg>*>& subscribers() const { return subscribers_; }

private:
    std::vector<SubscriberInterface<R, Arg>*> subscribers_;
};
