/*
 * Turns presses on a column of rows into either plain button clicks or a kept selection. A row
 * passes its press to onItemMouseDown, which selects or deselects it, and onChange then tells the
 * subscribers. The pressed flags of the rows are the selection itself; selectedIndex_ is derived
 * from them and updated before the event goes out. rebuildItems has to run before the style and
 * layout calls, which take row 0 as their model.
 */
#include "ui/ListBox.h"

#include <algorithm>

namespace GUI {

bool ListBox::Item::onMouseDown() {
    if (!enabled) return false;
    if (list_) list_->onItemMouseDown(this);
    return true;
}

// In selection mode the button's own release handling is skipped, leaving the pressed flag to the
// list.
bool ListBox::Item::onMouseUp() {
    if (list_ && list_->selectionMode) return true;
    return Button::onMouseUp();
}

ListBox::~ListBox() = default;

bool ListBox::onChange(int32_t index) {
    if (!validIndex(index)) return false;
    return changeSubscribers.notify({this, rows_[size_t(index)], index});
}

void ListBox::rebuildItems() {
    for (Item* row : rows_) {
        removeChild(row);
        delete row;
    }
    rows_.clear();
    for (int32_t i = 0; i < rowCount; ++i) {
        auto* row = new Item(this);
        row->mouseOverSubscribers.subscribe(
            new MemberBinder<ListBox, bool, const MouseOver&>(this, &ListBox::onItemMouseOver));
        rows_.push_back(row);
        addChild(row);
    }
    // Set anew on each rebuild, so a caller that wants selection mode must ask for it afterwards.
    toggle = true;
    multipleSelection = false;
    selectionMode = false;
    clearSelection();
}

void ListBox::copyItemStyle() {
    if (rows_.empty()) return;
    for (size_t i = 1; i < rows_.size(); ++i) rows_[i]->copyStyle(*rows_[0]);
}

// A first row of 120 x 30 puts the eight rows at 0, 30 and so on to 210, and makes the list 120 x
// 240.
void ListBox::layoutItems() {
    if (rows_.empty()) return;
    const float rowHeight = rows_[0]->height();
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->setPosition(0, float(i) * rowHeight);
    setSize(rows_[0]->width(), float(rows_.size()) * rowHeight);
}

int32_t ListBox::indexOf(const BaseComponent* row) const {
    const auto found = std::find(rows_.begin(), rows_.end(), row);
    return found == rows_.end() ? -1 : int32_t(found - rows_.begin());
}

// With rows 2 and 5 pressed this gives 2, or 5 when 2 is excepted.
int32_t ListBox::lowestSelected(int32_t except) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->pressed && int32_t(i) != except) return int32_t(i);
    return -1;
}

// A row already selected sends no event, and neither do the rows released to make way for this
// one.
void ListBox::select(int32_t index) {
    if (!validIndex(index) || rows_[size_t(index)]->pressed) return;
    if (!multipleSelection) clearSelection();
    rows_[size_t(index)]->pressed = true;
    rows_[size_t(index)]->invalidate();
    selectedIndex_ = lowestSelected();
    onChange(index);
}

void ListBox::deselect(int32_t index) {
    if (!validIndex(index) || !rows_[size_t(index)]->pressed) return;
    rows_[size_t(index)]->pressed = false;
    rows_[size_t(index)]->invalidate();
    selectedIndex_ = multipleSelection ? lowestSelected() : -1;
    onChange(index);
}

void ListBox::clearSelection() {
    for (Item* row : rows_) {
        if (!row->pressed) continue;
        row->pressed = false;
        row->invalidate();
    }
    // Nothing stays selected, so no index may name a row.
    selectedIndex_ = -1;
}

void ListBox::onItemMouseDown(Item* row) {
    const int32_t index = indexOf(row);
    if (index < 0) return;
    if (!selectionMode) {
        // Named with its class, because the row's own override would lead straight back here.
        row->Button::onMouseDown();
        onChange(index);
        return;
    }
    if (!row->pressed) {
        select(index);
    } else if (toggle) {
        deselect(index);
    } else if (multipleSelection) {
        // With toggle off, a selected row is released only while another stays selected, so a
        // press cannot empty the selection.
        const int32_t other = lowestSelected(index);
        if (other < 0) return;
        selectedIndex_ = other;
        deselect(index);
    }
}

bool ListBox::onItemMouseOver(const MouseOver& event) {
    return rowHoverSubscribers.notify(
        {this, event.component, indexOf(event.component), event.entered});
}

}  // namespace GUI
