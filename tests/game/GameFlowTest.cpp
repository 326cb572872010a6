#include "car/Car.h"
#include "car/CarCamera.h"
#include "car/CarHUD.h"
#include "car/CarSharedState.h"
#include "car/HudGeometry.h"
#include "core/base/MinutesAndSeconds.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/CharacterState.h"
#include "game/DeliveryPlacesMap.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/ObjManager.h"
#include "game/PassengerHost.h"
#include "game/Place.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "game/WindowFill.h"
#include "game/Zones.h"
#include "support/FarOrder.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficLights.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A game played headless to its first frame of driving.
class GameFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.startNewGame());
        ASSERT_TRUE(harness.playLevel());
    }

    Game& game() { return harness.game(); }

    GameHarness harness;
};

// A pedestrian of the level, standing 4 m to the left of the player's car; its orders go to one
// place of its own zone, a minute away at a tariff of 1.
class PedestrianBesideTheCar {
public:
    explicit PedestrianBesideTheCar(Car& car) : car_(car) {
        const auto objects = Base::dynamicRefCast<ObjManager>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))));
        if (objects)
            for (const Base::RCRef<HEntity>& handle : objects->objects)
                if ((character = Base::dynamicRefCast<Character>(handle->getEntity()))) break;
        if (!character) return;
        standBeside();
        zones->zones.resize(1);
        zones->zones[0].name = "here";
        zones->zones[0].index = 0;
        zones->table = {{1}};
        places->places = {{u"Пристань", "here", {100, 0, 0}, {}, 3}};
        places->bindZones(*zones);
        character->zones = zones;
        character->placesMap = places;
        character->zone = &zones->zones[0];
        character->timeScale = 1;
        PlayerStats::instance().tariffFactor = 1;
    }

    // Back at its place, after running to the car.
    void standBeside() {
        Transform beside = car_.getTransform();
        beside.translation = beside.translation - beside.matrix.row(0) * 4.0f;
        character->setTransform(beside);
    }

    Base::RCRef<Character> character;
    Base::RCRef<Zones> zones{new Zones};
    Base::RCRef<DeliveryPlacesMap> places{new DeliveryPlacesMap};

private:
    Car& car_;
};

std::u16string wide(const std::string& digits) {
    return {digits.begin(), digits.end()};
}

RideState& sharedRide() {
    return *static_cast<RideState*>(CharacterStates::table()[Ride]);
}

// A registry that finds one light ahead at a set distance.
class LightAhead : public Traffic::TrafficLightRegistry {
public:
    LightAhead(Traffic::Structure* owner, Traffic::TrafficLight& found, float distance)
        : TrafficLightRegistry(owner), found_(found), distance_(distance) {}
    Traffic::FoundLight FindAhead(const Vector3&, const Vector3&, float,
                                  std::u16string& outName) const override {
        outName = u"test light";
        return {&found_, distance_};
    }

private:
    Traffic::TrafficLight& found_;
    float distance_;
};

class StillLight : public Traffic::TrafficLight {
public:
    void Update() override {}
};

// An order to anywhere that asks for the rules kept: the first of its kind is explained.
Order keepingTheRules() {
    Order order;
    order.name = u"вокзал";
    order.condition = Order::KeepRules;
    order.time = 2.5f;
    return order;
}

}  // namespace

// Each window of the driving state, opened as the game opens it, stays up without a key and
// closes on either key, back to driving; the key goes no further, so an escape does not go on to
// offer towing. The passenger's reminder leaves with the ride's results or fine, not with a
// police fine. The briefing's first explanation gives way to the briefing itself, which still
// waits for an answer of its own.
TEST_F(GameFlow, TheWindowsCloseOnEnterOrEscape) {
    struct Case {
        GameState state;
        void (*open)(Game&);
        // Null for the briefing, which has screens of its own.
        GUI::BaseComponent* Game::Windows::*window;
        bool clearsReminder;
    };
    const Case cases[] = {
        {Results, [](Game& g) { g.showResults(100, 10, 5, 60, 50, 20, 135); },
         &Game::Windows::resultsWindow, true},
        {PassengerFine, [](Game& g) { g.showFinesResult(u"опоздание", 50); },
         &Game::Windows::fineWindow, true},
        {TrafficFine, [](Game& g) { g.chargeFine(u"проезд на красный свет", 300); },
         &Game::Windows::fineWindow, false},
        {TaskBriefing,
         [](Game& g) {
             g.briefingExplained = {};
             g.showTaskBriefing(keepingTheRules(), 150);
         },
         nullptr, false},
    };
    GUI::BaseComponent* overlay = game().windows.overlay;
    for (const Case& c : cases)
        for (const char* key : {"menuEnter", "menuESC"}) {
            SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << key);
            PlayerStats::instance().money = 1000;
            WindowFill::setText(overlay, "task", u"к любому месту");
            WindowFill::setVisible(overlay, "task_back", true);
            c.open(game());
            ASSERT_EQ(harness.state(), c.state);
            harness.frames(1);
            EXPECT_EQ(harness.state(), c.state) << "closed without a key";

            harness.press(key);
            harness.frames(1);
            EXPECT_EQ(harness.state(), Driving);
            EXPECT_EQ(overlay->findChild("task_back")->isVisible(), !c.clearsReminder);
            EXPECT_EQ(WindowFill::text(overlay, "task").empty(), c.clearsReminder);
            if (c.window) {
                EXPECT_FALSE((game().windows.*c.window)->isVisible());
                EXPECT_FALSE(harness.car()->inputHeld);
                EXPECT_EQ(harness.screen(), "game");
            } else {
                EXPECT_EQ(harness.screen(), "task");
                EXPECT_TRUE(GameProcess::instance().briefingPending);
                EXPECT_TRUE(harness.car()->inputHeld);
            }
            harness.frames(1);
            EXPECT_EQ(harness.state(), Driving) << "the key went on to the driving";
            if (c.state != TaskBriefing) continue;
            EXPECT_TRUE(GameProcess::instance().briefingPending) << "the key answered the task";
            harness.press(key);
            harness.frames(1);
            EXPECT_FALSE(GameProcess::instance().briefingPending);
            const int32_t answer = key == std::string("menuEnter") ? 1 : 2;
            EXPECT_EQ(GameProcess::instance().briefingAnswer, answer);
            EXPECT_EQ(harness.screen(), "game");
        }
}

// A fine that leaves no money loses the car when its window closes, a passenger's as a police
// one; one rouble left keeps it.
TEST_F(GameFlow, AFineLeavingNoMoneyLosesTheCar) {
    const int32_t fine = 300;
    for (GameState window : {PassengerFine, TrafficFine})
        for (int32_t left : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "state " << window << ", " << left << " left");
            CarCatalogEntry& hatch = GameProcess::instance().catalogue.at(0);
            if (harness.state() != Driving) {
                hatch.owned = true;
                PlayerStats::instance().money = 1000;
                game().showGarage();
                ASSERT_TRUE(harness.playLevel());
            }
            PlayerStats::instance().money = fine + left;
            if (window == PassengerFine)
                game().showFinesResult(u"опоздание", fine);
            else
                game().chargeFine(u"проезд на красный свет", fine);
            ASSERT_EQ(harness.state(), window);
            EXPECT_EQ(PlayerStats::instance().money, left);
            harness.press("menuEnter");
            harness.frames(1);
            const bool kept = left == 1;
            EXPECT_EQ(harness.state(), kept ? Driving : InGarage);
            EXPECT_EQ(hatch.owned, kept);
            EXPECT_EQ(harness.screen(), kept ? "game" : "garage");
        }
}

// In the garage, losing the last usable car ends the game.
TEST_F(GameFlow, TheGarageEndsTheGameWithoutACarToPlay) {
    game().enterGarage();
    CarCatalogEntry& hatch = GameProcess::instance().catalogue.at(0);
    hatch.condition = 0.4f;
    const int32_t tenth = int32_t(0.1f * hatch.price);
    PlayerStats::instance().money = tenth + 1;
    harness.frames(2);
    EXPECT_EQ(harness.state(), InGarage);
    PlayerStats::instance().money = tenth - 1;
    harness.frames(1);
    EXPECT_EQ(harness.state(), GameOver);
    EXPECT_TRUE(game().windows.garageWindow->findChild("gameOver")->isVisible());
    EXPECT_FALSE(game().windows.playButton->isVisible());
}

// The light indicator shows a light nearer than 50 m ahead, with its lamps.
TEST_F(GameFlow, TheIndicatorShowsALightNearerThanFiftyMetres) {
    AIBubble* traffic = AIBubble::instance();
    ASSERT_NE(traffic, nullptr);
    StillLight light;
    light.lamps = {0, 1, 0};
    std::unique_ptr<Traffic::TrafficLightRegistry> kept = std::move(traffic->structure.lights);
    GUI::BaseComponent* indicator = game().windows.lightIndicator;
    for (float distance : {50.0f, 49.0f}) {
        traffic->structure.lights =
            std::make_unique<LightAhead>(&traffic->structure, light, distance);
        harness.frames(1);
        EXPECT_EQ(indicator->isVisible(), distance < 50) << distance;
    }
    EXPECT_TRUE(indicator->findChild("yellow")->isVisible());
    EXPECT_FALSE(indicator->findChild("red")->isVisible());
    EXPECT_FALSE(indicator->findChild("green")->isVisible());
    traffic->structure.lights = std::move(kept);
}

// Every whole second of a time limit up to an hour, given as minutes the way orders carry it,
// reads the same in the briefing's task window and in the HUD's timer once the order is taken:
// the countdown's first reading. The float nearest a limit's minutes is a hair below it for some
// (63 s as 62.9999962 s), which must not cost a second.
TEST_F(GameFlow, EveryWholeSecondLimitReadsTheSameInTheBriefingAndOnTheHud) {
    harness.frames(30);
    PedestrianBesideTheCar beside(*harness.car());
    ASSERT_TRUE(beside.character);
    Character& pedestrian = *beside.character;
    CarHUD* hud = PassengerHost::current().hud();
    ASSERT_NE(hud, nullptr);
    GameProcess& process = GameProcess::instance();
    for (int32_t limit = 0; limit <= 3600; ++limit) {
        SCOPED_TRACE(testing::Message() << limit << " s");
        // The order is a minute; the pedestrian's scale makes it the limit.
        pedestrian.timeScale = float(limit) / 60;
        beside.standBeside();
        beside.zones->zones[0].cooldown = 0;
        process.briefingOpen = false;
        process.briefingAnswer = 0;
        pedestrian.setState(Hitching);
        pedestrian.updateState(0.01f);
        ASSERT_TRUE(process.briefingOpen) << "no order was offered";
        EXPECT_EQ(WindowFill::text(game().windows.taskWindow, "time"),
                  wide(Base::minutesAndSeconds(limit)));
        process.briefingAnswer = 1;
        pedestrian.updateState(0.01f);
        ASSERT_EQ(pedestrian.state, CharacterStates::table()[ApproachCar]);
        EXPECT_EQ(timerText(hud->tripMinutes, hud->tripSeconds),
                  Base::minutesAndSeconds(limit, " : "));
        pedestrian.setState(Standing);
    }
}

// The results window's total is what the ride pays, to the rouble, however the fare's parts
// fall between whole roubles; each part shows its whole roubles. A pedestrian run over on the way
// is paid with the fare, not shown as a part.
TEST_F(GameFlow, TheResultsTotalIsTheMoneyTheRidePays) {
    harness.frames(30);
    PedestrianBesideTheCar beside(*harness.car());
    ASSERT_TRUE(beside.character);
    Character& passenger = *beside.character;
    const struct {
        float baseFare, speed, drift, killed;
        const char16_t *baseShown, *speedShown, *driftShown;
    } rides[] = {
        {1000.7f, 300.6f, 269.5f, 0, u"1000", u"300", u"269"},
        {1000.0f, 300.0f, 270.0f, 0, u"1000", u"300", u"270"},
        {83.95f, 0.99f, 10.98f, 0, u"83", u"0", u"10"},
        {250.5f, 20.5f, 0.5f, 100, u"250", u"20", u"0"},
    };
    PlayerStats& stats = PlayerStats::instance();
    for (const auto& ride : rides) {
        SCOPED_TRACE(testing::Message() << "base " << ride.baseFare << ", speed " << ride.speed
                                        << ", drift " << ride.drift);
        Order order;
        order.name = u"здесь";
        order.position = harness.car()->getTransform().translation;
        order.kind = Order::OnePlace;
        order.time = 2;
        order.value = 1;
        passenger.order = order;
        passenger.fare = passenger.baseFare = ride.baseFare;
        passenger.setState(Ride);
        RideState& shared = sharedRide();
        shared.score.totals[u"Скорость"] = ride.speed;
        shared.score.totals[u"Дрифт"] = ride.drift;
        passenger.fare += ride.speed + ride.drift + ride.killed;
        const int32_t before = stats.money;
        passenger.updateState(0.01f);
        ASSERT_EQ(passenger.state, CharacterStates::table()[Pay]);
        const int32_t paid = stats.money - before;
        const GUI::BaseComponent* results = game().windows.resultsWindow;
        EXPECT_EQ(WindowFill::text(results, "result"), wide(std::to_string(paid)));
        EXPECT_EQ(WindowFill::text(results, "baseMoney"), ride.baseShown);
        EXPECT_EQ(WindowFill::text(results, "speed"), ride.speedShown);
        EXPECT_EQ(WindowFill::text(results, "drift"), ride.driftShown);
        passenger.setState(Standing);
        game().state = Driving;
    }
}

// A new game begins with the follow camera and nothing of the last game's driving: not a
// pedestrian run over, nor skids or bonuses its rides had not counted, nor speed, whatever the
// camera and the car were left in.
TEST_F(GameFlow, ANewGameStartsWithTheFollowCameraAndNothingOfTheLastGamesDriving) {
    const auto camera = Base::dynamicRefCast<CarCamera>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\Camera"))));
    ASSERT_TRUE(camera);
    harness.hold("carThrottle", true);
    harness.frames(60);
    harness.hold("carThrottle", false);
    camera->mode = CarCamera::Free;
    camera->angles = {-1.2f, 0, 0};  // looking up at the sky
    harness.frames(2);
    harness.car()->pedestrianKilled = true;
    CarSharedState::instance().driftCounter += 40;
    sharedRide().score.totals[u"Дрифт"] = 12;
    sharedRide().score.totals[u"Скорость"] = 7;
    ASSERT_GT(harness.car()->model->driveLine.roadSpeed(), 1.0f);

    game().enterGarage();
    harness.frames(2);
    GUI::BaseComponent* back = nullptr;
    for (GUI::BaseComponent* child : game().windows.garageWindow->children())
        if (dynamic_cast<GUI::Button*>(child) && child->tag() == 7) back = child;
    ASSERT_TRUE(harness.click(back));
    ASSERT_TRUE(harness.startNewGame(0, true));
    ASSERT_TRUE(harness.playLevel());

    EXPECT_EQ(camera->mode, CarCamera::Follow);
    Car& car = *harness.car();
    EXPECT_FALSE(car.pedestrianKilled);
    EXPECT_LT(std::fabs(car.model->driveLine.roadSpeed()), 0.3f);
    // The first passenger's first step of the ride earns nothing.
    PedestrianBesideTheCar beside(car);
    ASSERT_TRUE(beside.character);
    Character& passenger = *beside.character;
    passenger.order = farOrder(car);
    passenger.fare = passenger.baseFare = 300;
    passenger.setState(Ride);
    passenger.updateState(0.01f);
    EXPECT_EQ(passenger.fare, 300);
    EXPECT_TRUE(sharedRide().score.captions.empty());
    for (const auto& [name, total] : sharedRide().score.totals) EXPECT_EQ(total, 0) << "total";
    passenger.setState(Standing);
}

// The three movies end at once on "menuESC" and lead on as when they end by themselves.
TEST(GameMovies, EachMovieEndsOnEscapeOrByItself) {
    struct Case {
        GameState movie;
        const char* name;
        GameState next;
    };
    const Case cases[] = {{LogoMovie, "movies//logo.wmv", MainMenu},
                          {AboutMovie, "movies//about.wmv", MainMenu},
                          {IntroMovie, "movies//intro.wmv", InGarage}};
    GameHarness harness;
    harness.frames(1);
    for (const Case& c : cases)
        for (bool escape : {true, false}) {
            harness.game().state = c.movie;
            harness.game().gameInterface->playVideo(c.name);
            harness.frames(1);
            EXPECT_EQ(harness.state(), c.movie) << c.name << " has not started";
            if (escape) {
                harness.press("menuESC");
                harness.frames(1);
                EXPECT_EQ(harness.state(), c.next) << c.name;
            } else {
                EXPECT_TRUE(harness.runUntil([&] { return harness.state() == c.next; }, 120,
                                             std::string(c.name) + " ending"));
            }
            EXPECT_FALSE(harness.game().gameInterface->isVideoPlaying(c.name)) << c.name;
            EXPECT_EQ(harness.screen(), c.next == MainMenu ? "main_menu" : "garage") << c.name;
        }
}
