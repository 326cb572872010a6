/*
 * Takes a seated passenger through the Ride state by moving the car, setting its speed and
 * stepping updateState, and checks how the ride ends. Arrival with the car standing leads to Pay;
 * a broken condition or a spent clock leads to LeaveCar with a message. The results are read from
 * the fake host, its HUD and the player's statistics. The RideState comes from a shared table, so
 * its order, clock and score belong to the passenger who entered it last. The closing test checks
 * the distance rule by itself.
 */
#include "game/PedestrianTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A passenger seated in the car at the origin, its ride begun.
class RideStateTest : public PedestrianTest {
protected:
    // The state is fetched from the table, not from a passenger, so it can be reached before
    // anyone is seated and is the same object for each passenger in turn.
    RideState& ride() { return *static_cast<RideState*>(CharacterStates::table()[Ride]); }

    // The car must be near the origin, as the passenger starts 2 m from it. The fare rate and
    // order are set before the states run, because the ride takes its fare and clock from them.
    // Setting finished by hand stands in for the end of the approach, and the next update enters
    // Ride. EXPECT is used since ASSERT cannot leave a function that returns a value.
    Base::RCRef<Character> seated(const Order& order, float fareRate = 0.5f) {
        const Base::RCRef<Character> passenger = pedestrian({-2, 0, 0});
        passenger->fareRate = fareRate;
        passenger->order = order;
        passenger->setState(ApproachCar);
        passenger->updateState(0.01f);
        passenger->finished = true;
        passenger->updateState(0.01f);
        EXPECT_EQ(stateOf(*passenger), Ride);
        return passenger;
    }
};

}  // namespace

TEST_F(RideStateTest, AllPlacesAreVisitedEachWithinTwelveMetres) {
    Order order = orderTo(u"Экскурсия", {}, 10);
    order.kind = Order::AllPlaces;
    for (const auto& [name, at] : {std::pair{u"Театр", Vector3{100, 0, 0}},
                                   std::pair{u"Музей", Vector3{0, 0, 100}},
                                   std::pair{u"Вокзал", Vector3{-100, 0, 0}}}) {
        Place place;
        place.name = name;
        place.position = at;
        order.places.push_back(place);
        // The HUD's list holds z with its sign turned, so the museum at z = 100 is entered as
        // -100.
        host.hudObject->places.push_back({at.x, at.y, -at.z, name});
    }
    const Base::RCRef<Character> passenger = seated(order);
    ASSERT_EQ(host.hudObject->goals.size(), 3u);

    // 88.5 is 11.5 m short of the museum at z = 100, just within twelve metres. Striking it off
    // moves the station from index 2 to index 1.
    moveCar({0, 0, 88.5f});
    passenger->updateState(0.01f);
    ASSERT_EQ(ride().order.places.size(), 2u);
    EXPECT_EQ(ride().order.places[1].name, u"Вокзал");
    ASSERT_EQ(host.hudObject->goals.size(), 2u);
    EXPECT_EQ(stateOf(*passenger), Ride);

    moveCar({100, 0, 11});
    passenger->updateState(0.01f);
    // The last place is struck off while the car still rolls, so the list is empty and the ride
    // goes on. The next update with the car standing ends it.
    moveCar({-100, 0, 5});
    driveAt(2);
    passenger->updateState(0.01f);
    EXPECT_TRUE(ride().order.places.empty());
    EXPECT_EQ(stateOf(*passenger), Ride);
    driveAt(0);
    passenger->updateState(0.01f);
    EXPECT_EQ(stateOf(*passenger), Pay);
}

TEST_F(RideStateTest, ArrivingAtWalkingPaceStopsTheClockButEndsNothing) {
    const Base::RCRef<Character> passenger = seated(orderTo(u"Театр", {100, 0, 0}, 2));
    const float base = fareFor(0.5f, 2);
    passenger->updateState(1.0f);
    EXPECT_FLOAT_EQ(ride().timeLeft, 119);
    // The car is about 5.8 m from the goal, the root of 5² + 3², and rolls at 5 km/h. Ten updates
    // of 1 s leave the clock at 119.
    moveCar({95, 0, 3});
    driveAt(5 / 3.6f);
    for (int32_t i = 0; i < 10; ++i) passenger->updateState(1.0f);
    EXPECT_EQ(stateOf(*passenger), Ride);
    EXPECT_FLOAT_EQ(ride().timeLeft, 119);

    driveAt(0);
    passenger->updateState(1.0f);
    ASSERT_EQ(stateOf(*passenger), Pay);
    ASSERT_EQ(host.results.size(), 1u);
    const RideResults& shown = host.results[0];
    EXPECT_EQ(shown.allowedSeconds, 120);
    EXPECT_EQ(shown.usedSeconds, 1);
    EXPECT_EQ(shown.baseFare, int32_t(base));
    // The bonus is 0.003 of the base fare for each second left: 119 s give 0.357 of it, cut to
    // whole money.
    EXPECT_EQ(shown.timeBonus, int32_t(base * 119 * 0.003f));
    EXPECT_EQ(PlayerStats::instance().money, int32_t(passenger->fare));
    EXPECT_EQ(PlayerStats::instance().earned, int32_t(passenger->fare));
    EXPECT_EQ(shown.paid, PlayerStats::instance().money);
    EXPECT_EQ(host.uiSounds, std::vector<std::string>{"money"});
    EXPECT_EQ(CarSharedState::instance().currentPassenger, nullptr);
    EXPECT_TRUE(host.hudObject->goals.empty());

    passenger->finished = true;
    passenger->updateState(0.01f);
    EXPECT_EQ(stateOf(*passenger), Standing);
    EXPECT_GE(passenger->stateTimer, 0);
}

TEST_F(RideStateTest, AQuickDeliveryLowersTheTariff) {
    struct Case {
        float tariff;
        float secondsLeft;
        float after;
    };
    // The time needed depends on the tariff: 45 s left lower 2.0 but not 2.5. Both drops are to
    // four fifths, 2.5 to 2.0 and 2.0 to 1.6, and 1.6 stays even with 90 s left.
    for (const Case& c : {Case{2.5f, 90, 2.0f}, Case{2.5f, 45, 2.5f}, Case{2.0f, 45, 1.6f},
                          Case{1.6f, 90, 1.6f}}) {
        SCOPED_TRACE(testing::Message() << c.tariff << " " << c.secondsLeft);
        PlayerStats::instance().tariffFactor = c.tariff;
        moveCar({0, 0, 0});
        const Base::RCRef<Character> passenger = seated(orderTo(u"Театр", {100, 0, 0}, 5));
        // Set after boarding, because entering the ride fills timeLeft from the order's 5 minutes.
        ride().timeLeft = c.secondsLeft;
        moveCar({100, 0, 0});
        passenger->updateState(0.01f);
        ASSERT_EQ(stateOf(*passenger), Pay);
        EXPECT_FLOAT_EQ(PlayerStats::instance().tariffFactor, c.after);
        // Sends the paid passenger away before the next case seats another one in the same
        // RideState.
        passenger->resetToSpawn();
    }
}

TEST_F(RideStateTest, TheThirdViolationEndsACarefulRide) {
    const Base::RCRef<Character> passenger =
        seated(orderTo(u"Театр", {100, 0, 0}, 5, Order::KeepRules));
    // Marks are numbered from 0. The state is checked before each breach, so the first two must
    // leave the ride running and the third must end it.
    for (int32_t mark = 0; mark < 3; ++mark) {
        EXPECT_EQ(stateOf(*passenger), Ride);
        host.violations = 4;
        passenger->updateState(0.01f);
        EXPECT_EQ(host.marks.size(), size_t(mark + 1));
        EXPECT_EQ(host.marks.back(), mark);
    }
    EXPECT_EQ(stateOf(*passenger), LeaveCar);
    ASSERT_EQ(host.fines.size(), 1u);
    EXPECT_EQ(host.fines[0].text, u"Условие не нарушения ПДД не выполнено!");
    EXPECT_EQ(host.fines[0].fine, 0);
    EXPECT_EQ(PlayerStats::instance().money, 0);

    passenger->finished = true;
    passenger->updateState(0.01f);
    EXPECT_EQ(stateOf(*passenger), Standing);
    // A failed ride leaves the passenger standing with a timer of exactly 0.1 s; after a paid one
    // the test above asks only that it is not negative.
    EXPECT_FLOAT_EQ(passenger->stateTimer, 0.1f);
}

TEST_F(RideStateTest, ViolationsOrThePoliceCountOnlyUnderTheirCondition) {
    const Base::RCRef<Character> plain = seated(orderTo(u"Театр", {100, 0, 0}, 5));
    host.violations = 8;
    host.hudObject->policeAttention = 1;
    plain->updateState(0.01f);
    EXPECT_EQ(stateOf(*plain), Ride);
    EXPECT_TRUE(host.marks.empty());
    plain->resetToSpawn();

    moveCar({0, 0, 0});
    const Base::RCRef<Character> unseen =
        seated(orderTo(u"Театр", {100, 0, 0}, 5, Order::Unseen));
    // policeAttention is still 1 from the first passenger's ride, so one update is enough to break
    // this condition.
    unseen->updateState(0.01f);
    EXPECT_EQ(stateOf(*unseen), LeaveCar);
    ASSERT_EQ(host.fines.size(), 1u);
    EXPECT_EQ(host.fines[0].text, u"Условие невидимости для ГАИ нарушено!");
}

TEST_F(RideStateTest, TheRideTimesOutOnceLessThanASecondIsLeft) {
    const Base::RCRef<Character> passenger = seated(orderTo(u"Театр", {100, 0, 0}, 5));
    ride().timeLeft = 0.4f;
    // The step is longer than the time left, 0.4 - 0.6 = -0.2 s, yet the clock must read 0:00 and
    // nothing negative.
    passenger->updateState(0.6f);
    EXPECT_EQ(ride().minutesLeft, 0);
    EXPECT_EQ(ride().secondsLeft, 0);
    EXPECT_EQ(stateOf(*passenger), LeaveCar);
    ASSERT_EQ(host.fines.size(), 1u);
    EXPECT_EQ(host.fines[0].text, u"Время доставки вышло!");
}

TEST_F(RideStateTest, TheClockShowsMinutesAndSecondsLeftAndEnterClearsTheScore) {
    // Written before boarding, to show that entering the ride wipes what an earlier one left in
    // the shared score.
    ride().score.totals[u"Дрифт"] = 50;
    const Base::RCRef<Character> passenger = seated(orderTo(u"Театр", {100, 0, 0}, 2.5f));
    EXPECT_EQ(ride().score.totals[u"Дрифт"], 0);
    EXPECT_FLOAT_EQ(ride().startTime, 150);
    passenger->updateState(0.5f);
    EXPECT_EQ(host.hudObject->tripMinutes, 2);
    // 150 - 0.5 = 149.5 s is shown as 2:29, the fraction dropped.
    EXPECT_EQ(host.hudObject->tripSeconds, 29);
}

// The skids of the drive up to the passenger and of the stop beside it are not the ride's.
TEST_F(RideStateTest, OnlyADriftDuringTheRideEarnsTheDriftBonus) {
    CarSharedState::instance().driftCounter = 40;
    const Base::RCRef<Character> passenger = seated(orderTo(u"Театр", {100, 0, 0}, 5));
    const float fare = passenger->fare;
    passenger->updateState(0.1f);
    EXPECT_FLOAT_EQ(passenger->fare, fare);
    EXPECT_FALSE(host.hudObject->bonusCaption.shown);

    CarSharedState::instance().driftCounter += 1;
    passenger->updateState(0.1f);
    // One growth of the counter pays for the whole 0.1 s step, 3 in all, and the same amount goes
    // into the fare and the total.
    EXPECT_FLOAT_EQ(passenger->fare, fare + 3);
    EXPECT_FLOAT_EQ(ride().score.totals[u"Дрифт"], 3);
    EXPECT_TRUE(host.hudObject->bonusCaption.shown);
    EXPECT_EQ(host.hudObject->bonusCaption.text, u"Дрифт");
}

TEST(IsAtDestination, PlacesAndRadii) {
    Order single;
    single.position = {10, 5, 0};
    // The place is 5 m higher, which would make the distance 7.8 m; it counts as 6 m because
    // height is ignored. At x = 3 the distance is exactly 7 m and no longer counts.
    EXPECT_TRUE(isAtDestination(single, {4, 0, 0}, 7, false, nullptr));
    EXPECT_FALSE(isAtDestination(single, {3, 0, 0}, 7, false, nullptr));

    Order any;
    any.places.resize(2);
    any.places[0].position = {50, 0, 0};
    any.places[1].position = {0, 0, 50};
    EXPECT_TRUE(isAtDestination(any, {0, 0, 44}, 7, false, nullptr));
    EXPECT_EQ(any.places.size(), 2u);

    // With true as the fourth argument each reached place is erased from the order, and the answer
    // is true once none is left. So an empty list is "arrived" from anywhere, even at x = -500.
    // The copy is taken while both places are still there, as the call with false erases nothing.
    Order all = any;
    EXPECT_FALSE(isAtDestination(all, {0, 0, 44}, 12, true, nullptr));
    EXPECT_EQ(all.places.size(), 1u);
    EXPECT_TRUE(isAtDestination(all, {45, 0, 0}, 12, true, nullptr));
    EXPECT_TRUE(isAtDestination(all, {-500, 0, 0}, 12, true, nullptr));
}
