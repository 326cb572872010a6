/*
 * Checks the component tree: hit testing, drawing, activation, scale, and the moving and removal
 * of children. Most tests build a small tree with addChild(), act on one component and compare the
 * outcome with the order of the children or with a Log. That log is shared by the
 * LoggingComponents of a test, so its lines show the order of calls across the whole tree. The
 * order of children matters throughout: later ones are drawn later and are hit first, and
 * activation moves a component to the end.
 */
#include "ui/BaseComponent.h"

#include "LoggingComponent.h"

#include <gtest/gtest.h>

namespace {

using GUI::BaseComponent;
using Log = std::vector<std::string>;

// Gives the names in child order, from the rearmost to the frontmost.
std::vector<std::string> namesOf(const BaseComponent& parent) {
    std::vector<std::string> names;
    for (const BaseComponent* child : parent.children()) names.push_back(child->name());
    return names;
}

// A root 200 x 200 at (10, 10) with: "a" (0,0 50x50), "b" (30,30 50x50) over "a", "outside"
// (300,300) beyond the root, and "hidden" (invisible, with a child) over everything.
class HitTestTree : public testing::Test {
protected:
    HitTestTree() {
        root.setPosition(10, 10);
        root.setSize(200, 200);
        root.addChild(a);
        root.addChild(b);
        root.addChild(outside);
        root.addChild(hidden);
        hidden->addChild(hiddenChild);
        hidden->setVisible(false);
    }

    // Declared first, as members are built in this order and destroyed in reverse: the log exists
    // before the components that are given it and outlives root.
    Log log;
    BaseComponent root;
    LoggingComponent* a = new LoggingComponent(log, "a", 0, 0, 50, 50);
    LoggingComponent* b = new LoggingComponent(log, "b", 30, 30, 50, 50);
    LoggingComponent* outside = new LoggingComponent(log, "outside", 300, 300, 50, 50);
    LoggingComponent* hidden = new LoggingComponent(log, "hidden", 0, 0, 200, 200);
    LoggingComponent* hiddenChild = new LoggingComponent(log, "hiddenChild", 0, 0, 200, 200);
};

TEST_F(HitTestTree, FindsTheTopmostComponentWithInclusiveEdges) {
    const struct {
        float x, y;
        const BaseComponent* expected;
    } cases[] = {
        {10, 10, a},        // top-left corner of root and "a"
        {60, 60, b},        // right/bottom edge of "a", inside "b": "b" is later
        {39, 39, a},        // only "a"
        {90, 90, b},        // right and bottom edge of "b"
        {90.01f, 90, &root},  // just right of "b"
        {210, 210, &root},  // root's own bottom-right edge
        {211, 100, nullptr},  // outside the root
        {315, 315, nullptr},  // inside "outside" but outside its parent
        {9.99f, 50, nullptr},
    };
    // Points are absolute while positions are relative to the parent: with root at (10, 10), "a"
    // covers 10 to 60 and "b" 40 to 90 on both axes. "hidden" spans all of root and is the last
    // child, so it would win each hit inside root if it were not skipped.
    for (const auto& c : cases)
        EXPECT_EQ(root.hitTest({c.x, c.y}), c.expected) << c.x << ", " << c.y;
}

TEST_F(HitTestTree, AHiddenSubtreeIsNeitherHitNorDrawnAndKeepsItsFlags) {
    // (200, 200) lies within "hidden" and its child but clear of "a" and "b", so the hit falls
    // through to root.
    EXPECT_EQ(root.hitTest({200, 200}), &root);
    log.clear();
    root.drawTree(nullptr);
    // The search text also matches lines of "hiddenChild".
    for (const std::string& line : log) EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
    EXPECT_FALSE(hidden->isVisible());
    // Hiding a parent does not touch the child's own flag. The child's geometry stays invalid
    // because drawing never reached it to rebuild it.
    EXPECT_TRUE(hiddenChild->isVisible());
    EXPECT_FALSE(hiddenChild->isGeometryValid());
}

TEST(BaseComponentTest, DrawTreeRebuildsOnlyInvalidComponentsAndDrawsParentsFirst) {
    Log log;
    LoggingComponent root(log, "root");
    root.addChild(new LoggingComponent(log, "one"));
    root.addChild(new LoggingComponent(log, "two"));
    root.drawTree(nullptr);
    EXPECT_EQ(log, (Log{"root rebuild", "root draw", "one rebuild", "one draw", "two rebuild",
                        "two draw"}));
    // The first pass left every geometry valid, so the second one draws without a rebuild.
    log.clear();
    root.drawTree(nullptr);
    EXPECT_EQ(log, (Log{"root draw", "one draw", "two draw"}));
}

TEST(BaseComponentTest, FindChildLooksAtDirectChildrenOnlyAndTakesTheFirst) {
    BaseComponent root;
    auto* first = new BaseComponent;
    auto* second = new BaseComponent;
    auto* grandchild = new BaseComponent;
    first->setName("same");
    second->setName("same");
    grandchild->setName("deep");
    root.addChild(first);
    root.addChild(second);
    first->addChild(grandchild);
    EXPECT_EQ(root.findChild("same"), first);
    EXPECT_EQ(root.findChild("deep"), nullptr);
    // A name has to match as a whole; a leading part of it is not enough.
    EXPECT_EQ(root.findChild("sam"), nullptr);
}

TEST(BaseComponentTest, NestedActivationDeactivatesOtherSubtreesAndBringsTheChainToFront) {
    Log log;
    LoggingComponent root(log, "root");
    auto* left = new LoggingComponent(log, "left");
    auto* leftChild = new LoggingComponent(log, "leftChild");
    auto* right = new LoggingComponent(log, "right");
    auto* rightChild = new LoggingComponent(log, "rightChild");
    auto* last = new LoggingComponent(log, "last");
    root.addChild(left);
    left->addChild(leftChild);
    root.addChild(right);
    right->addChild(rightChild);
    right->addChild(new LoggingComponent(log, "rightLast"));
    root.addChild(last);

    // Activating the innermost component activates its ancestors too, from the root down. "left"
    // moves from first to last among the root's children.
    leftChild->setActive(true);
    EXPECT_EQ(log, (Log{"root activate", "left activate", "leftChild activate"}));
    EXPECT_EQ(namesOf(root), (std::vector<std::string>{"right", "last", "left"}));

    log.clear();
    // The root is on both the old and the new chain, so it stays active and logs nothing. The old
    // chain is switched off first, innermost component first, and then the new one is switched on
    // from the outside in.
    rightChild->setActive(true);
    // Only the components that were active are told they are not any more.
    EXPECT_EQ(log, (Log{"leftChild deactivate", "left deactivate", "right activate",
                        "rightChild activate"}));
    EXPECT_EQ(namesOf(root), (std::vector<std::string>{"last", "left", "right"}));
    // The move to the front happens at each level of the chain, so "rightChild" also passes its
    // sibling.
    EXPECT_EQ(namesOf(*right), (std::vector<std::string>{"rightLast", "rightChild"}));
    EXPECT_TRUE(root.isActive());
    EXPECT_FALSE(left->isActive());
    // The result is the root's direct child on the active chain, not the innermost active
    // component.
    EXPECT_EQ(root.findActiveChild(), right);

    log.clear();
    // Deactivating the root takes the whole active chain with it, children before parents.
    root.setActive(false);
    EXPECT_EQ(log, (Log{"rightChild deactivate", "right deactivate", "root deactivate"}));
}

TEST(BaseComponentTest, ABackgroundWithoutBringToFrontStaysBehind) {
    BaseComponent root;
    auto* background = new BaseComponent;
    auto* window = new BaseComponent;
    background->setBringToFrontOnActivate(false);
    root.addChild(background);
    root.addChild(window);
    // Activation would normally put the background last, where it would be drawn over the window
    // and take its hits.
    background->setActive(true);
    EXPECT_EQ(root.children(), (std::vector<BaseComponent*>{background, window}));
}

TEST(BaseComponentTest, AnEqualSizeNeitherResizesNorInvalidates) {
    Log log;
    LoggingComponent component(log, "c", 0, 0, 40, 30);
    component.drawTree(nullptr);
    log.clear();
    // The size equals the one given to the constructor, so no resize is reported and the geometry
    // from drawTree() stays valid.
    component.setSize(40, 30);
    EXPECT_TRUE(component.isGeometryValid());
    EXPECT_TRUE(log.empty());
    component.setSize(40, 31);
    EXPECT_FALSE(component.isGeometryValid());
    EXPECT_EQ(log, (Log{"c resize"}));
}

TEST(BaseComponentTest, ScaleIsMultipliedDownAndNeverChangesTheHitArea) {
    BaseComponent window;
    auto* child = new BaseComponent;
    window.addChild(child);
    window.setScale(0.5f);
    child->setScale(0.5f);
    child->setPosition(10, 20);
    // The child's own 0.5 times the window's 0.5.
    EXPECT_FLOAT_EQ(child->getAbsoluteScale(), 0.25f);
    EXPECT_EQ(window.hitTest({50, 60}), child);
    // The offset of 10 is not scaled by the window's 0.5 either, which would give 5.
    EXPECT_EQ(child->getAbsolutePosition().x, 10);
}

TEST(BaseComponentTest, AddChildMovesAParentedComponentAndRefusesLoops) {
    BaseComponent first, second;
    auto* child = new BaseComponent;
    auto* grandchild = new BaseComponent;
    first.addChild(child);
    child->addChild(grandchild);
    EXPECT_TRUE(second.addChild(child));
    EXPECT_TRUE(first.children().empty());
    EXPECT_EQ(child->parent(), &second);
    // "child" is the parent of "grandchild", so this would close a loop, as would adding a
    // component to itself. Both calls return false and leave the tree as it was.
    EXPECT_FALSE(grandchild->addChild(child));
    EXPECT_FALSE(child->addChild(child));
    EXPECT_EQ(child->parent(), &second);
    EXPECT_EQ(grandchild->parent(), child);
}

TEST(BaseComponentTest, RemoveChildAndDestructionKeepTheTreeConsistent) {
    BaseComponent root;
    auto* a = new BaseComponent;
    auto* b = new BaseComponent;
    auto* c = new BaseComponent;
    root.addChild(a);
    root.addChild(b);
    root.addChild(c);
    // Children of its own make the deletion of "b" cover a component with a subtree, not just a
    // leaf.
    b->addChild(new BaseComponent);
    b->addChild(new BaseComponent);
    // "c" is a sibling of "a", not its child, so the call is refused and "c" stays under root.
    EXPECT_FALSE(a->removeChild(c));
    // A deleted component takes itself out of its parent's list, so root is left without a
    // dangling pointer.
    delete b;
    EXPECT_EQ(root.children(), (std::vector<BaseComponent*>{a, c}));
    EXPECT_TRUE(root.removeChild(a));
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(root.children(), (std::vector<BaseComponent*>{c}));
    // A removed child no longer belongs to the tree, so the test has to delete it.
    delete a;
}

TEST(BaseComponentTest, MouseEnterAndLeaveNotifyTheMouseOverSubscribers) {
    struct Watcher {
        bool seen(const BaseComponent::MouseOver& event) {
            events.push_back(event.entered);
            component = event.component;
            // The answer differs between entering and leaving, which shows that onMouseEnter() and
            // onMouseLeave() pass the subscriber's result back.
            return event.entered;
        }
        std::vector<bool> events;
        BaseComponent* component = nullptr;
    } watcher;
    // Declared after the watcher and so destroyed before it, since the subscriber holds a pointer
    // to the watcher.
    BaseComponent component;
    component.mouseOverSubscribers.subscribe(
        new MemberBinder<Watcher, bool, const BaseComponent::MouseOver&>(&watcher, &Watcher::seen));
    EXPECT_TRUE(component.onMouseEnter());
    EXPECT_FALSE(component.onMouseLeave());
    EXPECT_EQ(watcher.events, (std::vector<bool>{true, false}));
    EXPECT_EQ(watcher.component, &component);
}

}  // namespace
