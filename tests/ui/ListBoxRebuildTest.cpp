// Rebuilding a list whose row the manager holds as hovered, pressed and focused.
#include "ui/ListBox.h"

#include "WidgetFixture.h"

namespace {

using ListBoxRebuildTest = WidgetTest;

TEST_F(ListBoxRebuildTest, NoFreedRowIsTouchedAfterwards) {
    auto* root = new GUI::BaseComponent;
    root->setSize(300, 300);
    auto* list = new GUI::ListBox;
    root->addChild(list);
    list->rebuildItems();
    // Row 0 sets the pattern: once its size is copied and laid out, row i covers y from 30 * i, so
    // y 70 falls in row 2 (60 to 90).
    list->items()[0]->setSize(120, 30);
    list->copyItemStyle();
    list->layoutItems();
    int hovers = 0;
    struct Hover : SubscriberInterface<bool, const GUI::ListBox::LBMouseOver&> {
        explicit Hover(int& calls) : calls(calls) {}
        bool call(const GUI::ListBox::LBMouseOver&) override { return ++calls, true; }
        int& calls;
    };
    list->rowHoverSubscribers.subscribe(new Hover(hovers));
    manager.setRoot(root);

    manager.onMouseMove(10, 70);  // row 2
    manager.onMouseDown(1);
    ASSERT_EQ(manager.hovered(), list->items()[2]);
    ASSERT_EQ(manager.pressed(), list->items()[2]);
    ASSERT_EQ(manager.focused(), list->items()[2]);
    EXPECT_EQ(hovers, 1);

    // Destroys the rows while the manager still points at one, so all three pointers must be
    // cleared.
    list->rebuildItems();
    EXPECT_EQ(manager.hovered(), nullptr);
    EXPECT_EQ(manager.pressed(), nullptr);
    EXPECT_EQ(manager.focused(), nullptr);

    // The new rows start without the old size, so styling and layout are repeated.
    list->items()[0]->setSize(120, 30);
    list->copyItemStyle();
    list->layoutItems();
    manager.onMouseMove(10, 100);  // row 3 of the new rows
    // Release, key, press, update and draw follow in turn, so that a leftover pointer to an old
    // row would be used.
    manager.onMouseUp(1);
    manager.onKey(13);
    manager.onMouseDown(1);
    manager.onMouseUp(1);
    manager.onKey(13);
    root->update(0.1f);
    root->drawTree(&manager.drawer());
    EXPECT_EQ(manager.hovered(), list->items()[3]);
    // One hover for row 2 and one for the new row 3; the rebuild itself reported none.
    EXPECT_EQ(hovers, 2);
    EXPECT_EQ(list->children().size(), 8u);
    delete root;
}

}  // namespace
