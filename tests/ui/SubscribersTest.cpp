/*
 * Checks how events travel through a subscriber container: subscribers are called in the order
 * they were added until one answers true, and that answer is returned. The container owns its
 * subscribers and deletes them when it is cleared or destroyed. A binder forwards the event to a
 * member function of an object that it does not own.
 */
#include "ui/Subscribers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers with its fixed result and notes its number in a shared log; counts its deletion.
class Answer : public SubscriberInterface<bool, int> {
public:
    // The log and the counter are held by reference, so both must outlive the container, whose
    // destruction still raises the counter.
    Answer(int number, bool result, std::vector<std::string>& log, int& deleted)
        : number_(number), result_(result), log_(log), deleted_(deleted) {}
    ~Answer() override { ++deleted_; }
    bool call(int argument) override {
        log_.push_back(std::to_string(number_) + ":" + std::to_string(argument));
        return result_;
    }

private:
    int number_;
    bool result_;
    std::vector<std::string>& log_;
    int& deleted_;
};

TEST(SubscribersTest, NotifyCallsInOrderAndTheFirstTrueStops) {
    const struct {
        std::vector<bool> results;
        bool expected;
        std::vector<std::string> calls;
    } cases[] = {
        {{}, false, {}},
        {{false, false}, false, {"0:7", "1:7"}},
        {{false, true, false}, true, {"0:7", "1:7"}},
        {{true, true}, true, {"0:7"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        int deleted = 0;
        {
            // The inner block destroys the container before the deletions are counted.
            SubscriberContainer<bool, int> container;
            for (size_t i = 0; i < c.results.size(); ++i)
                container.subscribe(new Answer(int(i), c.results[i], log, deleted));
            EXPECT_EQ(container.notify(7), c.expected);
            EXPECT_EQ(log, c.calls);
        }
        // Subscribers that were never called, because an earlier one answered true, must be
        // deleted too.
        EXPECT_EQ(deleted, int(c.results.size()));
    }
}

TEST(SubscribersTest, ClearDeletesTheSubscribers) {
    std::vector<std::string> log;
    int deleted = 0;
    SubscriberContainer<bool, int> container;
    container.subscribe(new Answer(0, true, log, deleted));
    container.clear();
    EXPECT_EQ(deleted, 1);
    // With nobody left to answer, the result is false, although the deleted subscriber would have
    // said true.
    EXPECT_FALSE(container.notify(1));
}

TEST(SubscribersTest, MemberBinderCallsTheMemberOnItsObject) {
    struct Counter {
        bool add(int amount) {
            total += amount;
            return total > 5;
        }
        int total = 0;
    } counter;
    SubscriberContainer<bool, int> container;
    container.subscribe(new MemberBinder<Counter, bool, int>(&counter, &Counter::add));
    EXPECT_FALSE(container.notify(3));
    EXPECT_TRUE(container.notify(3));
    // The binder works on the counter itself and not on a copy: 3 is not above 5, but the second
    // call brings the total to 6.
    EXPECT_EQ(counter.total, 6);
}

}  // namespace
