/*
 * Drives pedestrians through their states, from standing and hailing to boarding, riding, paying
 * and being run over, and checks what each change does to the car, the HUD and the fines. Tests
 * place a pedestrian and the car, set a state or a flag, run one update and look at the result.
 * The player's answer, the current hailer, the passenger and the rider are shared by all
 * pedestrians. Loops over cases therefore reset them or send the pedestrian back to its spawn, or
 * one case would decide the next.
 */
#include "game/PedestrianTestSupport.h"
#include "core/base/Vector2.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

BASE_REGISTER_CLASS(PedestrianTestCarBody, "PedestrianTestCarBody", Node::Transform)

namespace {

// Counts the text wherever it occurs, not just at the start of a line. The search goes on one
// character after a hit.
int32_t countLines(const std::string& text, const std::string& start) {
    int32_t count = 0;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        ++count;
    return count;
}

class CharacterTest : public PedestrianTest {
protected:
    // A pedestrian of the zone "centre" whose orders go to the one place of the zone "port".
    Base::RCRef<Character> offering(const Vector3& at, const Formats::CharacterTypeDesc& type = {
                                                           "WorldObjectTestBox", "man", 1.0f,
                                                           0.5f, 0, -1}) {
        // Built on the first call and shared by later ones, so that two pedestrians of a test
        // belong to the same zones. A new test has a new fixture and builds them again.
        if (!zones) {
            zones = new Zones;
            // The list gets its full size first: pedestrians keep a pointer to an element of it,
            // which would dangle if the list grew later.
            zones->zones.resize(2);
            zones->zones[0].name = "centre", zones->zones[0].index = 0;
            zones->zones[1].name = "port", zones->zones[1].index = 1;
            zones->table = {{0, 4}, {4, 0}};
            places = new DeliveryPlacesMap;
            places->places = {{u"Пристань", "port", {100, 0, 0}, {}, 3}};
            // Comes after the zones have their names, as the place refers to its zone by the name
            // "port".
            places->bindZones(*zones);
        }
        const Base::RCRef<Character> character = pedestrian(at, type);
        character->zones = zones;
        character->placesMap = places;
        // A plain pointer into the list; the fixture's reference to the zones keeps it valid for
        // the test.
        character->zone = &zones->zones[0];
        return character;
    }

    Base::RCRef<Zones> zones;
    Base::RCRef<DeliveryPlacesMap> places;
};

}  // namespace

TEST_F(CharacterTest, TheApproachRunsInHundredthsOfASecondAndOtherStatesInOneStep) {
    const Base::RCRef<Character> runner = pedestrian({4, 0, 4});
    runner->setState(ApproachCar);
    // Each step's distance is written only when the settings ask for it.
    testing::internal::CaptureStderr();
    runner->advance(0.035f);
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr(), "dist = "), 0);
    SettingChanges tracing;
    tracing.set("system", "traceApproach", Base::intValue(1));
    testing::internal::CaptureStderr();
    runner->advance(0.035f);
    // 0.035 s makes four updates: three of a hundredth and one for the 0.005 s left over.
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr(), "dist = "), 4);

    // At level 1 the pedestrian neither moves nor changes its state.
    runner->setLod(1);
    testing::internal::CaptureStderr();
    runner->advance(0.035f);
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr(), "dist = "), 0);
    EXPECT_EQ(stateOf(*runner), ApproachCar);

    // Hailing: one update a frame, each asking once whether the player drives.
    struct CountingHost : FakePassengerHost {
        // Counts the calls and answers yes, so the hailing pedestrian has no reason to stop on
        // that account.
        bool isDriving() override {
            ++asked;
            return true;
        }
        int32_t asked = 0;
    } counting;
    PassengerHost::set(&counting);
    const Base::RCRef<Character> hailer = pedestrian({5, 0, 0});
    hailer->zone = nullptr;  // nothing to offer: it goes on hailing
    hailer->setState(Hitching);
    hailer->advance(0.035f);
    // Split into hundredths like the approach, the same 0.035 s would have asked four times.
    EXPECT_EQ(counting.asked, 1);
    EXPECT_EQ(stateOf(*hailer), Hitching);
}

TEST_F(CharacterTest, ANewPedestrianStandsWithItsTimerStopped) {
    const Base::RCRef<Character> standing = pedestrian({30, 0, 0});
    EXPECT_EQ(stateOf(*standing), Standing);
    // -1 means that the timer is stopped. The half second that follows must leave it alone;
    // counted on, it would read -0.5.
    EXPECT_EQ(standing->stateTimer, -1);
    standing->advance(0.5f);
    EXPECT_EQ(standing->stateTimer, -1);
    // A copy starts without a sound set, a fare rate or an order.
    const auto copy = Base::dynamicRefCast<Character>(standing->clone());
    EXPECT_TRUE(copy->soundSetName.empty());
    EXPECT_EQ(copy->fareRate, 0);
    EXPECT_TRUE(copy->order.name.empty());
}

TEST_F(CharacterTest, StateTransitions) {
    // One update from a given state and place, and the state it must lead to. The places lie close
    // to either side of a limit: 1.6 m is inside the danger radius of 1.68 m and knocks the
    // pedestrian down, 1.7 m is outside and lets him hail. A pending briefing outranks contact, so
    // at 0.85 m he goes on waiting, where without one he is killed.
    struct Case {
        const char* name;
        int32_t from;
        Vector3 at;
        std::function<void(Character&)> prepare;
        int32_t to;
    };
    const auto nothing = [](Character&) {};
    // A timer at or above zero is running. It keeps a standing pedestrian from being knocked down
    // and from hailing, but not from being run over.
    const auto timed = [](Character& c) { c.stateTimer = 0.1f; };
    const auto finished = [](Character& c) { c.finished = true; };
    // As the game answers: its own pending flag is cleared with the answer written.
    const auto briefed = [](int32_t answer) {
        // Answer 0 leaves the question pending, 1 accepts and 2 refuses. The inner function holds
        // its own copy of the number, as it is called after this one has returned.
        return [answer](Character&) {
            GameProcess::instance().briefingOpen = true;
            GameProcess::instance().briefingPending = answer == 0;
            GameProcess::instance().briefingAnswer = answer;
        };
    };
    // Contact radius 0.9 m; danger radius sqrt(0.81 + 2), about 1.68 m.
    const std::vector<Case> cases = {
        {"standing run over", Standing, {0.85f, 0, 0}, nothing, Killed},
        {"standing in the danger radius", Standing, {1.6f, 0, 0}, nothing, Hit},
        {"standing just outside it hails", Standing, {1.7f, 0, 0}, nothing, Hitching},
        {"standing with its timer run over", Standing, {0.85f, 0, 0}, timed, Killed},
        {"standing with its timer is not knocked", Standing, {1.6f, 0, 0}, timed, Standing},
        {"standing with its timer does not hail", Standing, {5, 0, 0}, timed, Standing},
        {"standing beyond 15 m", Standing, {15.1f, 0, 0}, nothing, Standing},
        {"hitching accepted", Hitching, {5, 0, 0}, briefed(1), ApproachCar},
        {"hitching refused", Hitching, {5, 0, 0}, briefed(2), Standing},
        {"hitching waits for the answer", Hitching, {0.85f, 0, 0}, briefed(0), Hitching},
        {"hitching run over", Hitching, {0.85f, 0, 0}, nothing, Killed},
        {"hitching knocked", Hitching, {1.6f, 0, 0}, nothing, Hit},
        {"hitching left behind", Hitching, {15.1f, 0, 0}, nothing, Indignation},
        {"indignation passes", Indignation, {15.1f, 0, 0}, nothing, Standing},
        {"knocked then run over", Hit, {0.85f, 0, 0}, nothing, Killed},
        {"knocked gets up", Hit, {5, 0, 0}, finished, Standing},
        {"knocked still falling", Hit, {5, 0, 0}, nothing, Hit},
        {"approach given up beyond 10 m", ApproachCar, {10.1f, 0, 0}, nothing, Indignation},
        {"approach reaches the car", ApproachCar, {-2, 0, 0}, nothing, SitIn},
        {"approach still running", ApproachCar, {-3, 0, 0}, nothing, ApproachCar},
        {"sat in", SitIn, {-2, 0, 0}, finished, Ride},
        {"killed stays", Killed, {0.5f, 0, 0}, nothing, Killed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears a briefing left open by the case before, and the next line its hailer, who would
        // keep this pedestrian from hailing.
        GameProcess::reset();
        PlayerStats::instance().hailer = nullptr;
        const Base::RCRef<Character> character = pedestrian(c.at);
        character->setState(c.from);
        // Runs after the state is entered, so that entering it cannot undo the flag or timer set
        // here.
        c.prepare(*character);
        character->updateState(0.01f);
        EXPECT_EQ(stateOf(*character), c.to);
        // Going back to the spawn must work from any state reached above, Killed among them, and
        // must lift the freeze.
        character->resetToSpawn();
        EXPECT_EQ(stateOf(*character), Standing);
        EXPECT_FALSE(character->frozen);
    }
}

TEST_F(CharacterTest, HailingNeedsAFreeCarOfTheRightClassAndPlayer) {
    // Each case starts from a car of index 0 in full condition with nobody in it or hailing it,
    // and changes what its name says. The wanted class is met by an equal index, but a worn car is
    // refused where a sound one of the same index is taken. At a condition of zero or next to it,
    // such as 4e-10, even a matching index does not help.
    struct Case {
        const char* name;
        std::function<void(Character&)> prepare;
        bool hails;
    };
    const std::vector<Case> cases = {
        {"anyone", [](Character&) {}, true},
        {"a passenger rides",
         [this](Character&) { CarSharedState::instance().currentPassenger = car->scene; }, false},
        {"another hails",
         [this](Character&) { PlayerStats::instance().hailer = pedestrian({40, 0, 0}).get(); },
         false},
        {"for the girl only", [](Character& c) { c.playerFilter = 1; }, false},
        {"for the boy", [](Character& c) { c.playerFilter = 0; }, true},
        {"a better car wanted", [](Character& c) { c.minCarClass = 1; }, false},
        {"the car is good enough", [this](Character& c) { c.minCarClass = 1, host.index = 1; },
         true},
        {"damage raises the class", [this](Character&) { host.condition = 0.4f; }, false},
        {"a wreck takes nobody", [this](Character&) { host.condition = 0; }, false},
        {"nor does a car all but wrecked", [this](Character&) { host.condition = 1e-10f; },
         false},
        {"whatever class it is",
         [this](Character& c) { c.minCarClass = 6, host.index = 6, host.condition = 4e-10f; },
         false},
        {"no zone", [](Character& c) { c.zone = nullptr; }, false},
        {"the empty zone", [](Character& c) { c.zone = &Zones::emptyZone(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the last case changed; the host and the shared objects outlive a single
        // case.
        host.index = 0;
        host.condition = 1;
        CarSharedState::instance().currentPassenger = nullptr;
        PlayerStats::instance().hailer = nullptr;
        // 8 m is beyond the danger radius and near enough to hail, as the first case shows, so the
        // prepared change alone decides.
        const Base::RCRef<Character> character = pedestrian({8, 0, 0});
        c.prepare(*character);
        character->updateState(0.01f);
        EXPECT_EQ(stateOf(*character) == Hitching, c.hails);
        if (c.hails) {
            // Hailing claims the one shared place of hailer, which is how others are kept from
            // doing the same.
            EXPECT_EQ(PlayerStats::instance().hailer, character.get());
        }
        character->resetToSpawn();
    }
}

TEST_F(CharacterTest, APedestrianHailsAt12MetresButIsOfferedAnOrderOnlyWithin10) {
    // These two hide the fixture's members of the same names. They are declared before the
    // pedestrian, so they outlive it and its pointer into the zone list.
    Base::RCRef<Zones> zones{new Zones};
    Base::RCRef<DeliveryPlacesMap> places{new DeliveryPlacesMap};
    zones->zones.resize(2);
    zones->zones[0].name = "centre", zones->zones[0].index = 0;
    zones->zones[1].name = "port", zones->zones[1].index = 1;
    zones->table = {{0, 4}, {4, 0}};
    places->places = {{u"Пристань", "port", {100, 0, 0}, {}, 3}};
    places->bindZones(*zones);
    const Base::RCRef<Character> character = pedestrian({0, 0, 12.2f});  // d = 149
    character->zones = zones;
    character->placesMap = places;
    character->zone = &zones->zones[0];
    character->updateState(0.01f);
    ASSERT_EQ(stateOf(*character), Hitching);
    // The first update only starts the hailing; an offer can come from the second one on. At 12.2
    // m it does not.
    character->updateState(0.01f);
    EXPECT_TRUE(host.briefings.empty());

    // Moving: no offer either.
    moveCar({0, 0, 3});
    // With the car at z = 3 the gap is 9.2 m, within the 10 m, so just the speed holds the offer
    // back.
    driveAt(1);
    character->updateState(0.01f);
    EXPECT_TRUE(host.briefings.empty());

    driveAt(0);
    // Near and standing still, but with nobody driving there is still no offer.
    host.driving = false;
    character->updateState(0.01f);
    EXPECT_TRUE(host.briefings.empty());

    // Now the car is near, stopped and driven, and a single update makes the offer.
    host.driving = true;
    character->updateState(0.01f);
    ASSERT_EQ(host.briefings.size(), 1u);
    EXPECT_EQ(host.briefings[0].first.name, u"Пристань");
    EXPECT_EQ(host.briefings[0].second, offeredFare(0.5f, host.briefings[0].first));
    EXPECT_TRUE(GameProcess::instance().briefingOpen);

    // The player accepts: the pedestrian runs to the car holding it, the trip on the HUD.
    GameProcess::instance().briefingPending = false;
    GameProcess::instance().briefingAnswer = 1;
    character->updateState(0.01f);
    EXPECT_EQ(stateOf(*character), ApproachCar);
    EXPECT_FALSE(GameProcess::instance().briefingOpen);
    // The answer is used up on reading, so that it cannot settle a later briefing.
    EXPECT_EQ(GameProcess::instance().briefingAnswer, 0);
    EXPECT_TRUE(car->inputHeld);
    EXPECT_EQ(PlayerStats::instance().hailer, character.get());
    EXPECT_FLOAT_EQ(character->baseFare, fareFor(0.5f, character->order.time) *
                                             character->order.value);
    // The HUD shows whole units: the fare's fraction is cut off, not rounded.
    EXPECT_EQ(host.hudObject->tripFare, int32_t(character->baseFare));
    EXPECT_EQ(host.hudObject->destinationCaption.text, u"Пристань");

    // The car is taken away before the pedestrian reaches it: it gives up, and the car is free.
    moveCar({0, 0, 30});
    // At 30 m the car is past the 10 m at which a running pedestrian gives up. Giving up must
    // release both the car's controls and the place of hailer, or the player would stay stuck.
    character->updateState(0.01f);
    EXPECT_EQ(stateOf(*character), Indignation);
    EXPECT_FALSE(car->inputHeld);
    EXPECT_EQ(PlayerStats::instance().hailer, nullptr);
}

// Two pedestrians beside the stopped car: once the first one's order is accepted, the second
// neither hails nor is offered an order while the first runs to the car, boards and rides; it
// hails again once the ride is over.
TEST_F(CharacterTest, NobodyElseHailsFromAnAcceptedOrderUntilItsRideEnds) {
    const Base::RCRef<Character> first = offering({0, 0, 5});
    // 8 m away on the other side: near enough both to hail and to be offered an order, so distance
    // does not explain his silence.
    const Base::RCRef<Character> second = offering({0, 0, -8});
    GameProcess& process = GameProcess::instance();
    first->updateState(0.01f);
    // The first update hails, the second opens the briefing.
    first->updateState(0.01f);
    ASSERT_EQ(host.briefings.size(), 1u);
    process.briefingAnswer = 1;
    first->updateState(0.01f);
    ASSERT_EQ(stateOf(*first), ApproachCar);

    struct Stage {
        const char* name;
        std::function<void()> reach;
    };
    // Later stages are entered directly instead of being played through. They run in order on the
    // same pedestrian, so he keeps his claim from one to the next.
    const Stage stages[] = {
        {"running to the car", [] {}},
        {"boarding", [&] { first->setState(SitIn); }},
        {"riding", [&] { first->setState(Ride); }},
        {"getting out", [&] { first->setState(LeaveCar); }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        stage.reach();
        // One update would be enough to hail and a second to open a briefing, so three would show
        // either.
        for (int32_t i = 0; i < 3; ++i) second->updateState(0.01f);
        EXPECT_EQ(stateOf(*second), Standing);
        EXPECT_EQ(host.briefings.size(), 1u);
        EXPECT_EQ(PlayerStats::instance().hailer, first.get());
    }

    // Ends the clip of getting out. The update that stands him up also gives up the place of
    // hailer, and the second pedestrian can take it in his very next update.
    first->finished = true;
    first->updateState(0.01f);
    ASSERT_EQ(stateOf(*first), Standing);
    EXPECT_EQ(PlayerStats::instance().hailer, nullptr);
    second->updateState(0.01f);
    EXPECT_EQ(stateOf(*second), Hitching);
}

TEST_F(CharacterTest, ARefusedPedestrianStaysPassiveButCanBeRunOver) {
    const Base::RCRef<Character> character = pedestrian({5, 0, 0});
    character->setState(Hitching);
    GameProcess::instance().briefingOpen = true;
    GameProcess::instance().briefingAnswer = 2;
    character->updateState(0.01f);
    ASSERT_EQ(stateOf(*character), Standing);
    // The refusal starts the timer at 0.1 instead of leaving it at -1, and a running timer is what
    // keeps him from hailing again.
    EXPECT_FLOAT_EQ(character->stateTimer, 0.1f);
    EXPECT_EQ(PlayerStats::instance().hailer, nullptr);

    character->advance(0.5f);
    EXPECT_EQ(stateOf(*character), Standing);
    // The timer counts up: 0.1 + 0.5.
    EXPECT_FLOAT_EQ(character->stateTimer, 0.6f);
    // The gap is 5 - 3.4 = 1.6 m, inside the danger radius but outside the contact radius. Without
    // the timer this would knock him down.
    moveCar({3.4f, 0, 0});
    character->advance(0.01f);
    EXPECT_EQ(stateOf(*character), Standing);

    // Now the gap is 0.5 m, within the contact radius of 0.9 m, which kills in spite of the timer.
    moveCar({4.5f, 0, 0});
    character->advance(0.01f);
    EXPECT_EQ(stateOf(*character), Killed);
    EXPECT_TRUE(character->frozen);
    EXPECT_TRUE(car->pedestrianKilled);
    // Nobody watched: no fine, no text.
    EXPECT_TRUE(host.fines.empty());
}

TEST_F(CharacterTest, AKnockEndsACarefulRideAndIsFinedOnlyWhenThePoliceWatchFully) {
    // A passenger who wants the rules kept leaves after any knock, watched or not; one without a
    // condition rides on. The sum, 1000 for a knock and 10000 for a death, is charged at full
    // attention. At 0.99 the first kind of ride still shows its text with a sum of 0, and the
    // second shows nothing.
    struct Case {
        int32_t condition;
        float attention;
        bool killed;
        bool leaves;
        std::vector<std::pair<std::u16string, int32_t>> fines;
    };
    const std::vector<Case> cases = {
        {Order::KeepRules, 1.0f, false, true,
         {{u"Наезд на пешехода! Неаккуратная езда, штраф 1000", 1000}}},
        {Order::KeepRules, 0.99f, false, true, {{u"Наезд на пешехода! Неаккуратная езда", 0}}},
        {Order::KeepRules, 1.0f, true, true,
         {{u"Наезд на пешехода! Неаккуратная езда, штраф 10000", 10000}}},
        {Order::NoCondition, 1.0f, false, false, {{u"Наезд на пешехода! Штраф 1000", 1000}}},
        {Order::NoCondition, 1.0f, true, false, {{u"Наезд на пешехода! Штраф 10000", 10000}}},
        {Order::NoCondition, 0.99f, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.condition << " " << c.attention << " " << c.killed);
        host.fines.clear();
        host.hudObject->policeAttention = c.attention;
        const Base::RCRef<Character> passenger = pedestrian({-2, 0, 0});
        passenger->order = orderTo(u"Театр", {200, 0, 0}, 5, c.condition);
        // Riding makes him the shared rider. This has to come before the other is struck, as the
        // rider's order decides the text and whether the ride ends.
        passenger->setState(Ride);
        ASSERT_EQ(RideState::rider(), passenger.get());
        const Base::RCRef<Character> struck = pedestrian({40, 0, 0});
        // Entering the state is enough to report the knock; no update follows.
        struck->setState(c.killed ? Killed : Hit);
        EXPECT_EQ(stateOf(*passenger), c.leaves ? LeaveCar : Ride);
        // Copied into pairs, which can be compared with the expected list as a whole.
        std::vector<std::pair<std::u16string, int32_t>> fines;
        for (const auto& fine : host.fines) fines.push_back({fine.text, fine.fine});
        EXPECT_EQ(fines, c.fines);
        // Gives up the place of rider, which the next case needs free for its own passenger.
        passenger->resetToSpawn();
        struck->resetToSpawn();
        EXPECT_EQ(RideState::rider(), nullptr);
    }
}

TEST_F(CharacterTest, WithoutACarSeatedStatesStandThePedestrianUp) {
    for (int32_t state : {SitIn, Ride, Pay, LeaveCar}) {
        SCOPED_TRACE(state);
        // The round before took the car away, and the state must be entered with a car there.
        CarSharedState::instance().playerCar = car;
        const Base::RCRef<Character> character = pedestrian({-2, 0, 0});
        character->order = orderTo(u"Театр", {200, 0, 0}, 5);
        character->setState(state);
        // Set by hand, so that the check below can see it being released.
        PlayerStats::instance().hailer = character.get();
        CarSharedState::instance().playerCar = nullptr;
        character->updateState(0.01f);
        EXPECT_EQ(stateOf(*character), Standing);
        // Losing the car must also clear the passenger and the hailer, or nobody could be picked
        // up afterwards.
        EXPECT_EQ(CarSharedState::instance().currentPassenger, nullptr);
        EXPECT_EQ(PlayerStats::instance().hailer, nullptr);
        // Alone in the street it stays standing.
        character->updateState(0.01f);
        EXPECT_EQ(stateOf(*character), Standing);
    }
}

// Paid or put out, the passenger stands up outside the car, beside the door he boarded by, and
// stays standing there: not run over by the car he sat in. Left behind by a car that drove on, he
// stands up where he is.
TEST_F(CharacterTest, PaidOrPutOutThePassengerStandsUpBesideTheDoor) {
    struct Case {
        const char* name;
        int32_t leaving;
        Vector3 carAt;
        // The second number is a z, though a Vector2 calls it y.
        Vector2 standsAt;  // x, z
    };
    const std::vector<Case> cases = {
        {"paid", Pay, {0, 0, 0}, {-1.5f, 0}},
        {"put out", LeaveCar, {0, 0, 0}, {-1.5f, 0}},
        {"paid, the car gone on", Pay, {0, 0, 20}, {-0.4f, 0.2f}},
        {"put out, the car gone on", LeaveCar, {0, 0, 20}, {-0.4f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveCar({0, 0, 0});
        const Base::RCRef<Character> passenger = pedestrian({-3, 0, 0});
        // Puts him on the seat. Where the car has gone on, this is the place he must stand up at,
        // x = -0.4 and z = 0.2, not the door's new place.
        passenger->setTransform(car->getSeatPoint());
        passenger->setState(c.leaving);
        // Moved after the leaving has begun and before it ends, so the car's place at the end
        // decides where he stands.
        moveCar(c.carAt);
        passenger->finished = true;
        passenger->updateState(0.01f);
        ASSERT_EQ(stateOf(*passenger), Standing);
        EXPECT_NEAR(passenger->position().x, c.standsAt.x, 1e-4f);
        EXPECT_NEAR(passenger->position().z, c.standsAt.y, 1e-4f);
        // His up axis points straight up again, with no tilt left over from the seat.
        EXPECT_FLOAT_EQ(passenger->transform.matrix.row(1).y, 1);
        // Beside the door he is 1.5 m from the car's centre, inside the danger radius, and yet
        // another update must neither knock him down nor make him hail.
        passenger->updateState(0.01f);
        EXPECT_EQ(stateOf(*passenger), Standing);
        passenger->resetToSpawn();
    }
}

// A pedestrian given more time than its order's minutes is briefed with that time, the time the
// trip's readout and the ride then count down from; the fare stays that of the order's minutes.
TEST_F(CharacterTest, TheBriefingShowsTheTimeTheRideAllows) {
    const Base::RCRef<Character> character =
        offering({0, 0, 5}, {"WorldObjectTestBox", "man", 1.25f, 0.5f, 0, -1});
    character->updateState(0.01f);
    character->updateState(0.01f);
    ASSERT_EQ(host.briefings.size(), 1u);
    // Copies the pair, so both values stay valid whatever is added to the list later.
    const auto [briefed, fare] = host.briefings[0];
    const Order& order = character->order;
    // The briefing gets the stretched time while the order keeps its own: 4 minutes would be shown
    // as 5. The fare is worked out from the order, so the extra time does not change it.
    EXPECT_FLOAT_EQ(briefed.time, order.time * 1.25f);
    EXPECT_EQ(fare, offeredFare(0.5f, order));

    GameProcess::instance().briefingAnswer = 1;
    character->updateState(0.01f);
    ASSERT_EQ(stateOf(*character), ApproachCar);
    // Minutes become whole seconds before they are split for the readout: 5 minutes are 300 s,
    // shown as 5 and 0.
    const int32_t seconds = int32_t(briefed.time * 60);
    EXPECT_EQ(host.hudObject->tripMinutes, seconds / 60);
    EXPECT_EQ(host.hudObject->tripSeconds, seconds % 60);
    character->setState(Ride);
    // The table holds one object for each state, shared by all pedestrians, so the ride's start
    // time is read from there and not from the pedestrian.
    const auto* ride = static_cast<RideState*>(CharacterStates::table()[Ride]);
    EXPECT_EQ(int32_t(ride->startTime), seconds);
}
