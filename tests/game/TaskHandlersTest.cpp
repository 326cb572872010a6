/*
 * Checks how the game briefs an order, takes the answer and shows the results, by calling its
 * handlers and reading back the texts, screens and flags they leave. A briefing fills the task
 * window and the overlay's reminder, holds the car and, the first time a kind or condition needs
 * it, puts an explanation in front. The answer undoes the hold and the reminder. The explained
 * flags belong to the game and decide which screen comes next, so a test that counts on a first
 * briefing has to clear them.
 */
#include "app/Application.h"
#include "car/Car.h"
#include "game/HandlerScreens.h"
#include "game/OrderGenerator.h"
#include "game/Place.h"
#include "render/NuboFontImpl.h"
#include "support/LevelStart.h"
#include "support/DrawableText.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The four explanations stand in the order of their flags in briefingExplained: any place 0, all
// places 1, keeping the rules 2, staying unseen 3.
const std::u16string anyPlaceExplanation =
    u"Клиенту нужно добраться до любого из предложенных мест, выбирайте ближайшее";
const std::u16string allPlacesExplanation =
    u"Посетите все места в любом порядке. Спланируйте кратчайший маршрут, посетите точки и "
    u"остановитесь в последнем пункте";
const std::u16string keepRulesExplanation =
    u"Клиент дорожит своей жизнью и разрешает нарушить ПДД только три раза за всю поездку";
const std::u16string unseenExplanation =
    u"Клиент, скрывается от властей, поэтому требует не попадаться на глаза автомобилям ГАИ";

// Builds an order with only the fields a briefing needs here. The time is in minutes, so 2.5 shows
// as 2:30. A one-place order takes no places, since its destination is the order's own name.
Order order(int32_t kind, int32_t condition, size_t places = 0) {
    Order order;
    order.name = u"вокзал";
    order.kind = kind;
    order.condition = condition;
    order.time = 2.5f;
    const std::u16string names[] = {u"рынок", u"театр", u"парк", u"стадион"};
    for (size_t i = 0; i < places; ++i) {
        Place place;
        // The four names repeat with one more mark in each round, so every place stays distinct:
        // index 4 gives "рынок!" and index 8 "рынок!!".
        place.name = names[i % 4] + std::u16string(i / 4, u'!');
        order.places.push_back(place);
    }
    return order;
}

class TaskHandlers : public HandlerScreens {
protected:
    void SetUp() override {
        HandlerScreens::SetUp();
        // The car is bound at the level start, which the garage's play leads to.
        if (!game().getCar()) startLevel(*screens->application, 1.0f / 60);
        game().state = Driving;
        game().gameInterface->selectScreen("game");
        ASSERT_TRUE(game().getCar());
        // A briefing sets both until it is answered, and several tests never answer theirs.
        // Cleared here, a true value later on comes from the call under test.
        game().getCar()->inputHeld = false;
        game().getCar()->paused = false;
    }
    static std::u16string task(const std::string& name) { return text(&Windows::taskWindow, name); }
};

}  // namespace

// Every case is briefed twice. The first time, a case with a flag stops at the explanation; the
// second time the flag is set and the task window comes at once, with the same texts.
TEST_F(TaskHandlers, EachKindAndConditionBriefsItsTextsAndExplainsItselfOnce) {
    using O = Order;
    const struct {
        int32_t kind, condition;
        size_t places;
        std::u16string description, reminder;
        // The index in briefingExplained that must be set afterwards. When kind and condition both
        // have an explanation, the condition's is shown, as in the last row: the flag checked is
        // that of all places, the text that of staying unseen.
        int32_t flag;  // -1 none
        std::u16string explanation;
    } cases[] = {
        {O::OnePlace, O::NoCondition, 0, u"доставить до места", u"", -1, u""},
        {O::OnePlace, O::KeepRules, 0, u"доставить до места, не нарушая ПДД", u"не нарушая ПДД", 2,
         keepRulesExplanation},
        {O::OnePlace, O::KillPedestrians, 0, u"доставить до места задавив 5 пешеходов", u"", -1,
         u""},
        {O::OnePlace, O::Unseen, 0, u"доставить до места, не попадаясь ГАИ", u"не попадаясь ГАИ",
         3, unseenExplanation},
        {O::AnyPlace, O::NoCondition, 2, u"вокзал", u"к любому месту", 0, anyPlaceExplanation},
        {O::AllPlaces, O::NoCondition, 3, u"вокзал", u"по всем местам", 1, allPlacesExplanation},
        {O::AnyPlace, O::KillPedestrians, 2, u"вокзал задавив 5 пешеходов", u"к любому месту", 0,
         anyPlaceExplanation},
        {O::AllPlaces, O::Unseen, 2, u"вокзал, не попадаясь ГАИ",
         u"по всем местам,не попадаясь ГАИ", 1, unseenExplanation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", condition " << c.condition);
        for (const bool again : {false, true}) {
            SCOPED_TRACE(again ? "again" : "first");
            // Cleared for the first round only; the second depends on what the first one set.
            if (!again) game().briefingExplained = {};
            game().state = Driving;
            game().showTaskBriefing(order(c.kind, c.condition, c.places), 1234);
            EXPECT_EQ(task("text"), c.description);
            EXPECT_EQ(text(&Windows::overlay, "task"), c.reminder);
            EXPECT_EQ(shown(&Windows::overlay, "task_back"), !c.reminder.empty());
            const bool explains = !again && c.flag >= 0;
            // 9 is TaskBriefing, with the explanation in front; 5 is Driving, which a briefing
            // with nothing to explain leaves as it was.
            EXPECT_EQ(game().state, explains ? 9 : 5);
            EXPECT_EQ(currentScreen(), explains ? "info" : "task");
            if (explains) {
                EXPECT_EQ(text(&Windows::infoWindow, "text"), c.explanation);
            }
            if (c.flag >= 0) {
                EXPECT_TRUE(game().briefingExplained[size_t(c.flag)]);
            }
            // The condition reaches the process in both rounds, whether or not an explanation
            // comes first.
            EXPECT_EQ(GameProcess::instance().orderCondition, c.condition);
            expectDrawable(c.description);
            expectDrawable(c.reminder);
        }
    }
}

// One briefing sets the flags of both kind and condition although only the rules' text is shown,
// so all places counts as explained without its own text having appeared.
TEST_F(TaskHandlers, AllPlacesKeepingTheRulesExplainsTheRulesAndSetsBothFlags) {
    game().showTaskBriefing(order(Order::AllPlaces, Order::KeepRules, 2), 500);
    EXPECT_EQ(game().briefingExplained, (std::array<bool, 4>{false, true, true, false}));
    EXPECT_EQ(text(&Windows::infoWindow, "text"), keepRulesExplanation);
    EXPECT_EQ(text(&Windows::overlay, "task"), u"по всем местам,не нарушая ПДД");
    EXPECT_EQ(game().state, TaskBriefing);

    // Set back by hand, as the first briefing left TaskBriefing. With both flags set nothing is
    // left to explain and the state stays at Driving.
    game().state = Driving;
    game().showTaskBriefing(order(Order::AllPlaces, Order::KeepRules, 2), 500);
    EXPECT_EQ(game().state, Driving);
    EXPECT_EQ(currentScreen(), "task");
    for (const std::u16string& explanation : {anyPlaceExplanation, allPlacesExplanation,
                                              keepRulesExplanation, unseenExplanation})
        expectDrawable(explanation);
}

TEST_F(TaskHandlers, TheBriefingHoldsTheCarAndFillsFareTimeAndPlaces) {
    // Starts with the cursor hidden, so that mode 1 below is the briefing's doing.
    Application::instance()->inputMap().setCursorVisible(false);
    // Nine places are two more than the window has lines for.
    game().showTaskBriefing(order(Order::AnyPlace, Order::NoCondition, 9), 1200);
    EXPECT_TRUE(GameProcess::instance().briefingPending);
    EXPECT_TRUE(game().getCar()->inputHeld);
    EXPECT_TRUE(game().getCar()->paused);
    EXPECT_EQ(Application::instance()->inputMap().cursorMode(), 1);
    EXPECT_EQ(task("money"), u"1200");
    EXPECT_EQ(task("time"), u"2:30");
    // Seven lines; the eighth and ninth place are the HUD's only.
    const std::u16string lines[] = {u"рынок", u"театр", u"парк", u"стадион",
                                    u"рынок!", u"театр!", u"парк!"};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(task("text" + std::to_string(i)), lines[i]) << i;

    // A later one-place order empties the lines but the destination's.
    Order near = order(Order::OnePlace, Order::NoCondition);
    // 1.125 minutes are 67.5 seconds; the half second is dropped, not rounded up, which gives
    // 1:07.
    near.time = 1.125f;
    game().showTaskBriefing(near, 80);
    EXPECT_EQ(task("time"), u"1:07");
    EXPECT_EQ(task("text0"), u"вокзал");
    for (size_t i = 1; i < 7; ++i) EXPECT_EQ(task("text" + std::to_string(i)), u"") << i;
}

// The largest fare an order offers, and the longest time, each keep to one line of its field.
TEST_F(TaskHandlers, TheLargestFareAndTheLongestTimeFitTheirFields) {
    Order longest = order(Order::AllPlaces, Order::Unseen, 2);
    // Far more minutes than the field can show: the time stops at 999:59, which is 59999 seconds.
    longest.time = 1e9f;
    longest.value = 9;  // all places, out of the police's sight
    game().showTaskBriefing(longest, offeredFare(1e9f, longest));
    EXPECT_EQ(task("money"), u"89991");
    EXPECT_EQ(task("time"), u"999:59");
    for (const char* name : {"money", "time"}) {
        SCOPED_TRACE(name);
        auto* field = dynamic_cast<GUI::StaticText*>(&component(&Windows::taskWindow, name));
        ASSERT_NE(field, nullptr);
        // Lays out the new text, so that the lines measured below belong to it.
        field->rebuild();
        const auto* font = dynamic_cast<const NuboFontImpl*>(field->font()->font.get());
        ASSERT_NE(font, nullptr);
        // A single line means that the text did not wrap, and it makes reading the first line
        // below valid.
        ASSERT_EQ(font->lines().size(), 1u);
        EXPECT_LE(font->lines()[0].width, field->width());
    }
}

TEST_F(TaskHandlers, AnAnswerReleasesTheCarAndClearsTheReminder) {
    // 1 stands for yes and 2 for no. Apart from the recorded answer, both must leave the same
    // state behind.
    for (const int32_t answer : {1, 2}) {
        SCOPED_TRACE(answer);
        // All places gives the overlay a reminder, so finding it empty after the click proves that
        // the answer cleared it.
        game().showTaskBriefing(order(Order::AllPlaces, Order::NoCondition, 2), 500);
        click(&Windows::taskWindow, answer == 1 ? "yes" : "no");
        const GameProcess& process = GameProcess::instance();
        EXPECT_EQ(process.briefingAnswer, answer);
        EXPECT_FALSE(process.briefingPending);
        EXPECT_EQ(currentScreen(), "game");
        EXPECT_FALSE(shown(&Windows::overlay, "task_back"));
        EXPECT_EQ(text(&Windows::overlay, "task"), u"");
        EXPECT_FALSE(game().getCar()->inputHeld);
        EXPECT_FALSE(game().getCar()->paused);
        EXPECT_EQ(Application::instance()->inputMap().cursorMode(), 0);
    }
}

// The parts show as given; the total is the fare paid, which their fractions may raise.
TEST_F(TaskHandlers, TheResultsShowTheirPartsAndTheFarePaid) {
    for (const char* mark : {"ruleCount0", "ruleCount1", "ruleCount2"})
        component(&Windows::overlay, mark).setVisible(true);
    game().windows.resultsWindow->setVisible(false);
    // The amounts add up to 1200 + 35 + 17 + 99 = 1351, while the fare paid is 1352; the window
    // has to show the latter and not its own sum. The two times come in seconds: 185 reads 3:05
    // and 62 reads 1:02.
    game().showResults(1200, 35, 17, 185, 62, 99, 1352);
    EXPECT_EQ(game().state, Results);
    EXPECT_TRUE(game().getCar()->inputHeld);
    EXPECT_TRUE(game().windows.resultsWindow->isVisible());
    for (const char* mark : {"ruleCount0", "ruleCount1", "ruleCount2"})
        EXPECT_FALSE(shown(&Windows::overlay, mark)) << mark;
    const struct {
        const char* name;
        std::u16string text;
    } figures[] = {{"baseMoney", u"1200"}, {"speed", u"35"},       {"drift", u"17"},
                   {"baseTime", u"3:05"},  {"actualTime", u"1:02"}, {"time", u"99"},
                   {"result", u"1352"}};
    for (const auto& figure : figures)
        EXPECT_EQ(text(&Windows::resultsWindow, figure.name), figure.text) << figure.name;
}

// Every time reads as minutes and two digits of seconds, in the briefing as in the results.
TEST_F(TaskHandlers, TimesShowTwoDigitsOfSeconds) {
    const struct {
        // The values cover zero, a single digit that needs its leading zero, whole minutes with
        // few seconds, and the largest time shown, 999 * 60 + 59.
        int32_t seconds;
        std::u16string expected;
    } times[] = {{0, u"0:00"}, {9, u"0:09"}, {63, u"1:03"}, {783, u"13:03"}, {59999, u"999:59"}};
    for (const auto& [seconds, expected] : times) {
        SCOPED_TRACE(seconds);
        Order timed = order(Order::OnePlace, Order::NoCondition);
        // As a float, 63 s of minutes are a hair short of 63 s: that costs no second.
        timed.time = float(seconds) / 60;
        game().showTaskBriefing(timed, 100);
        EXPECT_EQ(task("time"), expected);
        // The results take whole seconds where the briefing takes minutes as a float, yet both
        // have to show the same text.
        game().showResults(100, 0, 0, seconds, seconds, 0, 100);
        EXPECT_EQ(text(&Windows::resultsWindow, "baseTime"), expected);
        EXPECT_EQ(text(&Windows::resultsWindow, "actualTime"), expected);
    }
}

TEST_F(TaskHandlers, TheOverlayShowsTheMoney) {
    // Changing the stored money alone is not enough for the test; showMoney is what brings it to
    // the overlay.
    PlayerStats::instance().money = 4321;
    game().showMoney();
    // The overlay's own money text, not the timer box's.
    EXPECT_EQ(text(&Windows::overlay, "text_money"), u"4321");
}
