#include "builder/CityPlan.h"
#include "builder/SamplePedestrians.h"
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/CharacterState.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/ObjManager.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "support/GameHarness.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

namespace {

const Vector3 garageEntrance = Builder::CityPlan::garageEntrance;
// The garage's button back to the main menu, by its tag.
constexpr int32_t garageBackButton = 7;

// The pedestrian of the level that stands nearest the point.
Character* pedestrianNear(const Vector3& point) {
    const auto manager = Base::dynamicRefCast<ObjManager>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))));
    if (!manager) return nullptr;
    Character* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const Base::RCRef<HEntity>& handle : manager->objects) {
        const auto character = Base::dynamicRefCast<Character>(handle->getEntity());
        if (!character) continue;
        const float distance = (character->position() - point).length();
        if (distance < best) {
            best = distance;
            nearest = character.get();
        }
    }
    return nearest;
}

// The index of the pedestrian's state, -1 for none.
int32_t stateOf(const Character& character) {
    const std::vector<CharacterState*>& table = CharacterStates::table();
    const auto found = std::find(table.begin(), table.end(), character.state);
    return found == table.end() ? -1 : int32_t(found - table.begin());
}

// Where the game is, for a failed step.
std::string where(GameHarness& harness) { return harness.play().where(); }

Vector2 ground(const Vector3& point) {
    return {point.x, point.z};
}

// The child of the window whose button carries the tag.
GUI::BaseComponent* buttonTagged(GUI::BaseComponent* window, int32_t tag) {
    if (window)
        for (GUI::BaseComponent* child : window->children())
            if (dynamic_cast<GUI::Button*>(child) && child->tag() == tag) return child;
    return nullptr;
}

}  // namespace

// A whole trip: a new game, the pedestrian ahead of the start hails the stopped taxi, its order
// is accepted, it runs to the car and boards, rides to its place and pays; then the taxi drives
// into the garage and the player goes back to the main menu.
TEST(PassengerTrip, FromTheHailToThePaymentAndIntoTheGarage) {
    GameHarness harness(1);
    Game& game = harness.game();
    PlayerStats& stats = PlayerStats::instance();
    ASSERT_TRUE(harness.startNewGame());
    ASSERT_TRUE(harness.playLevel());
    ASSERT_EQ(stats.money, 1000);

    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    const Vector3 standing = Builder::pedestrianAheadOfStart(plan);
    Character* pedestrian = pedestrianNear(standing);
    ASSERT_NE(pedestrian, nullptr);
    ASSERT_LT((pedestrian->position() - standing).length(), 0.5f);

    // Stopped on the lane beside it.
    const Vector3 start = harness.car()->getTransform().translation;
    ASSERT_TRUE(harness.driveTo({{standing.x, start.z}}));
    ASSERT_TRUE(harness.runUntil([&] { return GameProcess::instance().briefingPending; }, 5,
                                 "the briefing"));
    EXPECT_EQ(stats.hailer, pedestrian);
    EXPECT_EQ(stateOf(*pedestrian), Hitching) << where(harness);
    // The first order of a kind explains it first; the briefing is behind.
    if (harness.state() == TaskBriefing) {
        EXPECT_EQ(harness.screen(), "info");
        harness.press("menuEnter");
        harness.frames(1);
    }
    ASSERT_EQ(harness.state(), Driving) << where(harness);
    ASSERT_EQ(harness.screen(), "task");
    const Order order = pedestrian->getOrder();

    // The game takes the answer in its frame, the pedestrian in the next.
    harness.press("menuEnter");
    harness.frames(1);
    EXPECT_EQ(GameProcess::instance().briefingAnswer, 1);
    harness.frames(1);
    EXPECT_EQ(harness.screen(), "game");
    ASSERT_EQ(stateOf(*pedestrian), ApproachCar) << where(harness);
    EXPECT_TRUE(harness.car()->inputHeld);
    ASSERT_TRUE(harness.runUntil([&] { return RideState::rider() == pedestrian; }, 10,
                                 "the boarding"));
    EXPECT_EQ(CarSharedState::instance().currentPassenger, pedestrian->hiNode);
    EXPECT_FALSE(harness.car()->inputHeld);

    // To the place, or to each place of a group in turn.
    std::vector<Vector2> targets;
    for (const Place& place : order.places) targets.push_back(ground(place.position));
    if (targets.empty()) targets.push_back(ground(order.position));
    if (order.kind == Order::AnyPlace) targets.resize(1);
    // A red light run on the way is fined: the money is read again short of the last place.
    int32_t moneyBefore = stats.money;
    for (const Vector2& target : targets) {
        const std::vector<Vector2> route = harness.laneRoute(target);
        ASSERT_FALSE(route.empty()) << "no lane leads to " << target.x << ", " << target.y;
        const auto shortOf = std::find_if(route.begin(), route.end(), [&](const Vector2& p) {
            return (p - target).length() < 20;
        });
        if (shortOf != route.begin()) {
            ASSERT_TRUE(harness.driveTo({route.begin(), shortOf}, 300));
        }
        moneyBefore = stats.money;
        ASSERT_TRUE(harness.driveTo({shortOf, route.end()}, 60));
    }
    ASSERT_TRUE(harness.runUntil([&] { return harness.state() == Results; }, 2, "the payment"));
    EXPECT_TRUE(game.windows.resultsWindow->isVisible());
    EXPECT_EQ(stateOf(*pedestrian), Pay);
    const int32_t fare = int32_t(pedestrian->fare);
    EXPECT_GT(fare, 0);
    EXPECT_EQ(stats.money, moneyBefore + fare);
    EXPECT_EQ(stats.earned, 1000 + fare);
    harness.press("menuEnter");
    harness.frames(1);
    EXPECT_EQ(harness.state(), Driving) << where(harness);
    EXPECT_FALSE(game.windows.resultsWindow->isVisible());
    EXPECT_EQ(RideState::rider(), nullptr);

    // Into the garage: stopped on the lane short of its entrance, then on through it.
    std::vector<Vector2> toGarage = harness.laneRoute(ground(garageEntrance), 2);
    ASSERT_FALSE(toGarage.empty()) << "no lane leads to the garage";
    toGarage.erase(std::find_if(toGarage.begin(), toGarage.end(),
                                [](const Vector2& p) {
                                    return (p - ground(garageEntrance)).length() < 10;
                                }),
                   toGarage.end());
    ASSERT_TRUE(harness.driveTo(toGarage, 300));
    harness.hold("carThrottle", true);
    const testing::AssertionResult entered =
        harness.runUntil([&] { return harness.state() == InGarage; }, 10, "the garage");
    harness.hold("carThrottle", false);
    ASSERT_TRUE(entered);
    EXPECT_EQ(harness.screen(), "garage");

    ASSERT_TRUE(harness.click(buttonTagged(game.windows.garageWindow, garageBackButton)));
    EXPECT_EQ(harness.state(), MainMenu) << where(harness);
}
