/*
 * Builds the game's whole interface for a given screen size and checks the component tree that
 * results: which components exist, where they stand, what they show and which game handler they
 * call. Components are reached from a window member of the game plus a path below it, where an
 * empty path means the window itself. Most cases share one set of 1024 x 768 screens, so a case
 * that swaps subscribers puts the game's own back. Cases that need another size, untouched rows or
 * a replaced screen build their own set.
 */
#include "support/DrawableText.h"
#include "ui/BuiltScreens.h"
#include "ui/Button.h"
#include "ui/GameBindings.h"
#include "ui/ListBox.h"
#include "ui/ScreenRow.h"
#include "ui/StaticImage.h"
#include "ui/StaticText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Windows = Game::Windows;
using Screens::Kind;
using Window = GUI::BaseComponent* Windows::*;

// A dynamic_cast also matches derived types, so the first match wins and a type has to be tested
// before any type it derives from. Whatever matches none is a panel. A null pointer ends there
// too, so callers check for null first.
Kind kindOf(const GUI::BaseComponent* component) {
    if (dynamic_cast<const GUI::ListBox*>(component)) return Kind::list;
    if (dynamic_cast<const GUI::Button*>(component)) return Kind::button;
    if (dynamic_cast<const GUI::StaticText*>(component)) return Kind::text;
    if (dynamic_cast<const GUI::StaticImage*>(component)) return Kind::image;
    return Kind::panel;
}

// Calls a function with every event it gets and answers handled.
template <typename Arg>
class Recorder : public SubscriberInterface<bool, Arg> {
public:
    // The function is kept for as long as the container keeps the recorder, so whatever it
    // captures by reference must live until the recorder is cleared away.
    explicit Recorder(std::function<void(Arg)> record) : record_(std::move(record)) {}
    bool call(Arg arg) override {
        record_(arg);
        // A true answer stops the notification, so subscribers added after a recorder would not
        // hear the event.
        return true;
    }

private:
    std::function<void(Arg)> record_;
};

// The screens are built once, before the first case of the suite, and shared by the rest. What one
// case changes in them is seen by the cases that run after it.
class Screens1024 : public testing::Test {
protected:
    static void SetUpTestSuite() { screens = new BuiltScreens(1024, 768); }
    static void TearDownTestSuite() {
        delete screens;
        screens = nullptr;
    }

    static BuiltScreens* screens;
};

BuiltScreens* Screens1024::screens = nullptr;

}  // namespace

TEST_F(Screens1024, EveryScreenIsBuiltInOrderAndHandedToItsWindow) {
    const struct {
        const char* name;
        Window window;
    } cases[] = {
        {"main_menu", &Windows::mainMenuWindow}, {"garage", &Windows::garageWindow},
        {"fuel", &Windows::fuelWindow},          {"evacuator", &Windows::evacuatorWindow},
        {"game", &Windows::overlay},             {"task", &Windows::taskWindow},
        {"info", &Windows::infoWindow},          {"startInfo", &Windows::startInfoWindow},
    };
    const auto& built = screens->interface->screens();
    // The sizes being equal, and each listed name being found below, means there is no screen
    // beyond these eight.
    EXPECT_EQ(built.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(built.contains(c.name));
        GUI::BaseComponent* root = built.at(c.name);
        ASSERT_NE(root, nullptr);
        // The member access in c.window binds tighter than the pointer-to-member operator, so this
        // reads the window slot that the case names. It must be the very same object as the
        // registered root, not an equal one.
        EXPECT_EQ(root, screens->game->windows.*c.window);
        EXPECT_EQ(root->name(), c.name);
        EXPECT_EQ(root->parent(), nullptr);
    }
    // Its leading spaces are laid out as any character, from the left edge.
    const auto* play = screens->find<GUI::Button>(&Windows::playButton, "");
    ASSERT_NE(play, nullptr);
    // The eight leading spaces belong to the caption and must survive the build.
    EXPECT_EQ(play->textRun.text, u"        играть!");
    EXPECT_EQ(play->textRun.align, 0);
}

// Every component the game flow and the head-up display look up by name.
TEST_F(Screens1024, EveryComponentTheGameLooksUpIsFoundWithItsKind) {
    // One row checks several paths of one window against one kind. A slash steps down into a
    // component, so char/text_time is the text_time inside the overlay's char panel.
    const struct {
        Window window;
        std::vector<std::string> paths;
        Kind kind;
    } cases[] = {
        {&Windows::mainMenuWindow, {"0", "1", "2", "3", "4", "5"}, Kind::button},
        {&Windows::loadSaveWindow, {"title", "info/desc_money"}, Kind::text},
        {&Windows::loadSaveWindow, {"loadSave"}, Kind::list},
        {&Windows::loadSaveWindow, {"info"}, Kind::panel},
        {&Windows::loadSaveWindow,
         {"info/char0", "info/char1", "info/char2", "info/0", "info/1", "info/2", "info/3",
          "info/4", "info/5", "info/6"},
         Kind::image},
        {&Windows::newGameWindow, {"name"}, Kind::text},
        {&Windows::garageWindow, {"0", "1", "2", "3", "4", "5", "6"}, Kind::button},
        {&Windows::garageWindow, {"car_name", "gameOver", "money", "car_money"}, Kind::text},
        {&Windows::garageWindow, {"Snos_Car", "Snos_Player_Money", "Snos_Price"}, Kind::image},
        {&Windows::garageWindow, {"repair"}, Kind::panel},
        {&Windows::repairPanel, {"damage_back", "fuel_back", "levelF"}, Kind::image},
        {&Windows::repairPanel, {"text_max", "text", "text_money"}, Kind::text},
        {&Windows::repairPanel, {"more", "less", "apply"}, Kind::button},
        {&Windows::fuelWindow, {"level"}, Kind::image},
        {&Windows::fuelWindow, {"text", "text_money"}, Kind::text},
        {&Windows::fuelWindow, {"more", "less", "apply"}, Kind::button},
        {&Windows::evacuatorWindow, {"garage", "petrol"}, Kind::image},
        {&Windows::evacuatorWindow, {"text"}, Kind::text},
        {&Windows::evacuatorWindow, {"yes", "no"}, Kind::button},
        {&Windows::overlay,
         {"task", "gear", "speed", "pdd", "text_money", "char/text_money", "char/text_time"},
         Kind::text},
        {&Windows::overlay,
         {"GPS", "task_back", "gai", "damage_back", "pdd_back", "speedLimit", "ruleCount0",
          "ruleCount1", "ruleCount2", "char/time", "char/Snos_Time", "Snos_Fuel", "Snos_GAI",
          "Snos_Radar", "Snos_Damage", "Snos_Critical_Damage", "Snos_Speed", "Snos_PDD"},
         Kind::image},
        {&Windows::overlay, {"char", "trafficLight"}, Kind::panel},
        {&Windows::lightIndicator, {"red", "yellow", "green"}, Kind::image},
        {&Windows::resultsWindow,
         {"baseMoney", "speed", "drift", "baseTime", "actualTime", "time", "result"},
         Kind::text},
        {&Windows::fineWindow, {"result"}, Kind::text},
        {&Windows::taskWindow,
         {"text", "money", "time", "text0", "text1", "text2", "text3", "text4", "text5", "text6"},
         Kind::text},
        {&Windows::taskWindow, {"yes", "no"}, Kind::button},
        {&Windows::infoWindow, {"text"}, Kind::text},
        {&Windows::startInfoWindow, {"text"}, Kind::text},
    };
    for (const auto& c : cases)
        for (const std::string& path : c.paths) {
            SCOPED_TRACE(path);
            const GUI::BaseComponent* component = screens->find(c.window, path);
            // This must come before kindOf, which would report a component that was not found as a
            // panel.
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(kindOf(component), c.kind);
        }
    const Windows& windows = screens->game->windows;
    // These two members point into the middle of other screens rather than at a root, so they must
    // be the same objects that the paths lead to.
    EXPECT_EQ(windows.lightIndicator, screens->find(&Windows::overlay, "trafficLight"));
    EXPECT_EQ(windows.repairPanel, screens->find(&Windows::garageWindow, "repair"));
}

namespace {

// The coordinates are absolute screen pixels, not offsets from the parent.
struct Placed {
    Window window;
    std::string path;
    float x, y;
};

void expectPlaced(const BuiltScreens& screens, const std::vector<Placed>& cases) {
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.path);
        const GUI::BaseComponent* component = screens.find(c.window, c.path);
        ASSERT_NE(component, nullptr);
        const GUI::BaseComponent::Point at = component->getAbsolutePosition();
        // Exact comparison works for the half pixels too, since a value such as 360.5 has an exact
        // float form.
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

}  // namespace

TEST_F(Screens1024, ComponentsStandWhereTheLayoutPutsThem) {
    std::vector<Placed> cases;
    // The six buttons stand 64 pixels apart, from 328 down to 328 + 64 x 5 = 648.
    for (int i = 0; i < 6; ++i)
        cases.push_back({&Windows::mainMenuWindow, std::to_string(i), 0, 328.0f + 64 * i});
    // With seven buttons the column starts one step higher, at 264, and ends at the same 264 + 64
    // x 6 = 648.
    for (int i = 0; i < 7; ++i)
        cases.push_back({&Windows::garageWindow, std::to_string(i), 0, 264.0f + 64 * i});
    // An empty path gives the position of the window itself. The three ruleCount images are
    // expected on one and the same spot, and the green light stands 543 - 450 = 93 pixels below
    // the top of its traffic light.
    const std::vector<Placed> overlay = {
        {&Windows::overlay, "task_back", 625, 668},
        {&Windows::overlay, "#3", 829, 594},  // the gear and speed dial
        {&Windows::overlay, "speed", 874, 703},
        {&Windows::overlay, "trafficLight", 977, 450},
        {&Windows::overlay, "#16", 257, 0},  // the top bar
        {&Windows::overlay, "pdd", 318, 20},
        {&Windows::overlay, "ruleCount0", 759, 0},
        {&Windows::overlay, "ruleCount1", 759, 0},
        {&Windows::overlay, "ruleCount2", 759, 0},
        {&Windows::resultsWindow, "", 360.5f, 182},
        {&Windows::taskWindow, "", 362, 184},
        {&Windows::lightIndicator, "green", 977, 543},
        {&Windows::repairPanel, "more", 819 + 162, 360 + 222},
        {&Windows::evacuatorWindow, "", 360.5f, 182},
        {&Windows::fuelWindow, "apply", 362 + 104, 234 + 345},
    };
    cases.insert(cases.end(), overlay.begin(), overlay.end());
    expectPlaced(*screens, cases);
    EXPECT_EQ(screens->find(&Windows::overlay, "#16")->width(), 622);
    // The text is 128 pixels narrower than the screen, which makes 896 here.
    EXPECT_EQ(screens->find(&Windows::startInfoWindow, "text")->width(), 1024 - 128);
}

TEST(Screens1280, TheLayoutFollowsTheScreenSize) {
    const BuiltScreens screens(1280, 1024);
    // Against 1024 x 768 the screen grows by 256 both ways. The traffic light moves by the full
    // 256 (977 to 1233, 450 to 706), so it keeps its distance from the right and bottom edges. The
    // results window moves by half of that, 128 (360.5 to 488.5, 182 to 310), so it stays centred.
    // The menu button moves only down, from 328 to 584.
    expectPlaced(screens, {{&Windows::overlay, "trafficLight", 1233, 706},
                           {&Windows::resultsWindow, "", 488.5f, 310},
                           {&Windows::mainMenuWindow, "0", 0, 584}});
}

TEST(Screens, TheSlotListHasEightEmptyRowsThirtyPixelsApart) {
    // Screens of its own: the suite's others click the rows, and the game relabels them.
    const BuiltScreens screens(1024, 768);
    auto* list = screens.find<GUI::ListBox>(&Windows::loadSaveWindow, "loadSave");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items().size(), 8u);
    EXPECT_EQ(list->width(), 120);
    // Eight rows of 30 pixels fill the height of 240 exactly.
    EXPECT_EQ(list->height(), 240);
    EXPECT_FALSE(list->selectionMode);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const GUI::ListBox::Item* row = list->items()[i];
        EXPECT_EQ(row->position().y, 30.0f * float(i));
        EXPECT_EQ(row->width(), 120);
        EXPECT_EQ(row->height(), 30);
        EXPECT_EQ(row->textRun.text, u"пусто");
        // The tag equals the row's index, which is how a click handler can tell the slots apart.
        EXPECT_EQ(row->tag(), int32_t(i));
    }
}

TEST_F(Screens1024, HintsAndWindowsStartHiddenAndTheResultsShown) {
    // The empty path checks the window's own flag, so loadSaveWindow is tested once as a whole and
    // once for its info panel. Rows with true guard against a build that hides too much.
    const struct {
        Window window;
        std::vector<std::string> paths;
        bool visible;
    } cases[] = {
        {&Windows::garageWindow,
         {"gameOver", "Snos_Car", "Snos_Player_Money", "Snos_Price"},
         false},
        {&Windows::loadSaveWindow, {"", "info"}, false},
        {&Windows::newGameWindow, {""}, false},
        {&Windows::overlay,
         {"task_back", "pdd_back", "ruleCount0", "ruleCount1", "ruleCount2", "Snos_Fuel",
          "Snos_GAI", "Snos_Radar", "Snos_Damage", "Snos_Critical_Damage", "Snos_Speed",
          "Snos_PDD", "char/Snos_Time"},
         false},
        {&Windows::fineWindow, {""}, false},
        {&Windows::evacuatorWindow, {"garage", "petrol"}, false},
        {&Windows::resultsWindow, {""}, true},
        {&Windows::overlay, {"char", "trafficLight", "GPS"}, true},
        {&Windows::garageWindow, {"repair", "money"}, true},
    };
    for (const auto& c : cases)
        for (const std::string& path : c.paths) {
            SCOPED_TRACE(path);
            const GUI::BaseComponent* component = screens->find(c.window, path);
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(component->isVisible(), c.visible);
        }
}

TEST_F(Screens1024, BackAndSaveAreGreyedAndDeafTheOthersAnswer) {
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto* button = screens->find<GUI::Button>(&Windows::mainMenuWindow, std::to_string(i));
        ASSERT_NE(button, nullptr);
        // Buttons 0 and 2 are the disabled ones, and the other four must be enabled.
        const bool greyed = i == 0 || i == 2;
        EXPECT_EQ(button->enabled, !greyed);
        button->rebuild();
        // The mask drops the top byte, which carries the opacity, so only the red, green and blue
        // are compared.
        EXPECT_EQ(button->currentColour() & 0xffffff, greyed ? 0x888888u : 0xffffffu);
        // The addresses are compared, so the button must use the image in that very slot and not
        // merely one that looks the same.
        EXPECT_EQ(&button->currentImage(), &button->images[greyed ? GUI::Button::disabled
                                                                  : GUI::Button::normal]);
        // A disabled button has to answer false, while an enabled one must report its click as
        // handled.
        EXPECT_EQ(button->onClick(), !greyed);
        if (greyed) {
            // Only the greyed buttons get a mouse press here, so no enabled button is left held
            // down in the shared screens.
            EXPECT_FALSE(button->onMouseDown());
        }
    }
}

TEST_F(Screens1024, TheTaskWindowsOverhangingBackgroundIsNoHit) {
    GUI::BaseComponent* task = screens->game->windows.taskWindow;
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->width(), 300);
    // The first child is the background, 3 pixels wider than the 300 of its window.
    EXPECT_EQ(task->children()[0]->width(), 303);
    // Hit points are in screen coordinates. The window starts at 362, 184, so this is the point
    // 20, 300 inside it.
    EXPECT_EQ(task->hitTest({362 + 20, 184 + 300}), task->children()[0]);
    // At 302 from the left edge the point is on the background, which reaches 303, but outside the
    // window, which ends at 300. A child is therefore hit only within its parent's bounds.
    EXPECT_EQ(task->hitTest({362 + 302, 184 + 200}), nullptr);
    EXPECT_EQ(task->hitTest({362 + 150, 184 + 403}), nullptr);
}

namespace {

using ClickBinder = MemberBinder<Game, bool, GUI::Button*>;

// The container's one binder, when it binds the game.
template <class Binder, class Container>
const Binder* onlyBinder(const Container& container, const Game* game) {
    // Null stands for each way to fail: no subscriber, more than one, a binder of another type, or
    // one bound to another game. One null check in the caller covers them all.
    if (container.size() != 1) return nullptr;
    // The cast succeeds only for a binder with exactly these template arguments, so the event's
    // type is checked along with the class.
    const auto* binder = dynamic_cast<const Binder*>(container.subscribers()[0]);
    return binder && binder->object() == game ? binder : nullptr;
}

}  // namespace

TEST_F(Screens1024, EachButtonCallsItsHandlerWithItsTag) {
    struct Case {
        Window window;
        std::string path;
        ClickHandler handler;
        int32_t tag;
    };
    // Tags are what a shared handler goes by, and they are not numbered alike everywhere: yes and
    // no are 0 and 1 in the evacuator window but 1 and 2 in the task window. The garage's #10
    // carries 7, the next tag after its seven named buttons.
    std::vector<Case> cases = {
        {&Windows::newGameWindow, "#1", &Game::onCharacterClick, 0},
        {&Windows::newGameWindow, "#2", &Game::onCharacterClick, 1},
        {&Windows::newGameWindow, "#3", &Game::onCharacterClick, 2},
        {&Windows::garageWindow, "#10", &Game::onGarageClick, 7},
        {&Windows::playButton, "", &Game::onPlayClick, 0},
        {&Windows::repairPanel, "more", &Game::onRepairClick, 0},
        {&Windows::repairPanel, "less", &Game::onRepairClick, 1},
        {&Windows::repairPanel, "apply", &Game::onRepairClick, 2},
        {&Windows::fuelWindow, "more", &Game::onFuelClick, 0},
        {&Windows::fuelWindow, "less", &Game::onFuelClick, 1},
        {&Windows::fuelWindow, "apply", &Game::onFuelClick, 2},
        {&Windows::evacuatorWindow, "yes", &Game::onEvacuatorClick, 0},
        {&Windows::evacuatorWindow, "no", &Game::onEvacuatorClick, 1},
        {&Windows::taskWindow, "yes", &Game::onTaskClick, 1},
        {&Windows::taskWindow, "no", &Game::onTaskClick, 2},
    };
    // For these buttons the name is the tag written as text, so button "3" must carry tag 3.
    for (int32_t i = 0; i < 6; ++i)
        cases.push_back({&Windows::mainMenuWindow, std::to_string(i), &Game::onMainMenuClick, i});
    for (int32_t i = 0; i < 7; ++i)
        cases.push_back({&Windows::garageWindow, std::to_string(i), &Game::onGarageClick, i});
    // The rows of the slot list are looked up as buttons too, and each has its own click binder,
    // although the list is what reports the hovering.
    for (int32_t i = 0; i < 8; ++i)
        cases.push_back(
            {&Windows::loadSaveWindow, "loadSave/#" + std::to_string(i), &Game::onSlotClick, i});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto* button = screens->find<GUI::Button>(c.window, c.path);
        ASSERT_NE(button, nullptr);
        const ClickBinder* binder =
            onlyBinder<ClickBinder>(button->clickSubscribers, screens->game);
        ASSERT_NE(binder, nullptr);
        // The binder must hold the same member function, since several of the handlers share one
        // signature.
        EXPECT_TRUE(binder->member() == c.handler);
        EXPECT_EQ(button->tag(), c.tag);
    }
}

TEST_F(Screens1024, SlotRowsAndPortraitsReportTheMouseOnEnterAndLeave) {
    auto* list = screens->find<GUI::ListBox>(&Windows::loadSaveWindow, "loadSave");
    ASSERT_NE(list, nullptr);
    // The list has one subscriber for all its rows, and the event carries the row's index.
    const auto* slotBinder = onlyBinder<MemberBinder<Game, bool, const GUI::ListBox::LBMouseOver&>>(
        list->rowHoverSubscribers, screens->game);
    ASSERT_NE(slotBinder, nullptr);
    EXPECT_TRUE(slotBinder->member() == &Game::showSlotInfo);

    auto* portrait = screens->find<GUI::Button>(&Windows::newGameWindow, "#2");
    ASSERT_NE(portrait, nullptr);
    const auto* portraitBinder =
        onlyBinder<MemberBinder<Game, bool, const GUI::BaseComponent::MouseOver&>>(
            portrait->mouseOverSubscribers, screens->game);
    ASSERT_NE(portraitBinder, nullptr);
    EXPECT_TRUE(portraitBinder->member() == &Game::onCharacterHover);

    // What the bound handlers would be given.
    std::vector<std::string> events;
    // Clearing deletes the game's binder, so slotBinder points to nothing from here on. It also
    // keeps the made-up hover events below from reaching the game.
    list->rowHoverSubscribers.clear();
    list->rowHoverSubscribers.subscribe(new Recorder<const GUI::ListBox::LBMouseOver&>(
        [&](const GUI::ListBox::LBMouseOver& over) {
            events.push_back("row " + std::to_string(over.index) + (over.entered ? " in" : " out"));
        }));
    // The same holds for portraitBinder, which is gone after this line.
    portrait->mouseOverSubscribers.clear();
    portrait->mouseOverSubscribers.subscribe(new Recorder<const GUI::BaseComponent::MouseOver&>(
        [&](const GUI::BaseComponent::MouseOver& over) {
            events.push_back("portrait " + std::to_string(over.component->tag()) +
                             (over.entered ? " in" : " out"));
        }));
    // Row 5 is entered directly, yet the event must come out of the list's container with index 5.
    // The portrait found as #2 has tag 1, hence "portrait 1" in the expected events.
    list->items()[5]->onMouseEnter();
    list->items()[5]->onMouseLeave();
    portrait->onMouseEnter();
    portrait->onMouseLeave();
    EXPECT_EQ(events, (std::vector<std::string>{"row 5 in", "row 5 out", "portrait 1 in",
                                                "portrait 1 out"}));
    // The recorders write into the local events vector, so they must go before this case ends. The
    // game is then bound again, because later cases of the suite check or use these subscribers.
    list->rowHoverSubscribers.clear();
    bindSlotHover(list->rowHoverSubscribers, screens->game);
    portrait->mouseOverSubscribers.clear();
    bindPortraitHover(portrait->mouseOverSubscribers, screens->game);
}

// Held, an arrow clicks nothing for 0.25 s, then once a frame while 0.05 s have passed.
TEST_F(Screens1024, TheArrowsRepeatWhileHeld) {
    // Only the arrows repeat, so the apply buttons of the two windows are not listed.
    const struct {
        Window window;
        const char* path;
        ClickHandler handler;
    } arrows[] = {{&Windows::repairPanel, "more", &Game::onRepairClick},
                  {&Windows::repairPanel, "less", &Game::onRepairClick},
                  {&Windows::fuelWindow, "more", &Game::onFuelClick},
                  {&Windows::fuelWindow, "less", &Game::onFuelClick}};
    for (const auto& arrow : arrows) {
        SCOPED_TRACE(arrow.path);
        auto* button = screens->find<GUI::Button>(arrow.window, arrow.path);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->autoRepeat);
        EXPECT_EQ(button->repeatDelay, 0.25f);
        EXPECT_EQ(button->repeatInterval, 0.05f);
        int clicks = 0;
        // The game's handler is taken off first, so the repeated clicks are only counted and
        // change no fuel or repair amount.
        button->clickSubscribers.clear();
        button->clickSubscribers.subscribe(
            new Recorder<GUI::Button*>([&](GUI::Button*) { ++clicks; }));
        ASSERT_TRUE(button->onMouseDown());
        // Exactly the delay has passed here and not more, and that must not click yet.
        button->update(0.25f);
        EXPECT_EQ(clicks, 0);
        button->update(0.06f);  // past the delay
        // The update past the delay and the first pass together make one click, so crossing the
        // delay only starts the repeating. After that each frame of 0.06 s exceeds the interval of
        // 0.05 s and gives one click, never two.
        for (int frame = 1; frame <= 3; ++frame) {
            button->update(0.06f);
            EXPECT_EQ(clicks, frame);
        }
        // The button is released while the counter is still subscribed, so nothing the release may
        // trigger reaches the game. The counter refers to a local variable and has to be cleared
        // before the next arrow.
        button->onMouseUp();
        button->clickSubscribers.clear();
        bindClick(button->clickSubscribers, arrow.handler, screens->game);
    }
}

TEST_F(Screens1024, EveryTextShownHasItsGlyphs) {
    size_t texts = 0;
    // The walk calls itself for the children, so it needs a named std::function: a lambda held in
    // an auto variable could not refer to itself in its own initialiser.
    std::function<void(const GUI::BaseComponent&)> visit = [&](const auto& component) {
        if (const auto* text = dynamic_cast<const GUI::StaticText*>(&component)) {
            SCOPED_TRACE(component.name());
            EXPECT_EQ(text->fontName(), "gameFont");
            expectDrawable(text->textRun.text);
            // The comparison counts as 0 or 1, so only texts that are not empty raise the count.
            texts += !text->textRun.text.empty();
        }
        for (const GUI::BaseComponent* child : component.children()) visit(*child);
    };
    for (const auto& [name, screen] : screens->interface->screens()) visit(*screen);
    // Without a lower limit the case would pass even if the walk found no text at all.
    EXPECT_GT(texts, 60u);
}

TEST(ScreenReplaced, TakesTheGamesWindowsInItAlong) {
    const BuiltScreens screens(1024, 768);
    // Adding a screen under a name already in use replaces the old one. This runs on screens of
    // its own, since it would leave the suite's shared set without a garage.
    screens.interface->addScreen("garage", new GUI::BaseComponent);
    const Windows& windows = screens.game->windows;
    EXPECT_EQ(windows.garageWindow, nullptr);
    // The play button and the repair panel were inside the old garage, so their pointers must be
    // cleared with it rather than left dangling. The new garage is not taken over as garageWindow
    // either, while windows in other screens keep their pointers.
    EXPECT_EQ(windows.playButton, nullptr);
    EXPECT_EQ(windows.repairPanel, nullptr);
    EXPECT_NE(windows.mainMenuWindow, nullptr);
    EXPECT_NE(windows.fuelWindow, nullptr);
}
