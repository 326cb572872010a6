// screen_viewer <folder> <screen> [--frames N]: the game run from a game folder with one of its
// screens held in front, movies stopped, for looking at the screens before the game flow selects
// them. "load_save" and "characters" are the main menu with that window open; the slots are
// labelled from the folder's saves. "garage" shows the showroom on the third car and the second
// figure, the screen filled as the game fills it.
#include "app/Application.h"
#include "app/GameLoop.h"
#include "core/base/Errors.h"
#include "game/Game.h"
#include "game/Garage.h"
#include "game/Level.h"
#include "render/SceneMgr.h"
#include "ui/GameInterface.h"
#include "ui/ScreenRow.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// The screens by name, then the main menu's windows.
std::vector<std::string> viewNames() {
    std::vector<std::string> names;
    for (const auto group : {Screens::menuScreens(), Screens::drivingScreens()})
        for (const Screens::Row& screen : group) names.emplace_back(screen.name);
    names.emplace_back("load_save");
    names.emplace_back("characters");
    return names;
}

int usage() {
    std::string names;
    for (const std::string& name : viewNames()) names += " " + name;
    std::fprintf(stderr, "usage: screen_viewer <folder> <screen> [--frames N]\nscreens:%s\n",
                 names.c_str());
    return 2;
}

bool known(const std::string& view) {
    for (const std::string& name : viewNames())
        if (name == view) return true;
    return false;
}

// The showroom in front of the city, which the flow would not have loaded yet: the city is put
// away whenever it shows.
void showGarage(Game& game) {
    const Base::RCRef<Garage> garage = entityAs<Garage>(game.getGarage());
    if (!garage) return;
    const Base::RCRef<Level> level = Level::live();
    const Base::RCRef<Node::ITransform> city = level ? level->sceneNode() : nullptr;
    if (city && SceneMgr::instance() && SceneMgr::instance()->hasScene(*city)) level->hide();
    if (garage->shown) return;
    garage->show();
    game.carIndex = 2;
    game.showGarage();
    garage->selectVariant(1);
    garage->setCameraAnim("intro");
}

// Once the game has its interface: no movie, the screen current, its window open.
void hold(const std::string& view, bool& slotsFilled) {
    Game* game = Game::instance();
    if (!game || !game->gameInterface) return;
    GameInterface& interface = *game->gameInterface;
    interface.playVideo(nullptr);
    GUI::BaseComponent* window = nullptr;
    if (view == "load_save")
        window = game->windows.loadSaveWindow;
    else if (view == "characters")
        window = game->windows.newGameWindow;
    interface.selectScreen(window ? "main_menu" : view.c_str());
    if (window) window->setVisible(true);
    // The menu windows are for pointing at.
    if (window) Application::instance()->inputMap().setCursorVisible(true);
    if (view == "load_save" && !slotsFilled) {
        game->fillSlotList();
        slotsFilled = true;
    }
    if (view == "garage") showGarage(*game);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    int64_t frames = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--frames") {
            if (++i == argc) return usage();
            const std::optional<int64_t> count = parseFrameCount(argv[i]);
            if (!count) return usage();
            frames = *count;
        } else {
            positional.emplace_back(argument);
        }
    }
    if (positional.size() != 2 || !known(positional[1])) return usage();
    const std::string& folder = positional[0];
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
        Base::writeDiagnostic("screen_viewer: cannot enter \"" + folder + "\": " + error.message());
        return 1;
    }
    const std::string view = positional[1];
    bool slotsFilled = false;
    return runGameLoop(frames, [&view, &slotsFilled] { hold(view, slotsFilled); });
}
