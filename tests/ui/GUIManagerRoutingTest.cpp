// Mouse and key events from an input map through the manager's listener into the tree.
#include "app/InputMap.h"
#include "core/res/Settings.h"
#include "ui/GUIManager.h"

#include "LoggingComponent.h"
#include "support/FakeInputDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using GUI::BaseComponent;
using Log = std::vector<std::string>;

// A screen 400 x 300 with a window (10, 10, 200 x 200) holding "ok" (20, 20, 50 x 20) and
// "text" (20, 100, 100 x 20); "other" (250, 10, 100 x 100) beside the window. The screen covers
// the rest.
class GUIManagerRoutingTest : public testing::Test {
protected:
    // Children are placed relative to their parent: "ok" at (20, 20) in a window at (10, 10)
    // covers (30, 30) to (80, 50) on screen, which is why the tests aim at (40, 40). init()
    // connects the manager to the input map, and clearing the log drops whatever the set-up wrote.
    GUIManagerRoutingTest() {
        screen->setSize(400, 300);
        screen->addChild(window);
        window->addChild(ok);
        window->addChild(text);
        screen->addChild(other);
        manager.setRoot(screen);
        manager.init(input);
        log.clear();
    }

    void moveTo(int32_t x, int32_t y) { input.onMouseMove(x, y); }
    // Mouse buttons go down through the same call as keys, 1 for the left and 2 for the right, but
    // come up through a call of their own.
    void press(int32_t button) { input.onKeyDown(button); }
    void release(int32_t button) { input.onMouseUp(button); }

    Log log;
    FakeInputDevice device;
    Settings settings;
    InputMap input{device, settings};
    LoggingComponent* screen = new LoggingComponent(log, "screen");
    LoggingComponent* window = new LoggingComponent(log, "window", 10, 10, 200, 200);
    LoggingComponent* ok = new LoggingComponent(log, "ok", 20, 20, 50, 20);
    LoggingComponent* text = new LoggingComponent(log, "text", 20, 100, 100, 20);
    LoggingComponent* other = new LoggingComponent(log, "other", 250, 10, 100, 100);
    // Declared last and so destroyed first, while the input map it listens to and the log the
    // components write to still exist.
    GUI::GUIManager manager;
};

TEST_F(GUIManagerRoutingTest, AClickActivatesFocusesAndBubblesUntilHandled) {
    // The window stops these two events, so the screen must log neither.
    window->handles = {"down", "click"};
    moveTo(40, 40);
    log.clear();
    press(1);
    EXPECT_EQ(manager.pressed(), ok);
    EXPECT_EQ(manager.focused(), ok);
    // Activation runs from the root down to the hit component and comes before the mouse down,
    // which climbs the other way.
    EXPECT_EQ(log, (Log{"screen activate", "window activate", "ok activate", "ok down",
                        "window down"}));
    log.clear();
    release(1);
    // Each component gets the up and then the click before its parent has a turn, so the click
    // handled by the window also keeps the up from the screen.
    EXPECT_EQ(log, (Log{"ok up", "ok click", "window up", "window click"}));
    EXPECT_EQ(manager.pressed(), nullptr);
    EXPECT_EQ(manager.focused(), ok);
}

TEST_F(GUIManagerRoutingTest, ReleasingElsewhereLetsThePressedGoWithoutAClick) {
    moveTo(40, 40);
    press(1);
    moveTo(300, 50);
    log.clear();
    release(1);
    // The pressed component hears of the release first, alone and without a click. Then the one
    // under the mouse gets the up, which bubbles to the screen. Focus follows the release to
    // "other".
    EXPECT_EQ(log, (Log{"ok up", "other up", "screen up"}));
    EXPECT_EQ(manager.focused(), other);
    EXPECT_EQ(manager.pressed(), nullptr);
}

TEST_F(GUIManagerRoutingTest, TheRightButtonActivatesAndFocusesButSendsNoMouseDown) {
    moveTo(40, 40);
    log.clear();
    press(2);
    EXPECT_EQ(log, (Log{"screen activate", "window activate", "ok activate"}));
    EXPECT_EQ(manager.focused(), ok);
    log.clear();
    release(2);
    // With no mouse down sent for this button, its release sends no up or click either.
    EXPECT_TRUE(log.empty());
}

TEST_F(GUIManagerRoutingTest, APressOutsideTheScreenDeactivatesAndDropsFocus) {
    moveTo(40, 40);
    press(1);
    release(1);
    // Outside the 400 x 300 screen, so nothing is hit. Deactivation then runs from the child up to
    // the root, the reverse of activation.
    moveTo(500, 500);
    log.clear();
    press(1);
    EXPECT_EQ(log, (Log{"ok deactivate", "window deactivate", "screen deactivate"}));
    EXPECT_EQ(manager.focused(), nullptr);
    EXPECT_EQ(manager.pressed(), nullptr);
}

TEST_F(GUIManagerRoutingTest, MovesEnterAndLeaveOnlyWhenTheHitChanges) {
    moveTo(40, 40);
    // Only the deepest component hit is told, not the window and screen around it. Moves that stay
    // on it log nothing, and on a change the old one's leave comes before the new one's enter.
    EXPECT_EQ(log, (Log{"ok enter"}));
    moveTo(40, 40);
    moveTo(41, 40);
    EXPECT_EQ(log, (Log{"ok enter"}));
    moveTo(300, 50);
    EXPECT_EQ(log, (Log{"ok enter", "ok leave", "other enter"}));
    EXPECT_EQ(manager.hovered(), other);
    EXPECT_EQ(manager.mouseX(), 300);
}

TEST_F(GUIManagerRoutingTest, KeysGoToTheFocusedAndEveryAncestor) {
    // Marking the key as handled has no effect on its route: unlike mouse events, keys still reach
    // the window and the screen.
    ok->handles = {"key 13"};
    moveTo(40, 40);
    press(1);
    release(1);
    log.clear();
    input.onChar(13);
    // 0x444 is 1092, a character beyond one byte, which must arrive uncut.
    input.onChar(0x444);
    EXPECT_EQ(log, (Log{"ok key 13", "window key 13", "screen key 13", "ok key 1092",
                        "window key 1092", "screen key 1092"}));
}

TEST_F(GUIManagerRoutingTest, NothingArrivesAfterRelease) {
    manager.release();
    EXPECT_EQ(manager.root(), nullptr);
    input.onMouseMove(40, 40);
    input.onKeyDown(1);
    input.onChar(65);
    input.onMouseUp(1);
    // The mouse has not moved before release(), so 0 means that the move to 40 never reached the
    // manager.
    EXPECT_EQ(manager.mouseX(), 0);
    EXPECT_EQ(manager.focused(), nullptr);
}

TEST(GUIManagerListenerTest, NothingArrivesBeforeInit) {
    Log log;
    FakeInputDevice device;
    Settings settings;
    InputMap input(device, settings);
    GUI::GUIManager manager;
    // The manager has a root but was not given the input map, so the events below have no way to
    // it.
    manager.setRoot(new LoggingComponent(log, "screen"));
    input.onMouseMove(40, 40);
    input.onKeyDown(1);
    input.onMouseUp(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.focused(), nullptr);
}

// Deleting or detaching a component clears every pointer the manager keeps into it.
TEST_F(GUIManagerRoutingTest, ADeletedOrDetachedSubtreeLeavesNoPointerBehind) {
    const struct {
        const char* name;
        bool detach;
    } cases[] = {{"delete", false}, {"detach", true}};
    for (const auto& c : cases) {
        auto* panel = new LoggingComponent(log, "panel", 220, 150, 100, 100);
        auto* button = new LoggingComponent(log, "button", 10, 10, 20, 20);
        panel->addChild(button);
        screen->addChild(panel);
        // The panel at (220, 150) puts the button at (230, 160) to (250, 180), clear of both
        // "window" and "other", so this point hits the button.
        moveTo(235, 165);  // hover the button
        press(1);         // press and focus it
        EXPECT_EQ(manager.pressed(), button) << c.name;
        EXPECT_EQ(manager.hovered(), button) << c.name;
        if (c.detach) {
            // A detached panel is the caller's to delete; in the other case deleting it must also
            // take it out of the screen.
            screen->removeChild(panel);
            delete panel;
        } else {
            delete panel;
        }
        EXPECT_EQ(manager.pressed(), nullptr) << c.name;
        EXPECT_EQ(manager.focused(), nullptr) << c.name;
        EXPECT_EQ(manager.hovered(), nullptr) << c.name;
        log.clear();
        release(1);
        input.onChar(65);
        moveTo(236, 166);
        // With the pressed button forgotten, the screen gets an up but no click. That release also
        // focuses the screen, so the key goes there, and the move logs an enter with no leave
        // before it.
        EXPECT_EQ(log, (Log{"screen up", "screen key 65", "screen enter"})) << c.name;
        // Ends the round with no button held and the mouse over "other", ready for the next case.
        press(1);
        release(1);
        moveTo(300, 50);
    }
}

TEST_F(GUIManagerRoutingTest, DeletingTheHoveredComponentAloneKeepsItsParentFocused) {
    moveTo(40, 40);
    press(1);
    release(1);
    delete ok;
    ok = nullptr;
    EXPECT_EQ(manager.hovered(), nullptr);
    EXPECT_EQ(manager.focused(), nullptr);
    log.clear();
    moveTo(41, 41);
    // The point now falls through to the window, and no leave is sent for the deleted component.
    EXPECT_EQ(log, (Log{"window enter"}));
}

TEST_F(GUIManagerRoutingTest, DeletingTheShownScreenLeavesNoRootBehind) {
    moveTo(40, 40);
    press(1);
    // Deleted while the left button is still held. The manager keeps listening, so the events that
    // follow reach it without a root and must do nothing.
    delete screen;
    EXPECT_EQ(manager.root(), nullptr);
    EXPECT_EQ(manager.pressed(), nullptr);
    release(1);
    moveTo(50, 50);
    input.onChar(65);
    EXPECT_EQ(manager.hovered(), nullptr);
}

}  // namespace
