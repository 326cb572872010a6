#include "builder/CityPlan.h"
#include "builder/SamplePedestrians.h"
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/CharacterState.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/ObjManager.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "game/WindowFill.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"
#include "ui/Button.h"
#include "ui/ListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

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

// The main menu's load ("1") or save ("2") button, then the slot's row.
testing::AssertionResult useSlot(GameHarness& harness, const char* button, int32_t slot) {
    if (auto clicked = harness.click("main_menu", button); !clicked) return clicked;
    auto* list = dynamic_cast<GUI::ListBox*>(
        WindowFill::child(harness.game().windows.loadSaveWindow, "loadSave"));
    if (!list) return testing::AssertionFailure() << "no slot list, " << where(harness);
    return harness.click(list->items().at(size_t(slot)));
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
// back down the start's street and onto the garage's forecourt, the game is saved from the main
// menu, a new one started, and the saved one loads back with the trip's money. The seed gives a
// place across the start's street a little ahead.
TEST(PassengerTrip, FromTheHailToThePaymentIntoTheGarageAndBackFromASave) {
    constexpr unsigned seed = 1010;
    GameHarness harness(seed);
    Game& game = harness.game();
    PlayerStats& stats = PlayerStats::instance();
    ASSERT_TRUE(harness.startNewGame(0, true));
    ASSERT_TRUE(harness.playLevel());
    ASSERT_EQ(stats.money, 1000);

    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    const Vector3 standing = Builder::pedestrianAheadOfStart(plan);
    Character* pedestrian = pedestrianNear(standing);
    ASSERT_NE(pedestrian, nullptr);
    ASSERT_LT((pedestrian->position() - standing).length(), 0.5f);

    // Stopped on the lane beside it; the traffic stands still until the order is taken.
    AIBubble& traffic = *AIBubble::instance();
    harness.play().drawOrdersFrom(seed);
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
    traffic.active = true;
    harness.frames(1);
    EXPECT_EQ(harness.screen(), "game");
    ASSERT_EQ(stateOf(*pedestrian), ApproachCar) << where(harness);
    EXPECT_TRUE(harness.car()->inputHeld);
    ASSERT_TRUE(harness.runUntil([&] { return RideState::rider() == pedestrian; }, 10,
                                 "the boarding"));
    EXPECT_EQ(CarSharedState::instance().currentPassenger, pedestrian->hiNode);
    EXPECT_FALSE(harness.car()->inputHeld);

    // A red light run on the way may be fined: the money is read up to the payment's frame.
    int32_t moneyBefore = stats.money;
    harness.play().afterFrame = [&](double) {
        if (harness.state() != Results) moneyBefore = stats.money;
    };
    // Across to the far lane beside the place, halfway between it and the start's lane.
    ASSERT_TRUE(order.places.empty());
    ASSERT_TRUE(harness.driveTo(
        {{order.position.x, (order.position.z + start.z) / 2}}, 60));
    ASSERT_TRUE(harness.runUntil([&] { return harness.state() == Results; }, 2, "the payment"));
    harness.play().afterFrame = nullptr;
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

    // East along the start's lane to the garage's forecourt across the street, then into it.
    const Builder::CityGarage& garage = plan.garage;
    const Vector2 farLane = garage.mouth + garage.front * (Builder::CityPlan::streetWidth * 3 / 4);
    const Vector2 heading{-garage.front.y, garage.front.x};
    ASSERT_TRUE(harness.driveTo(
        {farLane - heading * 12, garage.mouth - garage.front * 3, ground(garageEntrance)}, 90));
    ASSERT_EQ(harness.state(), InGarage) << where(harness);
    EXPECT_EQ(harness.screen(), "garage");
    const int32_t money = stats.money;
    const int32_t earned = stats.earned;

    // Saved to slot 1 from the main menu, given up for a new game, loaded back.
    ASSERT_TRUE(harness.click(buttonTagged(game.windows.garageWindow, garageBackButton)));
    ASSERT_EQ(harness.state(), MainMenu) << where(harness);
    ASSERT_TRUE(useSlot(harness, "2", 1));
    ASSERT_EQ(harness.state(), InGarage) << "after the save, " << where(harness);
    EXPECT_TRUE(std::filesystem::exists(harness.folder() / "save/player1.asg"));
    ASSERT_TRUE(harness.click(buttonTagged(game.windows.garageWindow, garageBackButton)));
    ASSERT_TRUE(harness.startNewGame(0, true));
    ASSERT_EQ(stats.money, 1000);
    ASSERT_EQ(stats.earned, 1000);
    ASSERT_TRUE(harness.click(buttonTagged(game.windows.garageWindow, garageBackButton)));
    ASSERT_TRUE(useSlot(harness, "1", 1));
    EXPECT_EQ(harness.state(), InGarage) << "after the load, " << where(harness);
    EXPECT_EQ(stats.money, money);
    EXPECT_EQ(stats.earned, earned);
    EXPECT_EQ(earned, 1000 + fare);
}
