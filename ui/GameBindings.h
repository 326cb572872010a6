#pragma once

#include "ui/BaseComponent.h"
#include "ui/Button.h"
#include "ui/ListBox.h"
#include "ui/Subscribers.h"

class Game;

// The links from the screens' widgets to the game's handlers: each appends one binder, so that
// the handlers run in the order they were bound.

using ClickHandler = bool (Game::*)(GUI::Button*);

// A button's or a list item's clicks to a handler of the game, which tells the buttons apart by
// their tags.
void bindClick(SubscriberContainer<bool, GUI::Button*>& container, ClickHandler handler,
               Game* game);
// A list's row hovers to Game::showSlotInfo.
void bindSlotHover(SubscriberContainer<bool, const GUI::ListBox::LBMouseOver&>& container,
                   Game* game);
// A component's mouse-overs to Game::onCharacterHover.
void bindPortraitHover(SubscriberContainer<bool, const GUI::BaseComponent::MouseOver&>& container,
                       Game* game);
