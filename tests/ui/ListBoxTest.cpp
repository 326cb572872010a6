// The rows of a list box: rebuilding, layout, style, button mode, selection and hover.
#include "ui/ListBox.h"

#include "WidgetFixture.h"

#include <set>
#include <vector>

namespace {

using ListBox = GUI::ListBox;

// Keeps a copy of each event in order of arrival. Its methods are bound to the list's and the
// rows' subscribers.
class Recorder {
public:
    bool onChange(const ListBox::ChangeNotify& event) {
        changes.push_back(event);
        return true;
    }
    bool onHover(const ListBox::LBMouseOver& event) {
        hovers.push_back(event);
        return answer;
    }
    bool onClick(GUI::Button* button) {
        clicks.push_back(button);
        return true;
    }

    std::vector<ListBox::ChangeNotify> changes;
    std::vector<ListBox::LBMouseOver> hovers;
    std::vector<GUI::Button*> clicks;
    // What onHover returns, so that a test can see whether a row hands the subscriber's answer
    // back to its caller.
    bool answer = true;
};

class ListBoxTest : public testing::Test {
protected:
    // The subscribers sit on the list and not on its rows, so they go on working when a test
    // rebuilds the rows.
    ListBoxTest() {
        list.rebuildItems();
        list.changeSubscribers.subscribe(
            new MemberBinder<Recorder, bool, const ListBox::ChangeNotify&>(&recorder,
                                                                           &Recorder::onChange));
        list.rowHoverSubscribers.subscribe(
            new MemberBinder<Recorder, bool, const ListBox::LBMouseOver&>(&recorder,
                                                                          &Recorder::onHover));
    }

    // Also checks that each event names this list and the row now at its index. Events from before
    // a rebuild would fail that, so they must be cleared first.
    std::vector<int32_t> changedIndexes() const {
        std::vector<int32_t> indexes;
        for (const ListBox::ChangeNotify& change : recorder.changes) {
            EXPECT_EQ(change.list, &list);
            EXPECT_EQ(change.row, list.items()[size_t(change.index)]);
            indexes.push_back(change.index);
        }
        return indexes;
    }

    // Read from the rows' own flags rather than the list's index, so it shows every selected row
    // in multiple selection.
    std::set<int32_t> pressedRows() const {
        std::set<int32_t> rows;
        for (size_t i = 0; i < list.items().size(); ++i)
            if (list.items()[i]->pressed) rows.insert(int32_t(i));
        return rows;
    }

    ListBox list;
    Recorder recorder;
};

TEST_F(ListBoxTest, RebuildMakesEightFreshRowsInButtonMode) {
    // All three flags are set to the opposite of what a rebuild leaves, so the checks at the end
    // can tell that it resets them.
    list.selectionMode = true;
    list.multipleSelection = true;
    list.toggle = false;
    list.select(3);
    list.select(4);
    list.rebuildItems();
    ASSERT_EQ(list.items().size(), 8u);
    ASSERT_EQ(list.children().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        // Rows are children of the list in the same order, with nothing else among them.
        EXPECT_EQ(list.children()[i], list.items()[i]);
        EXPECT_EQ(list.items()[i]->list(), &list);
        EXPECT_EQ(list.items()[i]->parent(), &list);
        EXPECT_FALSE(list.items()[i]->pressed);
        EXPECT_EQ(list.items()[i]->textRun.align, 1);
    }
    EXPECT_FALSE(list.selectionMode);
    EXPECT_FALSE(list.multipleSelection);
    EXPECT_TRUE(list.toggle);
    EXPECT_EQ(list.selectedIndex(), -1);
}

TEST_F(ListBoxTest, InButtonModeARowPressNotifiesOnceAndItsReleaseClicks) {
    ListBox::Item* row = list.items()[3];
    row->clickSubscribers.subscribe(
        new MemberBinder<Recorder, bool, GUI::Button*>(&recorder, &Recorder::onClick));
    EXPECT_TRUE(row->onMouseDown());
    EXPECT_TRUE(row->pressed);
    EXPECT_EQ(changedIndexes(), std::vector<int32_t>{3});
    EXPECT_TRUE(row->onMouseUp());
    EXPECT_FALSE(row->pressed);
    EXPECT_TRUE(row->onClick());
    EXPECT_EQ(recorder.clicks, std::vector<GUI::Button*>{row});
    // Still the one notification from the press: neither the release nor the click added another,
    // and in button mode nothing becomes selected.
    EXPECT_EQ(changedIndexes(), std::vector<int32_t>{3});
    EXPECT_EQ(list.selectedIndex(), -1);
}

TEST_F(ListBoxTest, ADisabledRowTakesNoPress) {
    list.items()[2]->enabled = false;
    EXPECT_FALSE(list.items()[2]->onMouseDown());
    EXPECT_FALSE(list.items()[2]->pressed);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(ListBoxTest, SelectionTable) {
    // The rows to press in order, then what must hold after the last press: the rows still
    // pressed, the selected index and the indexes notified.
    struct Case {
        bool toggle, multiple;
        std::vector<int32_t> presses;
        std::set<int32_t> pressed;
        int32_t selected;
        std::vector<int32_t> notifications;
    };
    // In each case the selected index is the lowest pressed row, or -1 when none is left. Pressing
    // 2, 5, 7, 2 with toggle and multiple selection drops 2 again, leaving 5 and 7, so 5 is
    // selected. Dropping a row by pressing it notifies as well, but a row released because another
    // was chosen does not: 5 then 2 in single selection notifies just 5 and 2. A press that
    // changes nothing is silent.
    const Case cases[] = {
        {true, false, {5, 2}, {2}, 2, {5, 2}},
        {true, false, {5, 5}, {}, -1, {5, 5}},
        {false, false, {5, 5}, {5}, 5, {5}},
        {false, false, {5, 2, 2}, {2}, 2, {5, 2}},
        {true, true, {5, 2}, {2, 5}, 2, {5, 2}},
        {true, true, {5, 2, 2}, {5}, 5, {5, 2, 2}},
        {true, true, {2, 5, 7, 2}, {5, 7}, 5, {2, 5, 7, 2}},
        // Without toggle a selected row goes only while another stays selected.
        {false, true, {5, 2, 2}, {5}, 5, {5, 2, 2}},
        {false, true, {5, 2, 2, 5}, {5}, 5, {5, 2, 2}},
        {false, true, {3, 3}, {3}, 3, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "toggle " << c.toggle << " multiple " << c.multiple
                                        << " case " << (&c - cases));
        // The rebuild clears the last case's selection but also resets the mode flags, so they are
        // set after it. Old events go too, as they point at rows that no longer exist.
        list.rebuildItems();
        recorder.changes.clear();
        list.selectionMode = true;
        list.toggle = c.toggle;
        list.multipleSelection = c.multiple;
        for (int32_t index : c.presses) {
            // The press is answered with true even when it leaves the selection as it was.
            EXPECT_TRUE(list.items()[size_t(index)]->onMouseDown());
            // The release keeps a selected row pressed.
            const bool was = list.items()[size_t(index)]->pressed;
            EXPECT_TRUE(list.items()[size_t(index)]->onMouseUp());
            EXPECT_EQ(list.items()[size_t(index)]->pressed, was);
        }
        EXPECT_EQ(pressedRows(), c.pressed);
        EXPECT_EQ(list.selectedIndex(), c.selected);
        EXPECT_EQ(changedIndexes(), c.notifications);
    }
}

TEST_F(ListBoxTest, IndexesOutsideTheRowsAreIgnored) {
    list.selectionMode = true;
    // Both edges are covered: -1 lies just below the first row and 8 just past the last.
    for (int32_t index : {-1, 8, 1000}) {
        list.select(index);
        list.deselect(index);
        EXPECT_FALSE(list.onChange(index));
    }
    EXPECT_TRUE(pressedRows().empty());
    EXPECT_TRUE(recorder.changes.empty());
    // A button that is no row of this list, and null, are both answered with -1.
    GUI::Button stranger;
    EXPECT_EQ(list.indexOf(&stranger), -1);
    EXPECT_EQ(list.indexOf(nullptr), -1);
    EXPECT_EQ(list.indexOf(list.items()[6]), 6);
}

TEST_F(ListBoxTest, ClearSelectionReleasesEveryRowWithoutEvents) {
    list.selectionMode = true;
    // Without this the second select would release the first row, and only one would be left to
    // clear.
    list.multipleSelection = true;
    list.select(1);
    list.select(6);
    // Drops whatever the two selects reported, so an event found later can only come from
    // clearSelection.
    recorder.changes.clear();
    list.clearSelection();
    EXPECT_TRUE(pressedRows().empty());
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(ListBoxTest, RowHoverTellsListRowIndexAndDirection) {
    ListBox::Item* row = list.items()[4];
    EXPECT_TRUE(row->onMouseEnter());
    // Entering was answered with true; now the subscriber refuses, and the row's own answer must
    // follow.
    recorder.answer = false;
    EXPECT_FALSE(row->onMouseLeave());
    ASSERT_EQ(recorder.hovers.size(), 2u);
    for (const ListBox::LBMouseOver& hover : recorder.hovers) {
        EXPECT_EQ(hover.list, &list);
        EXPECT_EQ(hover.row, row);
        EXPECT_EQ(hover.index, 4);
    }
    EXPECT_TRUE(recorder.hovers[0].entered);
    EXPECT_FALSE(recorder.hovers[1].entered);
    GUI::Button stranger;
    // A button outside the list is still reported to the subscribers, with index -1, so they must
    // check the index before using it.
    list.onItemMouseOver({&stranger, true});
    EXPECT_EQ(recorder.hovers.back().index, -1);
}

TEST_F(ListBoxTest, LayoutStacksTheRowsAtRowZerosHeight) {
    list.items()[0]->setSize(120, 30);
    list.copyItemStyle();
    list.layoutItems();
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(list.items()[i]->position().x, 0);
        EXPECT_EQ(list.items()[i]->position().y, 30.0f * float(i));
        // Layout leaves the geometry of every row invalid, including row 0, which stays at 0.
        EXPECT_FALSE(list.items()[i]->isGeometryValid());
    }
    EXPECT_EQ(list.width(), 120);
    // The list takes the size of its stack: 8 rows of 30 are 240 high, and as wide as row 0.
    EXPECT_EQ(list.height(), 240);
}

// A list has no rows until rebuildItems is called. Both calls must cope with the lack of a row 0
// and leave the size at 100 x 100.
TEST(ListBoxWithoutRows, LayoutAndCopyStyleDoNothing) {
    ListBox empty;
    empty.layoutItems();
    empty.copyItemStyle();
    EXPECT_EQ(empty.width(), 100);
    EXPECT_EQ(empty.height(), 100);
    EXPECT_TRUE(empty.children().empty());
}

using ListBoxStyleTest = WidgetTest;

TEST_F(ListBoxStyleTest, CopyItemStyleCopiesImagesColoursFontAndSize) {
    ListBox list;
    list.rebuildItems();
    ListBox::Item* first = list.items()[0];
    first->setImages(element("normal"), element("pressed"), element("hover"), element("disabled"));
    first->colours = {0x010203, 0x040506, 0x070809, 0x0a0b0c};
    first->setFont("mapFont");
    first->textRun.size = 30;
    first->setSize(120, 30);
    list.copyItemStyle();
    // Starts at 1 because row 0 is the source of the copy.
    for (size_t i = 1; i < 8; ++i) {
        const ListBox::Item& row = *list.items()[i];
        EXPECT_EQ(row.images[1].texture, first->images[1].texture);
        EXPECT_EQ(row.images[2].v, first->images[2].v);
        EXPECT_EQ(row.colours, first->colours);
        EXPECT_EQ(row.fontName(), "mapFont");
        EXPECT_EQ(row.textRun.size, 30);
        EXPECT_EQ(row.width(), 120);
        EXPECT_EQ(row.height(), 30);
    }
}

}  // namespace
