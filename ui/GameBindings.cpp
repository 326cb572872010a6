/*
 * Connects GUI events to Game: each function wraps the Game pointer and a member function in a new
 * MemberBinder and subscribes it to the given container. The hover bindings have fixed targets,
 * while bindClick takes its handler from the caller.
 */
#include "ui/GameBindings.h"

#include "game/Game.h"

void bindClick(SubscriberContainer<bool, GUI::Button*>& container, ClickHandler handler,
               Game* game) {
    container.subscribe(new MemberBinder<Game, bool, GUI::Button*>(game, handler));
}

void bindSlotHover(SubscriberContainer<bool, const GUI::ListBox::LBMouseOver&>& container,
                   Game* game) {
    container.subscribe(
        new MemberBinder<Game, bool, const GUI::ListBox::LBMouseOver&>(game, &Game::showSlotInfo));
}

void bindPortraitHover(SubscriberContainer<bool, const GUI::BaseComponent::MouseOver&>& container,
                       Game* game) {
    container.subscribe(new MemberBinder<Game, bool, const GUI::BaseComponent::MouseOver&>(
        game, &Game::onCharacterHover));
}
