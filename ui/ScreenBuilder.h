#pragma once

#include "ui/ScreenRow.h"

namespace GUI {
class GUIManager;
}

namespace Screens {

// What the rows are built against: the skin, the game whose handlers and windows they take, and
// the screen size their positions are measured in.
struct BuildContext {
    const GUI::GUIManager& gui;
    Game* game;
    float width, height;
};

// The row's component with its children, attached to parent when there is one.
GUI::BaseComponent* buildRow(const Row& row, GUI::BaseComponent* parent,
                             const BuildContext& context);

// Clears the game's windows that the rows fill and that lie in the subtree, about to be deleted.
void forgetWindows(std::span<const Row> rows, const GUI::BaseComponent* subtree, Game& game);

}  // namespace Screens
