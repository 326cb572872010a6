// The driving supervision in the real game, played headless from a new game's first level: the
// pause, the towing prompt and its causes, speeding, the police, the filling stations, the
// garage entrance and the autosave.
#include "builder/CityPlan.h"
#include "builder/SampleScenes.h"
#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/CarSharedState.h"
#include "core/entity/EntityMng.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "game/ObjManager.h"
#include "game/PlayerStats.h"
#include "game/SaveFile.h"
#include "game/SaveGame.h"
#include "game/SimpleObj.h"
#include "render/ITransform.h"
#include "render/SceneMgr.h"
#include "sound/SoundSource.h"
#include "sound/SoundSystem.h"
#include "support/GameHarness.h"
#include "ui/StaticText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace DrivingRules;

// Frames in a second of play. The tests count time in frames, so 5 * perSecond - 3 is 297 frames,
// or 4.95 s.
constexpr int32_t perSecond = 60;

// A missing window or part, or one that is no StaticText, gives a marker text, so it can't pass
// for a message that has ended and left an empty string.
std::u16string textOf(GUI::BaseComponent* window, const char* name) {
    auto* text = dynamic_cast<GUI::StaticText*>(window ? window->findChild(name) : nullptr);
    return text ? text->textRun.text : u"(no text)";
}

// A missing window or part reads as hidden, so expecting false tells something only about a part
// that was seen shown under the same name.
bool shown(GUI::BaseComponent* window, const char* name) {
    const GUI::BaseComponent* part = window ? window->findChild(name) : nullptr;
    return part && part->isVisible();
}

CarHUD* hud() {
    return dynamic_cast<CarHUD*>(liveEntity("glob\\CarHUD").get());
}

Sound::SoundSource* sound(const char* name) {
    Sound::SoundSystem* system = Sound::SoundSystem::instance();
    return system ? system->getSound(name) : nullptr;
}

// With no stations the result stays 1e9, which fails a check for being near one instead of passing
// it. The length is taken in three dimensions, so a difference in height counts too.
float distanceToNearestStation(const Vector3& place) {
    float nearest = 1e9f;
    for (const Transform& station : GameProcess::instance().stations)
        nearest = std::min(nearest, (station.translation - place).length());
    return nearest;
}

// Each test gets its own harness with a new game and its first level running. Much of the game's
// state lives in singletons such as GameProcess and PlayerStats, which the helpers reach directly.
// A failed assertion in SetUp keeps the test body from running, so the tests can use the car
// without a check.
class SupervisionPlay : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.startNewGame(0));
        ASSERT_TRUE(harness.playLevel());
        ASSERT_NE(harness.car(), nullptr);
    }

    Game& game() { return harness.game(); }
    CarCatalogEntry& carEntry() {
        return GameProcess::instance().catalogue.at(size_t(game().carIndex));
    }
    static int32_t& money() { return PlayerStats::instance().money; }
    Vector3 carPlace() { return harness.car()->getTransform().translation; }

    // Frames with the car held at that road speed and the police's attention at that value.
    void framesAt(int32_t count, float speed, float attention = 0) {
        // Speed and attention are written again before each frame, because the game's own update
        // may change them. The default attention of 0 means that a call without it ends the
        // police's interest. The car's paused flag is not cleared here afterwards.
        for (int32_t i = 0; i < count; ++i) {
            Car& car = *harness.car();
            car.paused = true;
            car.model->driveLine.filteredShaftSpeed = speed / 0.3f;
            if (CarHUD* shown = hud()) shown->policeAttention = attention;
            harness.frames(1);
        }
    }

    // Lifts the car out of the city, where it has no ground under it.
    void liftCar() {
        ::Transform high = harness.car()->getTransform();
        high.translation.y += 200;
        harness.car()->setTransform(high);
    }

    GameHarness harness;
};

TEST_F(SupervisionPlay, EscapePausesTheGameUnderThePromptAndEscapeResumesIt) {
    harness.hold("carThrottle", true);
    harness.frames(perSecond);
    harness.hold("carThrottle", false);
    ASSERT_EQ(harness.state(), Driving);
    // Shows that the car rolls more than 1 cm a frame, so the 100 frames under the prompt would
    // carry it about a metre if it were not stopped.
    const Vector3 moving = carPlace();
    harness.frames(1);
    ASSERT_GT((carPlace() - moving).length(), 0.01f) << "the car is not moving";

    harness.press("menuESC");
    harness.frames(1);
    ASSERT_EQ(harness.state(), EvacuationPrompt);
    EXPECT_EQ(harness.screen(), "evacuator");
    EXPECT_FLOAT_EQ(harness.application().getTimeScale(), promptTimeScale);
    EXPECT_EQ(textOf(game().windows.evacuatorWindow, "text"),
              towingOffer(TowingCause::asked, money()).text);
    const Vector3 paused = carPlace();
    harness.frames(100);
    EXPECT_LT((carPlace() - paused).length(), 0.01f);
    EXPECT_EQ(harness.state(), EvacuationPrompt);

    harness.press("menuESC");
    harness.frames(1);
    EXPECT_EQ(harness.state(), Driving);
    EXPECT_EQ(harness.screen(), "game");
    EXPECT_FLOAT_EQ(harness.application().getTimeScale(), 1.0f);
    EXPECT_FALSE(harness.car()->inputHeld);
    EXPECT_EQ(money(), 1000) << "nothing paid";
    harness.frames(10);
    EXPECT_GT((carPlace() - paused).length(), 0.05f) << "the car rolls on";
}

TEST_F(SupervisionPlay, ACarWithNoGroundUnderItIsOfferedTowingAfterHalfASecond) {
    liftCar();
    // 27 frames are 0.45 s; the 4 after them make 31 frames, 0.517 s, one frame past the limit.
    harness.frames(27);
    EXPECT_EQ(harness.state(), Driving) << "0.45 s";
    harness.frames(4);
    ASSERT_EQ(harness.state(), EvacuationPrompt) << "past 0.5 s";
    // The reason is 1 for lost ground and 0 for an empty tank, so it does not follow the order of
    // the causes table in the next test, where stuck comes first.
    EXPECT_EQ(game().evacuationReason, 1);
    EXPECT_TRUE(harness.car()->paused);
    EXPECT_EQ(textOf(game().windows.evacuatorWindow, "text"),
              towingOffer(TowingCause::stuck, money()).text);
}

// Each cause brought about in play, the prompt's buttons for the money, and each answer.
TEST_F(SupervisionPlay, EachCauseOffersTowingAndEachAnswerLeadsOn) {
    enum Answer { yes, no, escape };
    struct Case {
        TowingCause cause;
        int32_t money;
        Answer answer;
        // The state the answer leads to. EvacuationPrompt marks a hidden button: the click fails
        // and the prompt stays.
        GameState state;
        int32_t moneyAfter;
        bool owned;
    };
    // Towing costs 500. With 500, yes pays it and keeps the car, while no gives the car up and
    // keeps the money. With 499 one button is left, and it gives the car up: no when the car is
    // stuck, yes for the other two causes. Escape costs nothing and returns to driving.
    const Case cases[] = {
        {TowingCause::stuck, 500, yes, InGarage, 0, true},
        {TowingCause::stuck, 500, no, InGarage, 500, false},
        {TowingCause::stuck, 500, escape, Driving, 500, true},
        {TowingCause::stuck, 499, yes, EvacuationPrompt, 499, true},  // hidden
        {TowingCause::stuck, 499, no, InGarage, 499, false},
        {TowingCause::asked, 500, yes, InGarage, 0, true},
        {TowingCause::asked, 500, no, InGarage, 500, false},
        {TowingCause::asked, 500, escape, Driving, 500, true},
        {TowingCause::asked, 499, yes, InGarage, 499, false},
        {TowingCause::asked, 499, no, EvacuationPrompt, 499, true},  // hidden
        {TowingCause::noFuel, 500, yes, FuelStation, 0, true},
        {TowingCause::noFuel, 500, no, InGarage, 500, false},
        {TowingCause::noFuel, 500, escape, Driving, 500, true},
        {TowingCause::noFuel, 499, yes, InGarage, 499, false},
        {TowingCause::noFuel, 499, no, EvacuationPrompt, 499, true},  // hidden
    };
    const char* const causes[] = {"stuck", "asked", "no fuel"};
    // A second car keeps the game going when the first is lost.
    GameProcess::instance().catalogue.at(1).owned = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << causes[int(c.cause)] << ", " << c.money
                                        << " roubles, answer " << int(c.answer));
        // Each case starts on a new level with the car at the start, owned and full.
        if (harness.state() == EvacuationPrompt) {
            harness.press("menuESC");
            harness.frames(1);
        }
        if (harness.state() != InGarage) game().enterGarage();
        // An earlier answer may have lost the car or left its tank empty, so both are restored
        // before the garage is shown and the level starts with this car.
        carEntry().owned = true;
        carEntry().fuel = carEntry().tankCapacity;
        game().showGarage();
        ASSERT_TRUE(harness.playLevel());
        harness.frames(1);
        money() = c.money;
        switch (c.cause) {
        case TowingCause::stuck:
            liftCar();
            break;
        case TowingCause::asked:
            harness.press("menuESC");
            break;
        case TowingCause::noFuel:
            carEntry().fuel = 0;
            break;
        }
        ASSERT_TRUE(harness.runUntil([&] { return harness.state() == EvacuationPrompt; }, 1,
                                     "the prompt"));
        EXPECT_EQ(harness.screen(), "evacuator");
        EXPECT_FLOAT_EQ(harness.application().getTimeScale(), promptTimeScale);
        const TowingOffer offer = towingOffer(c.cause, c.money);
        GUI::BaseComponent* prompt = game().windows.evacuatorWindow;
        EXPECT_EQ(textOf(prompt, "text"), offer.text);
        EXPECT_EQ(shown(prompt, "yes"), offer.yesShown);
        EXPECT_EQ(shown(prompt, "no"), offer.noShown);

        const Vector3 before = carPlace();
        if (c.answer == escape) {
            // A key press is handled in the next frame, while a click has acted by the time it
            // returns.
            harness.press("menuESC");
            harness.frames(1);
        } else {
            const bool clicked = harness.click("evacuator", c.answer == yes ? "yes" : "no");
            EXPECT_EQ(clicked, c.state != EvacuationPrompt);
        }
        EXPECT_EQ(harness.state(), c.state);
        EXPECT_EQ(money(), c.moneyAfter);
        EXPECT_EQ(carEntry().owned, c.owned);
        EXPECT_FLOAT_EQ(harness.application().getTimeScale(),
                        c.state == EvacuationPrompt ? promptTimeScale : 1.0f);
        if (c.state == FuelStation) {
            EXPECT_EQ(harness.screen(), "fuel");
            EXPECT_LT(distanceToNearestStation(carPlace()), 0.01f);
            EXPECT_GT((carPlace() - before).length(), 2.0f);
        }
        if (c.state == InGarage) {
            EXPECT_EQ(harness.screen(), "garage");
        }
    }
}

TEST_F(SupervisionPlay, SpeedingOutsideAKeepTheRulesRideOnlyShowsItsMessage) {
    // No passenger rides here, so 6 s at 20, longer than it takes to earn a fine in a ride, must
    // leave both the violation and its timer untouched.
    framesAt(6 * perSecond, 20);
    EXPECT_EQ(textOf(game().windows.overlay, "pdd"), u"превышение скорости");
    EXPECT_TRUE(shown(game().windows.overlay, "pdd_back"));
    EXPECT_EQ(game().pendingViolations & speedingViolation, 0);
    EXPECT_EQ(game().speedingTimer, 0);
    EXPECT_TRUE(shown(game().windows.overlay, "Snos_Speed")) << "the hint still comes";

    // 10 does not count as speeding, so the message is now running out: after 119 frames it still
    // stands, and 2 more take it past 2 s.
    framesAt(2 * perSecond - 1, 10);
    EXPECT_EQ(textOf(game().windows.overlay, "pdd"), u"превышение скорости");
    framesAt(2, 10);
    EXPECT_EQ(textOf(game().windows.overlay, "pdd"), u"") << "2 s after the last speeding";
    EXPECT_FALSE(shown(game().windows.overlay, "pdd_back"));
}

TEST_F(SupervisionPlay, SpeedingInAKeepTheRulesRideBecomesAFineAfterFiveSeconds) {
    // Any handle stands for the passenger: the supervision only asks whether one rides.
    CarSharedState::instance().currentPassenger =
        EntityMng::instance()->find(Base::Name("glob\\CarHUD"));
    ASSERT_TRUE(CarSharedState::instance().currentPassenger);
    GameProcess::instance().orderCondition = 1;

    // The violation is not there after 294 frames of speeding but is after 297. A further second
    // takes the timer to its ceiling, so it does not grow with the length of the offence.
    framesAt(294, 20);
    EXPECT_EQ(game().pendingViolations & speedingViolation, 0) << "4.9 s";
    framesAt(3, 20);
    EXPECT_NE(game().pendingViolations & speedingViolation, 0) << "4.95 s";
    framesAt(perSecond, 20);
    EXPECT_FLOAT_EQ(game().speedingTimer, speedingTimerMax);
    framesAt(6, 10);
    EXPECT_LT(game().speedingTimer, speedingFineAfter) << "0.1 s after slowing";

    // Until the message ends 2 s after the last speeding frame, a catch still fines it.
    framesAt(2 * perSecond - 8, 10);
    EXPECT_NE(game().pendingViolations & speedingViolation, 0);
    // With the sight timer already at its limit, one frame of full attention makes the catch,
    // without 5 s of waiting.
    GameProcess::instance().policeSightTimer = catchAfter;
    framesAt(1, 10, 1.0f);
    ASSERT_EQ(harness.state(), TrafficFine);
    EXPECT_EQ(textOf(game().windows.fineWindow, "result"), u"Штраф за превышение скорости 100");
    EXPECT_EQ(money(), 900);
    EXPECT_EQ(game().speedingTimer, 0);

    harness.press("menuEnter");
    harness.frames(1);
    ASSERT_EQ(harness.state(), Driving);
    // A second offence runs long enough to earn a violation again, then 121 slow frames let its
    // message end. The catch that follows finds nothing to fine, so the money stays at 900.
    framesAt(5 * perSecond, 20);
    framesAt(2 * perSecond + 1, 10);
    EXPECT_EQ(game().pendingViolations, 0) << "the message has ended";
    GameProcess::instance().policeSightTimer = catchAfter;
    framesAt(1, 10, 1.0f);
    EXPECT_EQ(harness.state(), Driving);
    EXPECT_EQ(money(), 900);
    CarSharedState::instance().currentPassenger = nullptr;
}

TEST_F(SupervisionPlay, ThePoliceCatchAfterFiveSecondsInFullSightAndBlinkTheirHintsOnce) {
    GUI::BaseComponent* overlay = game().windows.overlay;
    framesAt(6 * perSecond, 0, 0.99f);
    EXPECT_EQ(GameProcess::instance().chaseTimer, 0) << "0.99 is not full sight";

    // 297 frames stay under 5 s and 4 more make 301. A chase timer above 0 is the sign of a catch;
    // with no violation pending it costs nothing and driving goes on.
    framesAt(5 * perSecond - 3, 0, 1.0f);
    EXPECT_EQ(GameProcess::instance().chaseTimer, 0) << "4.95 s";
    framesAt(4, 0, 1.0f);
    EXPECT_GT(GameProcess::instance().chaseTimer, 0) << "caught";
    EXPECT_EQ(harness.state(), Driving) << "nothing to fine";
    EXPECT_EQ(money(), 1000);

    // The hints blink, so they are looked at a whole number of seconds after the catch, when they
    // are on. They run for 10 s, and then hintShown[9] records that they are used up.
    for (int32_t second = 1; second < 10; ++second) {
        framesAt(perSecond, 0);
        EXPECT_TRUE(shown(overlay, "Snos_GAI")) << second << " s";
        EXPECT_TRUE(shown(overlay, "Snos_Radar")) << second << " s";
    }
    framesAt(perSecond, 0);
    EXPECT_FALSE(shown(overlay, "Snos_GAI"));
    EXPECT_FALSE(shown(overlay, "Snos_Radar"));
    EXPECT_TRUE(game().hintShown[9]);

    GameProcess::instance().policeSightTimer = catchAfter;
    framesAt(perSecond, 0, 1.0f);
    EXPECT_FALSE(shown(overlay, "Snos_GAI")) << "never again";
    EXPECT_FALSE(shown(overlay, "Snos_Radar")) << "never again";
}

TEST_F(SupervisionPlay, TheSirenSoundsAtASixthOfTheAttentionAndStopsAtNone) {
    // 0.6 / 6 is 0.1 and 0.3 / 6 is 0.05. The same source is followed from frame to frame, so its
    // volume has to change while it plays.
    framesAt(1, 0, 0.6f);
    Sound::SoundSource* siren = sound("siren");
    ASSERT_NE(siren, nullptr);
    EXPECT_TRUE(siren->isPlaying());
    EXPECT_FLOAT_EQ(siren->getVolume(), 0.1f);
    framesAt(1, 0, 0.3f);
    EXPECT_FLOAT_EQ(siren->getVolume(), 0.05f);
    framesAt(1, 0, 0);
    EXPECT_FALSE(siren->isPlaying());
}

TEST_F(SupervisionPlay, ACatchWithARedLightAndSpeedingPendingFinesTheRedLight) {
    // 299 frames stop one short of the catch. The violations are set afterwards, together with the
    // message timer, because a pending violation lasts only as long as its message.
    framesAt(5 * perSecond - 1, 0, 1.0f);
    ASSERT_EQ(GameProcess::instance().chaseTimer, 0);
    game().pendingViolations = redLightViolation | speedingViolation;
    game().violationMessageTimer = violationMessageTime;
    game().speedingTimer = speedingTimerMax;
    framesAt(1, 0, 1.0f);
    ASSERT_EQ(harness.state(), TrafficFine);
    // One catch takes one fine, and the red light's 300 goes before the 100 for speeding: 1000 -
    // 300 leaves 700. The speeding timer and the sight timer both go back to 0.
    EXPECT_EQ(money(), 700);
    EXPECT_EQ(textOf(game().windows.fineWindow, "result"),
              u"Штраф за проезд на запрещающий сигнал светофора 300");
    EXPECT_EQ(game().pendingViolations, speedingViolation) << "the 100 left pending";
    EXPECT_EQ(game().speedingTimer, 0);
    EXPECT_EQ(GameProcess::instance().policeSightTimer, 0);
    EXPECT_TRUE(harness.car()->inputHeld);

    harness.press("menuEnter");
    harness.frames(2);
    EXPECT_EQ(textOf(game().windows.overlay, "text_money"), u"700");
}

// The low-fuel hint blinks while the tank holds under 5 L, goes when it is filled before its
// 15 s are up, and blinks on from where it was when the fuel runs low again.
TEST_F(SupervisionPlay, TheFuelHintGoesWhenTheTankIsFilledAndComesBackWhenItRunsLow) {
    GUI::BaseComponent* overlay = game().windows.overlay;
    carEntry().fuel = 4.99f;
    framesAt(5 * perSecond, 0);
    EXPECT_TRUE(shown(overlay, "Snos_Fuel"));
    // A tank at lowFuel itself no longer counts as low. The hint goes in the next frame but is not
    // marked as used up, as 10 of its 15 s are left.
    carEntry().fuel = lowFuel;
    framesAt(1, 0);
    EXPECT_FALSE(shown(overlay, "Snos_Fuel"));
    EXPECT_FALSE(game().hintShown[10]);
    carEntry().fuel = 4.99f;
    // 9 s after the first 5 make 14, with the hint still on; 61 more frames pass 15 s. The frame
    // with enough fuel does not count.
    framesAt(9 * perSecond, 0);
    EXPECT_TRUE(shown(overlay, "Snos_Fuel"));
    framesAt(perSecond + 1, 0);
    EXPECT_FALSE(shown(overlay, "Snos_Fuel")) << "15 s in all";
    EXPECT_TRUE(game().hintShown[10]);
}

TEST_F(SupervisionPlay, AnEmptyTankAwayFromAStationOpensThePrompt) {
    // Even 0.01 L keeps the car driving. At 0 the prompt opens in the next frame, without the half
    // second that lost ground takes.
    carEntry().fuel = 0.01f;
    framesAt(1, 0);
    EXPECT_EQ(harness.state(), Driving);
    carEntry().fuel = 0;
    framesAt(1, 0);
    EXPECT_EQ(harness.state(), EvacuationPrompt);
    EXPECT_EQ(game().evacuationReason, 0);
}

TEST_F(SupervisionPlay, FullThrottleOnTheLastDropsRunsDryAndThePromptFollows) {
    // The car burns its own fuel here, with its speed not held by framesAt. The tank has to stop
    // at exactly 0 and not run below it.
    carEntry().fuel = 0.05f;
    harness.hold("carThrottle", true);
    EXPECT_TRUE(harness.runUntil([&] { return harness.state() == EvacuationPrompt; }, 60,
                                 "the prompt"));
    harness.hold("carThrottle", false);
    EXPECT_EQ(carEntry().fuel, 0);
    EXPECT_EQ(game().evacuationReason, 0);
}

// A station's window opens once the car comes within 2 m, sells on Enter and does not open
// again before the car has been 2 m away from every station.
TEST_F(SupervisionPlay, AStationSellsOnEnterAndOpensAgainOnlyAfterTheCarHasLeft) {
    ASSERT_FALSE(GameProcess::instance().stations.empty());
    const Transform station = GameProcess::instance().stations.front();
    carEntry().fuel = 10;
    // Three clicks of 0.5 L make 1.5 L, which cost the whole 30, so 20 a litre. The tank goes from
    // 10 to 11.5 L.
    money() = 30;
    harness.car()->setTransform(station);
    harness.frames(1);
    ASSERT_EQ(harness.state(), FuelStation);
    EXPECT_EQ(harness.screen(), "fuel");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(harness.click("fuel", "more"));
    EXPECT_FLOAT_EQ(game().litresToBuy, 1.5f);
    harness.press("menuEnter");
    harness.frames(1);
    EXPECT_EQ(harness.state(), Driving);
    EXPECT_EQ(money(), 0);
    EXPECT_FLOAT_EQ(carEntry().fuel, 11.5f);

    harness.frames(perSecond);
    EXPECT_EQ(harness.state(), Driving) << "still at the station";
    ::Transform near = station;
    near.translation.x += 1.5f;
    harness.car()->setTransform(near);
    harness.frames(perSecond);
    EXPECT_EQ(harness.state(), Driving) << "not yet 2 m away";

    ::Transform away = station;
    // One frame at 10 m is enough to let the station open again, but that frame has to run: a car
    // set straight back would not be seen away.
    away.translation.x += 10;
    harness.car()->setTransform(away);
    harness.frames(1);
    harness.car()->setTransform(station);
    harness.frames(1);
    EXPECT_EQ(harness.state(), FuelStation) << "back after leaving";
}

// The marker stands at the entrance while the car is more than 2 m away; driving into it ends
// the level. The car drives along the lane beside the garage's forecourt, past the last crossing
// before it, where no light's police catch can stop it, and turns in.
TEST_F(SupervisionPlay, DrivingIntoTheGarageEntranceEndsTheLevel) {
    const auto marker = Base::dynamicRefCast<Node::ITransform>(
        HEntity::entityOf(GameProcess::instance().garageMarker));
    ASSERT_NE(marker, nullptr);
    // The driving rules and the city plan each hold an entrance, and the two must match exactly,
    // or the level would end somewhere other than at the built garage.
    EXPECT_EQ((garageEntrance - Builder::CityPlan::garageEntrance).length(), 0)
        << "the city has its entrance elsewhere";
    harness.frames(1);
    EXPECT_TRUE(SceneMgr::instance()->hasScene(*marker)) << "the car starts away";

    const Builder::CityGarage& garage = Builder::CityPlan::chosen().garage;
    // The near lane runs with the forecourt on its right.
    const Vector2 heading{garage.front.y, -garage.front.x};
    // The near lane is taken a quarter of the street's width out from the garage's mouth. The car
    // starts 35 m before the mouth and first drives to 8 m before it; then it turns in, by way of
    // a point 3 m behind the mouth, to the entrance.
    const Vector2 lane = garage.mouth + garage.front * (Builder::CityPlan::streetWidth / 4);
    const Vector2 from = lane - heading * 35;
    harness.car()->setTransform(
        Builder::looking({from.x, carPlace().y, from.y}, {heading.x, 0, heading.y}));
    const Vector2 entrance{garageEntrance.x, garageEntrance.z};
    ASSERT_TRUE(harness.driveTo({lane - heading * 8}));
    EXPECT_TRUE(SceneMgr::instance()->hasScene(*marker));
    EXPECT_TRUE(harness.driveTo({garage.mouth - garage.front * 3, entrance}, 20));
    ASSERT_EQ(harness.state(), InGarage);
    const Vector3 place = carPlace();
    EXPECT_LT((Vector2{place.x, place.z} - entrance).length(), triggerRadius);
    EXPECT_EQ(harness.screen(), "garage");
    EXPECT_TRUE(entityAs<Garage>(game().getGarage())->shown);
    EXPECT_FALSE(harness.car()->enabled);
    EXPECT_FALSE(hud()->visible);
    EXPECT_FALSE(SceneMgr::instance()->hasScene(*marker));
}

TEST_F(SupervisionPlay, ThirtySecondsOfDrivingAutosaveTheCarsDamage) {
    const std::filesystem::path autosave = harness.folder() / "save/player7.asg";
    std::filesystem::remove(autosave);
    Car& car = *harness.car();
    ASSERT_GE(car.damage.zones.size(), 2u);
    // A damaged zone makes the text differ from that of an intact car, so the comparison at the
    // end shows that the autosave took the live damage. An older autosave is removed first, so a
    // file found later was written by this drive.
    car.damage.zones[1].level = 2;
    std::ostringstream damage;
    car.writeDamage(damage);

    harness.frames(29 * perSecond);
    EXPECT_FALSE(std::filesystem::exists(autosave)) << "29 s";
    // A frame past 30 s: sixtieths summed in floats fall a little short of it.
    harness.frames(perSecond + 1);
    ASSERT_TRUE(std::filesystem::exists(autosave)) << "30 s";
    const std::optional<SaveGame> saved = Game::readSlot(autosaveSlot);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->cars.at(size_t(game().carIndex)).damageText, damage.str());
}

// The car's damage as a save writes it.
std::string damageOf(Car& car) {
    std::ostringstream damage;
    car.writeDamage(damage);
    return damage.str();
}

TEST_F(SupervisionPlay, AGameLoadedAfterALevelStartsTheNextLevelWithTheLoadedDamage) {
    Car& car = *harness.car();
    ASSERT_GE(car.damage.zones.size(), 2u);
    for (auto& zone : car.damage.zones) zone.level = 0;
    const std::string intact = damageOf(car);
    // Slot 3 gets the intact car, and the wreck comes after the save. The level that follows the
    // load must put the loaded text on the car and not carry the wreck over, in the catalogue's
    // entry or on the car itself.
    ASSERT_TRUE(game().saveGame(3));
    for (auto& zone : car.damage.zones) zone.level = 2;
    const std::string wrecked = damageOf(car);
    ASSERT_NE(wrecked, intact);

    game().enterGarage();
    ASSERT_EQ(game().loadGame(3), Game::SlotLoad::loaded);
    EXPECT_EQ(carEntry().damageText, intact);
    ASSERT_TRUE(harness.playLevel());
    EXPECT_EQ(carEntry().damageText, intact);
    EXPECT_EQ(damageOf(*harness.car()), intact);
}

// A catch fines the red light in the frame in which the car also asks for the prompt, reaches
// a station or the garage entrance, or has lost the ground: the fine window stays up, and the
// fine that took the last roubles loses the car when it closes.
TEST_F(SupervisionPlay, AFineEndsTheDrivingFrameItIsChargedIn) {
    struct Case {
        const char* name;
        // Runs after the catch has been set up, so that its own event falls in the same frame as
        // the fine.
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"Escape", [&] { harness.press("menuESC"); }},
        {"a station",
         [&] { harness.car()->setTransform(GameProcess::instance().stations.front()); }},
        {"the garage entrance",
         [&] {
             ::Transform entrance = harness.car()->getTransform();
             entrance.translation = garageEntrance;
             harness.car()->setTransform(entrance);
         }},
        {"no ground",
         [&] {
             liftCar();
             // 1 is already past the half second, so the prompt for lost ground is due in this
             // very frame.
             GameProcess::instance().stuckTimer = 1;
         }},
    };
    ASSERT_FALSE(GameProcess::instance().stations.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framesAt(1, 0);
        ASSERT_EQ(harness.state(), Driving);
        ASSERT_TRUE(game().garageMarkerShown);
        // 200 does not cover the 300 for a red light: the fine takes what there is and stops at 0,
        // which costs the player the car once the window closes.
        money() = 200;
        GameProcess::instance().policeSightTimer = catchAfter;
        game().pendingViolations = redLightViolation;
        game().violationMessageTimer = violationMessageTime;
        c.prepare();
        framesAt(1, 0, 1.0f);
        EXPECT_EQ(harness.state(), TrafficFine);
        EXPECT_TRUE(game().windows.fineWindow->isVisible());
        EXPECT_EQ(money(), 0);

        harness.press("menuEnter");
        harness.frames(1);
        EXPECT_EQ(harness.state(), InGarage);
        EXPECT_FALSE(carEntry().owned) << "the last roubles went on the fine";
        carEntry().owned = true;
        game().showGarage();
        ASSERT_TRUE(harness.playLevel());
    }
}

// How many of the world's objects are on the screen.
int32_t objectsShown() {
    // Objects of other types are passed over. Without a manager the count is 0, the same as for a
    // hidden city, so a caller first has to see a count above 0.
    const Base::RCRef<ObjManager> manager = entityAs<ObjManager>(liveEntity("glob\\objManager"));
    int32_t shown = 0;
    if (manager)
        for (const Base::RCRef<HEntity>& handle : manager->objects)
            if (const auto* object = dynamic_cast<SimpleObj*>(handle->entity()))
                shown += object->shown;
    return shown;
}

// The showroom stands where the city does: whether the car drives into the entrance or is towed
// from beside it, none of the city's objects stay on the screen around the showroom.
TEST_F(SupervisionPlay, TheGarageShowsNoneOfTheCityHoweverItIsEntered) {
    struct Case {
        const char* name;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"through the entrance",
         [&] {
             ::Transform entrance = harness.car()->getTransform();
             entrance.translation = garageEntrance;
             harness.car()->setTransform(entrance);
             harness.frames(1);
         }},
        {"towed",
         [&] {
             harness.press("menuESC");
             harness.frames(1);
             // A fatal failure in here leaves the lambda alone, not the test; the check of the
             // state after enter() then stops it. The new game's 1000 covers the towing.
             ASSERT_TRUE(harness.click("evacuator", "yes"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::Transform near = harness.car()->getTransform();
        // 8 m from the entrance is outside the 2 m trigger, so the level goes on while the objects
        // around the garage come up.
        near.translation = garageEntrance - Vector3{8, 0, 0};
        harness.car()->setTransform(near);
        framesAt(30, 0);
        // Without objects on the screen before, a count of 0 in the garage would prove nothing.
        ASSERT_GT(objectsShown(), 0) << "nothing of the city by the entrance";
        c.enter();
        ASSERT_EQ(harness.state(), InGarage);
        harness.frames(5);
        EXPECT_EQ(objectsShown(), 0);
        ASSERT_TRUE(harness.playLevel());
    }
}

}  // namespace
