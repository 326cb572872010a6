/*
 * Checks the orders offered to the player by predicting them from the random draws. A test seeds
 * the shared generator, and may first record the draws that follow and seed it again, then calls
 * generateOrder and compares kind, condition, time and value with what those draws must give.
 * Earnings decide which kinds and conditions can come up, and the tariff scales the times, so
 * tests set both in the shared PlayerStats before generating.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/base/Random.h"
#include "game/DeliveryPlacesMap.h"
#include "game/GameplayDataFixture.h"
#include "game/OrderGenerator.h"
#include "game/PlayerStats.h"
#include "game/Zones.h"

namespace {

// One destination zone, so that a one-place order takes exactly one zone draw and one place
// draw; the pedestrian stands in a second row of the table that no zone of the list has.
class OrderGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerStats::reset();
        initZones(*zones, {"vokzalny"}, {});
        zones->table = {{0, 4}, {4, 0}};
        initPlaces(*places, {{"vokzalny", u"Вокзал", {1, 0, 2}}, {"vokzalny", u"Рынок", {3, 0, 4}}},
                   {{u"Все", {u"Вокзал", u"Рынок"}}}, {{u"Любое", {u"Рынок", u"Вокзал"}}});
        // Comes after both tables are filled, since it ties the places to the zones they name.
        places->bindZones(*zones);
        pedestrianZone.name = "zarechny";
        pedestrianZone.index = 1;
    }
    void TearDown() override {
        PlayerStats::reset();
        // The generator is shared by the whole program, so later tests must not inherit a seed
        // from here.
        Base::srand(1);
    }

    OrderSources sources() { return {pedestrianZone, *zones, *places, PlayerStats::instance()}; }

    Base::RCRef<Zones> zones{new Zones};
    Base::RCRef<DeliveryPlacesMap> places{new DeliveryPlacesMap};
    Zone pedestrianZone;
};

// Seeds whose first draws spread over the generator's range: small seeds all start low.
unsigned spreadSeed(unsigned i) { return i * 104729u; }

// The first draws after that seed.
std::vector<int32_t> drawsAfter(unsigned seed, size_t count) {
    // Leaves the generator count draws further on, so a caller has to seed it again before the
    // code whose draws it wants to predict.
    Base::srand(seed);
    std::vector<int32_t> draws;
    for (size_t i = 0; i < count; ++i) draws.push_back(Base::rand());
    return draws;
}

}  // namespace

TEST(OrderLimit, GrowsWithEarnings) {
    // From 10500 on the limit gains one for every three earned: 3000 more gives 5000, and another
    // 3 gives 5001. At 20000 that slope would give 7166, but 7000 is expected.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, 2999}, {7499, 2999}, {10500, 4000}, {13500, 5000}, {13503, 5001}, {20000, 7000}};
    for (const auto& [earned, limit] : cases) EXPECT_EQ(orderLimit(earned), limit) << earned;
}

TEST_F(OrderGeneratorTest, KindsAndConditionsFollowTheDrawsInTheirOrder) {
    struct Case {
        int32_t earned;
        int32_t conditionDraws;
    };
    // 0: no condition draw; 5000: one, as progress passes 1500; then pairs.
    for (const Case& c : std::vector<Case>{{0, 0}, {5000, 1}, {10500, 2}, {20000, 2}}) {
        PlayerStats::instance().earned = c.earned;
        const int32_t limit = orderLimit(c.earned);
        std::array<bool, 3> kindSeen{};
        for (unsigned i = 1; i <= 60; ++i) {
            const unsigned seed = spreadSeed(i);
            SCOPED_TRACE(testing::Message() << "earned " << c.earned << " seed " << seed);
            const std::vector<int32_t> draws = drawsAfter(seed, 8);
            Base::srand(seed);
            // Generating an order may change the only zone, so each seed starts from the same
            // cooldown.
            zones->zones[0].cooldown = 0;
            const std::optional<Order> order = generateOrder(Order(), sources());
            ASSERT_TRUE(order);
            // The limit bounds the kinds: with 2999 the pick stays below 3000 and gives one-place
            // orders only, with 4000 it can reach AnyPlace, and with 7000 a pick of 5500 gives
            // AllPlaces.
            const int32_t pick = draws[0] % limit;
            const int32_t kind = pick < 3000   ? Order::OnePlace
                                 : pick < 5000 ? Order::AnyPlace
                                               : Order::AllPlaces;
            EXPECT_EQ(order->kind, kind);
            kindSeen[size_t(kind)] = true;
            // The kind's own draws: zone and place, or the group.
            const size_t conditionAt = kind == Order::OnePlace ? 3 : 2;
            // The next draw shows how many the generator took. A one-place order with two
            // condition draws uses indices 0 to 4, so index 5 must follow; a group order uses one
            // fewer.
            EXPECT_EQ(Base::rand(), draws[conditionAt + size_t(c.conditionDraws)]);
            int32_t condition = Order::NoCondition;
            const int32_t first = draws[conditionAt];
            if (c.conditionDraws == 1) {
                if (first % 10000 < limit) condition = Order::KeepRules;
            } else if (c.conditionDraws == 2 && limit < 5000) {
                // Here the second draw is judged first. At a limit of 4000 it gives Unseen when
                // its remainder by 12000 is below 1000, one time in twelve.
                if (draws[conditionAt + 1] % 12000 < limit - 3000)
                    condition = Order::Unseen;
                else if (first % 1000 < 250)
                    condition = Order::KeepRules;
            } else if (c.conditionDraws == 2) {
                // At the higher limit the first draw has precedence, but the second is taken even
                // when it is not needed.
                if (first % 1000 < 400)
                    condition = Order::KeepRules;
                else if (draws[conditionAt + 1] % 1000 < 400)
                    condition = Order::Unseen;
            }
            EXPECT_EQ(order->condition, condition);
            EXPECT_EQ(order->violationsLeft, 3);
        }
        EXPECT_TRUE(kindSeen[Order::OnePlace]);
        EXPECT_EQ(kindSeen[Order::AnyPlace], limit > 3000);
        EXPECT_EQ(kindSeen[Order::AllPlaces], limit > 5000);
    }
}

TEST_F(OrderGeneratorTest, GroupOrdersTakeTheGroupAndTheQuickestTime) {
    PlayerStats::instance().earned = 20000;
    PlayerStats::instance().tariffFactor = 1;
    Order previous;
    previous.zoneName = "kept";
    bool any = false, all = false;
    for (unsigned i = 1; i <= 60 && !(any && all); ++i) {
        Base::srand(spreadSeed(i));
        const std::optional<Order> order = generateOrder(previous, sources());
        ASSERT_TRUE(order);
        if (order->kind == Order::OnePlace) continue;
        // A group has no single destination zone, so the name from the previous order stays.
        EXPECT_EQ(order->zoneName, "kept");
        ASSERT_EQ(order->places.size(), 2u);
        const bool keepRules = order->condition == Order::KeepRules;
        const bool unseen = order->condition == Order::Unseen;
        // The condition scales time and value differently: an AnyPlace order under KeepRules has
        // time 4 * 1.5 = 6 and value 1.5 * 2 = 3.
        const float multiplier = keepRules ? 1.5f : unseen ? 2.0f : 1.0f;
        const float factor = keepRules ? 2.0f : unseen ? 3.0f : 1.0f;
        if (order->kind == Order::AnyPlace) {
            any = true;
            EXPECT_EQ(order->name, u"Любое");
            EXPECT_EQ(order->places[0].name, u"Рынок");
            EXPECT_FLOAT_EQ(order->time, 4 * multiplier);
            EXPECT_FLOAT_EQ(order->value, 1.5f * factor);
        } else {
            all = true;
            EXPECT_EQ(order->name, u"Все");
            // Both places lie in one zone, 0.5 apart at least, and 4 from the pedestrian's.
            EXPECT_FLOAT_EQ(order->time, 4.5f * multiplier);
            EXPECT_FLOAT_EQ(order->value, 3.0f * factor);
        }
    }
    EXPECT_TRUE(any && all);
}

TEST_F(OrderGeneratorTest, TheFareExampleOffers1200) {
    PlayerStats::instance().earned = 20000;
    PlayerStats::instance().tariffFactor = 2.5f;
    for (unsigned i = 1; i <= 500; ++i) {
        Base::srand(spreadSeed(i));
        zones->zones[0].cooldown = 0;
        const std::optional<Order> order = generateOrder(Order(), sources());
        ASSERT_TRUE(order);
        if (order->kind != Order::OnePlace || order->condition != Order::Unseen) continue;
        // The table's 4 times the tariff 2.5 times 2 for Unseen makes 20; the fare of 400 times
        // the value 3 then makes 1200.
        EXPECT_FLOAT_EQ(order->time, 20);
        EXPECT_FLOAT_EQ(order->value, 3);
        EXPECT_FLOAT_EQ(fareFor(0.5f, order->time), 400);
        EXPECT_EQ(offeredFare(0.5f, *order), 1200);
        return;
    }
    FAIL() << "no one-place order out of the police's sight";
}

TEST_F(OrderGeneratorTest, TheFareIsCappedBeforeItsFactor) {
    PlayerStats::instance().tariffFactor = 1;
    EXPECT_FLOAT_EQ(fareFor(1, 120), 9999);
    Order order;
    order.kind = Order::AllPlaces;
    order.time = 120;
    order.value = 3.0f * 2.0f;
    // 9999 * 6 = 59994. A cap applied after the factor would hold the offer to 9999.
    EXPECT_EQ(offeredFare(1, order), 59994);
}

TEST_F(OrderGeneratorTest, NoDestinationOrGroupMakesNoOrder) {
    Base::srand(3);
    EXPECT_FALSE(
        generateOrder(Order(), {Zones::emptyZone(), *zones, *places, PlayerStats::instance()}));

    PlayerStats::instance().earned = 20000;
    // Nothing is put into this map, so group orders must fail, while one-place orders still
    // succeed with the places bound to the zones in SetUp.
    Base::RCRef<DeliveryPlacesMap> noGroups{new DeliveryPlacesMap};
    int32_t made = 0;
    for (unsigned i = 1; i <= 30; ++i) {
        Base::srand(spreadSeed(i));
        zones->zones[0].cooldown = 0;
        const std::optional<Order> order =
            generateOrder(Order(), {pedestrianZone, *zones, *noGroups, PlayerStats::instance()});
        if (order) {
            EXPECT_EQ(order->kind, Order::OnePlace);
            ++made;
        }
    }
    // Both outcomes have to occur among the 30 seeds, or the loop would not have tried both kinds.
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 30);
}
