/*
 * Turns the constant screen tables into live component trees and links them to the game. buildRow
 * makes one component, fills in what its kind needs, records it in the game's windows if the row
 * asks for that, and then recurses into the row's children. forgetWindows walks the same tables to
 * undo the recording. Without a game, everything is built but nothing is linked.
 */
#include "ui/ScreenBuilder.h"

#include "ui/Button.h"
#include "ui/GUIManager.h"
#include "ui/ListBox.h"
#include "ui/StaticImage.h"
#include "ui/StaticText.h"

namespace Screens {

namespace {

// One timing for all auto-repeating buttons; the tables only switch repeating on.
constexpr float repeatDelay = 0.25f, repeatInterval = 0.05f;

// buildRow casts the result by the same kind, so a kind added here needs a matching case there.
GUI::BaseComponent* makeComponent(Kind kind) {
    switch (kind) {
        case Kind::image: return new GUI::StaticImage;
        case Kind::text: return new GUI::StaticText;
        case Kind::button: return new GUI::Button;
        case Kind::list: return new GUI::ListBox;
        case Kind::panel: break;
    }
    return new GUI::BaseComponent;
}

const GUI::SkinElement& skin(const BuildContext& context, const char* name) {
    return context.gui.getSkinElement(name ? name : "");
}

// Serves buttons too, as they are texts themselves. A row without text leaves the component's
// caption alone.
void setCaption(GUI::StaticText& text, const Row& row) {
    text.textRun.size = row.textHeight;
    text.textRun.align = row.layout;
    if (row.text) text.setText(row.text);
    text.invalidate();
}

void setButton(GUI::Button& button, const Row& row, const BuildContext& context) {
    button.setImages(skin(context, row.images[0]), skin(context, row.images[1]),
                     skin(context, row.images[2]), skin(context, row.images[3]));
    if (row.autoRepeat) {
        button.autoRepeat = true;
        button.repeating = false;
        button.repeatDelay = repeatDelay;
        button.repeatInterval = repeatInterval;
        button.repeatTimer = 0;
    }
    if (row.handler && context.game)
        bindClick(button.clickSubscribers, row.handler, context.game);
    if (row.portraitHover && context.game)
        bindPortraitHover(button.mouseOverSubscribers, context.game);
    if (row.disabled) {
        // Hover and press are cleared as well, so the button does not start out in either state.
        button.enabled = button.hover = button.pressed = false;
        button.invalidate();
    }
}

// Eight rows in button mode, the first as high as an eighth of the list, each with the row's
// caption, text height and handler, tagged by its index.
void setList(GUI::ListBox& list, const Row& row, const BuildContext& context) {
    list.rebuildItems();
    const std::vector<GUI::ListBox::Item*>& items = list.items();
    // Row 0 must have its size before layoutItems, which stacks the others by its height. A list
    // of 120 x 240 gives rows of 120 x 30.
    items[0]->setSize(list.width(), list.height() / float(items.size()));
    list.copyItemStyle();
    list.layoutItems();
    // One binder on the list is enough for hovers, since the list passes on those of its rows;
    // clicks are bound row by row.
    if (context.game) bindSlotHover(list.rowHoverSubscribers, context.game);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->textRun.size = row.textHeight;
        if (row.text) items[i]->setText(row.text);
        items[i]->setTag(int32_t(i));
        if (row.handler && context.game)
            bindClick(items[i]->clickSubscribers, row.handler, context.game);
    }
}

}  // namespace

GUI::BaseComponent* buildRow(const Row& row, GUI::BaseComponent* parent,
                             const BuildContext& context) {
    GUI::BaseComponent* component = makeComponent(row.kind);
    if (parent) parent->addChild(component);
    if (row.name) component->setName(row.name);
    component->setPosition(row.x.at(context.width, context.height),
                           row.y.at(context.width, context.height));
    // Set before the switch below, because setList divides the list's height among its rows.
    component->setSize(row.width.at(context.width, context.height),
                       row.height.at(context.width, context.height));
    component->setTag(row.tag);
    switch (row.kind) {
        case Kind::image: {
            auto& image = static_cast<GUI::StaticImage&>(*component);
            image.element = skin(context, row.element);
            image.tiled = row.tiled;
            image.invalidate();
            break;
        }
        case Kind::text: setCaption(static_cast<GUI::StaticText&>(*component), row); break;
        case Kind::button: {
            auto& button = static_cast<GUI::Button&>(*component);
            setCaption(button, row);
            setButton(button, row, context);
            break;
        }
        case Kind::list: setList(static_cast<GUI::ListBox&>(*component), row, context); break;
        case Kind::panel: break;
    }
    if (row.hidden) component->setVisible(false);
    if (row.frontOff) component->setBringToFrontOnActivate(false);
    // The pointer is not owned by the game and lasts only as long as the tree, so whoever deletes
    // the tree must clear it.
    if (row.window && context.game) context.game->windows.*row.window = component;
    for (const Row& child : row.children) buildRow(child, component, context);
    return component;
}

// Must run while the subtree still exists. Pointers to components outside it are left as they are,
// so the tables of all screens can be passed.
void forgetWindows(std::span<const Row> rows, const GUI::BaseComponent* subtree, Game& game) {
    for (const Row& row : rows) {
        if (row.window && subtree->contains(game.windows.*row.window))
            game.windows.*row.window = nullptr;
        forgetWindows(row.children, subtree, game);
    }
}

}  // namespace Screens
