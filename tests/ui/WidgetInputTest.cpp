// Mouse input on each kind of widget, directly and through the GUI manager.
#include "ui/Button.h"
#include "ui/ListBox.h"
#include "ui/StaticImage.h"
#include "ui/StaticText.h"

#include "WidgetFixture.h"

#include <functional>
#include <memory>

namespace {

// Counts its calls and answers as told.
template <typename Arg>
class Counter : public SubscriberInterface<bool, Arg> {
public:
    Counter(int& calls, bool answer) : calls_(calls), answer_(answer) {}
    bool call(Arg) override {
        ++calls_;
        return answer_;
    }

private:
    // Held by reference, so the counted int must outlive any call to the subscriber.
    int& calls_;
    bool answer_;
};

// Unscoped, so the table names the operations bare and the trace prints them as numbers, press as
// 0 to leave as 4.
enum Op { press, release, click, enter, leave };

// Calls the handler straight on the component through its base class, without the manager, so one
// table or loop can drive widgets of any type.
bool apply(GUI::BaseComponent& component, Op op) {
    switch (op) {
        case press: return component.onMouseDown();
        case release: return component.onMouseUp();
        case click: return component.onClick();
        case enter: return component.onMouseEnter();
        case leave: return component.onMouseLeave();
    }
    // Reached only by a value outside the five enumerators.
    return false;
}

using WidgetInputTest = WidgetTest;

TEST_F(WidgetInputTest, ButtonInputTable) {
    struct Case {
        bool enabled, pressed, hover;
        Op op;
        bool result, pressedAfter, hoverAfter;
        int clicks, mouseOvers;
    };
    // The first seven rows are enabled: a second press while pressed and a release without a press
    // are refused. The last five are disabled: they answer false, notify nobody and keep even a
    // flag that was already set, as release keeps pressed and leave keeps hover.
    const Case cases[] = {
        {true, false, false, press, true, true, false, 0, 0},
        {true, true, false, press, false, true, false, 0, 0},
        {true, true, false, release, true, false, false, 0, 0},
        {true, false, false, release, false, false, false, 0, 0},
        {true, false, false, click, true, false, false, 1, 0},
        {true, false, false, enter, true, false, true, 0, 1},
        {true, false, true, leave, true, false, false, 0, 1},
        {false, false, false, press, false, false, false, 0, 0},
        {false, true, false, release, false, true, false, 0, 0},
        {false, false, false, click, false, false, false, 0, 0},
        {false, false, false, enter, false, false, false, 0, 0},
        {false, false, true, leave, false, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " op " << c.op);
        // Declared before the button, so the counts outlive the subscribers that refer to them.
        int clicks = 0, mouseOvers = 0;
        GUI::Button button;
        button.clickSubscribers.subscribe(new Counter<GUI::Button*>(clicks, true));
        button.mouseOverSubscribers.subscribe(
            new Counter<const GUI::BaseComponent::MouseOver&>(mouseOvers, true));
        // The flags are set directly, so a row's starting state does not depend on the handlers
        // under test.
        button.enabled = c.enabled;
        button.pressed = c.pressed;
        button.hover = c.hover;
        // Both start away from their reset values, so the checks after a press pass only if the
        // press reset them.
        button.repeatTimer = 0.5f;
        button.repeating = true;
        EXPECT_EQ(apply(button, c.op), c.result);
        EXPECT_EQ(button.pressed, c.pressedAfter);
        EXPECT_EQ(button.hover, c.hoverAfter);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(mouseOvers, c.mouseOvers);
        // Refused presses, on a pressed or a disabled button, are left out: the table claims
        // nothing about their repeat state.
        if (c.op == press && c.result) {
            // A new press starts the repeat over.
            EXPECT_FALSE(button.repeating);
            EXPECT_EQ(button.repeatTimer, 0);
        }
    }
}

TEST_F(WidgetInputTest, ClickAnswersWhatTheSubscribersAnswer) {
    int first = 0, second = 0;
    GUI::Button button;
    // With no subscribers nobody handles the click, so the answer is false.
    EXPECT_FALSE(button.onClick());
    button.clickSubscribers.subscribe(new Counter<GUI::Button*>(first, false));
    EXPECT_FALSE(button.onClick());
    button.clickSubscribers.subscribe(new Counter<GUI::Button*>(second, true));
    EXPECT_TRUE(button.fireClick());
    // The first subscriber heard the second onClick and the fireClick, 1 + 1 = 2; the other joined
    // in time for fireClick only.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

TEST_F(WidgetInputTest, TextsImagesAndListsHandleNoPressReleaseOrClick) {
    std::vector<std::unique_ptr<GUI::BaseComponent>> widgets;
    widgets.push_back(std::make_unique<GUI::StaticText>());
    widgets.push_back(std::make_unique<GUI::StaticImage>());
    widgets.push_back(std::make_unique<GUI::ListBox>());
    for (auto& widget : widgets) {
        int mouseOvers = 0;
        widget->mouseOverSubscribers.subscribe(
            new Counter<const GUI::BaseComponent::MouseOver&>(mouseOvers, false));
        for (Op op : {press, release, click}) EXPECT_FALSE(apply(*widget, op));
        EXPECT_FALSE(apply(*widget, enter));
        EXPECT_FALSE(apply(*widget, leave));
        // One call from enter and one from leave; press, release and click add none.
        EXPECT_EQ(mouseOvers, 2);
    }
}

// The button spans 10 to 50 across and 10 to 30 down in a root of 200 by 200, so (20, 20) hits it
// and (150, 150) hits the root alone.
class ManagedButtonTest : public WidgetTest {
protected:
    // The base constructor has already loaded the skin, so the elements can be looked up here.
    ManagedButtonTest() {
        root->setSize(200, 200);
        button->setPosition(10, 10);
        button->setSize(40, 20);
        button->setImages(element("normal"), element("pressed"), element("hover"),
                          element("disabled"));
        button->clickSubscribers.subscribe(new Counter<GUI::Button*>(clicks, true));
        root->addChild(button);
        manager.setRoot(root);
    }
    // Runs before the members and the base are destroyed, so the tree goes while the click count
    // and the manager still exist.
    ~ManagedButtonTest() override { delete root; }

    GUI::BaseComponent* root = new GUI::BaseComponent;
    GUI::Button* button = new GUI::Button;
    int clicks = 0;
};

TEST_F(ManagedButtonTest, AClickFiresOnce) {
    // Presses and releases carry no position, so the move has to come first to put the pointer
    // over the button.
    manager.onMouseMove(20, 20);
    EXPECT_TRUE(button->hover);
    manager.onMouseDown(1);
    EXPECT_TRUE(button->pressed);
    manager.onMouseUp(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->pressed);
}

TEST_F(ManagedButtonTest, PressDragOffAndReleaseFiresNoClickAndTheButtonIsNormalAgain) {
    manager.onMouseMove(20, 20);
    manager.onMouseDown(1);
    manager.onMouseMove(150, 150);
    manager.onMouseUp(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->pressed);
    EXPECT_FALSE(button->hover);
    root->drawTree(&manager.drawer());
    // Both coordinates are needed: "normal" shares its left edge with "hover" and its top edge
    // with "pressed".
    EXPECT_EQ(button->currentImage().u, element("normal").u);
    EXPECT_EQ(button->currentImage().v, element("normal").v);
}

TEST_F(ManagedButtonTest, AFocusedButtonAndItsAncestorsTakeAKeyAndNothingChanges) {
    manager.onMouseMove(20, 20);
    manager.onMouseDown(1);
    manager.onMouseUp(1);
    // The key checks below mean nothing unless the click gave the button the focus, so the test
    // stops here otherwise.
    ASSERT_EQ(manager.focused(), button);
    // Drawn before the key, so that a key that invalidated the geometry would show in the last two
    // checks.
    root->drawTree(&manager.drawer());
    const uint32_t colour = button->currentColour();
    EXPECT_FALSE(button->onKey(13));
    EXPECT_FALSE(root->onKey(13));
    manager.onKey(13);
    EXPECT_EQ(manager.focused(), button);
    // Still the one click made by the mouse above; the key adds none.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->pressed);
    EXPECT_TRUE(button->hover);
    EXPECT_EQ(button->currentColour(), colour);
    EXPECT_TRUE(button->isGeometryValid());
    EXPECT_TRUE(root->isGeometryValid());
}

}  // namespace
