#pragma once

#include "ui/BaseComponent.h"
#include "ui/Button.h"
#include "ui/Subscribers.h"

#include <cstdint>
#include <vector>

namespace GUI {

// A column of button-like rows, its children, that either act as buttons or stay pressed as a
// selection.
class ListBox : public BaseComponent {
public:
    static constexpr int32_t rowCount = 8;

    class Item;

    struct ChangeNotify {
        ListBox* list;
        Item* row;
        int32_t index;
    };
    struct LBMouseOver {
        ListBox* list;
        BaseComponent* row;
        int32_t index;  // -1 when the component is not one of the list's rows
        bool entered;
    };

    ListBox() = default;
    ~ListBox() override;

    // True when a change subscriber handled it.
    virtual bool onChange(int32_t index);

    // Replaces the rows by eight new ones in button mode, nothing selected.
    void rebuildItems();
    // Row 0's style onto every other row.
    void copyItemStyle();
    // Stacks the rows at row 0's height and sizes the list around them.
    void layoutItems();
    // Indexes outside the rows are ignored.
    void select(int32_t index);
    void deselect(int32_t index);
    // Releases every selected row without an event.
    void clearSelection();
    // -1 when the component is not a row of this list.
    int32_t indexOf(const BaseComponent* row) const;

    void onItemMouseDown(Item* row);
    bool onItemMouseOver(const MouseOver& event);

    const std::vector<Item*>& items() const { return rows_; }
    // The lowest selected row, -1 when none.
    int32_t selectedIndex() const { return selectedIndex_; }

    SubscriberContainer<bool, const ChangeNotify&> changeSubscribers;
    SubscriberContainer<bool, const LBMouseOver&> rowHoverSubscribers;
    bool toggle = true;  // pressing a selected row deselects it
    bool multipleSelection = false;
    bool selectionMode = true;  // false: the rows act as buttons

private:
    bool validIndex(int32_t index) const { return index >= 0 && size_t(index) < rows_.size(); }
    // -1 when none.
    int32_t lowestSelected(int32_t except = -1) const;

    std::vector<Item*> rows_;
    int32_t selectedIndex_ = -1;
};

// A row of a list: a button whose press goes to the list.
class ListBox::Item : public Button {
public:
    explicit Item(ListBox* list) : list_(list) {}

    bool onMouseDown() override;
    // In selection mode the row stays pressed: it is selected.
    bool onMouseUp() override;

    ListBox* list() const { return list_; }

private:
    ListBox* list_;  // not owned
};

}  // namespace GUI
