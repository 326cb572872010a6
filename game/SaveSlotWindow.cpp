// The load/save window: its slot list's labels, the preview of the slot under the pointer, and
// a slot's click, which loads or saves and goes on to the garage.
#include "core/base/Errors.h"
#include "game/Game.h"
#include "game/Garage.h"
#include "game/PlayerStats.h"
#include "game/SaveFile.h"
#include "game/WindowFill.h"
#include "ui/GameInterface.h"
#include "ui/ListBox.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using WindowFill::decimal;
using WindowFill::setText;
using WindowFill::setVisible;

// The preview has car images "0" to "6" only.
constexpr size_t previewCars = 7;

// "1 Ч : 02 Мин" for 3725 s.
std::u16string playTimeLabel(float playTime) {
    // Far past any real play time, and within the range of the whole numbers below.
    const double seconds = std::clamp<double>(playTime, 0, 1e15);
    // Casting to a whole number drops the fraction. For 3725 s, 3725 / 3600 gives 1 hour, and 3725
    // / 60 gives 62 minutes, which % 60 leaves as 2 and the padding turns into "02".
    const auto hours = int64_t(seconds / 3600);
    const auto minutes = int64_t(seconds / 60) % 60;
    return decimal(hours) + u" Ч : " + (minutes < 10 ? u"0" : u"") + decimal(minutes) + u" Мин";
}

// An empty slot arrives as an empty optional and an unreadable one as an exception, so the two get
// different labels. Both are settled before the autosave test, so the autosave slot shows its own
// label only when it holds a readable record.
std::u16string slotLabel(int32_t slot) {
    std::optional<SaveGame> save;
    try {
        save = Game::readSlot(slot);
    } catch (const Base::Errors::Unknown&) {
        return u"ПОВРЕЖДЕНО";
    }
    if (!save) return u"ПУСТО";
    if (slot == autosaveSlot) return u"АВТО";
    return playTimeLabel(save->playTime);
}

}  // namespace

// Rows are matched to slots by position, and the loop stops at the shorter of the two. Without the
// list the window is left as it is, not shown.
void Game::fillSlotList() {
    GUI::BaseComponent* window = windows.loadSaveWindow;
    auto* list = dynamic_cast<GUI::ListBox*>(window ? window->findChild("loadSave") : nullptr);
    if (!list) return;
    const std::vector<GUI::ListBox::Item*>& rows = list->items();
    for (int32_t slot = 0; slot < saveSlotCount && size_t(slot) < rows.size(); ++slot)
        rows[size_t(slot)]->setText(slotLabel(slot));
    window->setVisible(true);
}

// The result is true on every path, whether or not a preview appears. A negative index means there
// is no slot to read, and the panel then keeps its last state.
bool Game::showSlotInfo(const GUI::ListBox::LBMouseOver& hover) {
    GUI::BaseComponent* window = windows.loadSaveWindow;
    GUI::BaseComponent* panel = window ? window->findChild("info") : nullptr;
    if (!panel || hover.index < 0) return true;
    std::optional<SaveGame> save;
    try {
        save = readSlot(hover.index);
    } catch (const Base::Errors::Unknown&) {
        // A damaged slot shows no preview.
    }
    // Empty and damaged slots both end here with no record, which hides the panel, so an earlier
    // slot's details do not linger.
    panel->setVisible(save.has_value());
    if (!save) return true;
    setText(panel, "desc_money", decimal(save->money));
    for (size_t car = 0; car < save->cars.size() && car < previewCars; ++car)
        setVisible(panel, std::to_string(car).c_str(), save->cars[car].owned);
    // Comparing each index with the saved character leaves one portrait visible at most: a saved 1
    // shows "char1" and hides "char0" and "char2".
    for (int32_t character = 0; character < 3; ++character)
        setVisible(panel, ("char" + std::to_string(character)).c_str(),
                   save->character == character);
    return true;
}

// The garage opens only after a load or save that succeeded; every other path returns before that
// call and leaves the window open.
bool Game::onSlotClick(GUI::Button* row) {
    playUiSound("click");
    if (!row) return true;
    const int32_t slot = row->tag();
    GUI::BaseComponent* window = windows.loadSaveWindow;
    if (state == LoadMenu) {
        const SlotLoad load = loadGame(slot);
        if (load == SlotLoad::damaged)
            setText(window, "title", u"Сохранение повреждено и не загружено");
        // Only a damaged slot changes the title; any other result short of loaded keeps the player
        // in the menu without a message.
        if (load != SlotLoad::loaded) return true;
    } else if (state == SaveMenu) {
        if (!saveGame(slot)) {
            setText(window, "title", u"Не удалось сохранить игру");
            return true;
        }
    } else {
        return true;
    }
    openGarage();
    return true;
}

// The character variant is taken from PlayerStats, so a load has to finish before this runs. A
// missing window, interface or garage entity skips just its own step, and the state still changes.
void Game::openGarage() {
    if (windows.loadSaveWindow) windows.loadSaveWindow->setVisible(false);
    if (gameInterface) gameInterface->selectScreen("garage");
    if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage)) {
        showroom->show();
        showroom->setCameraAnim("intro");
        showroom->selectVariant(PlayerStats::instance().character);
    }
    state = InGarage;
    showGarage();
}
