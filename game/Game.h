#pragma once

#include "core/base/ClassInfo.h"
#include "core/entity/Entity.h"
#include "game/DrivingRules.h"
#include "game/GameState.h"
#include "game/SaveGame.h"
#include "game/SignBox.h"
#include "ui/BaseComponent.h"
#include "ui/ListBox.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Car;
class GameInterface;
struct Order;

namespace GUI {
class Button;
}

// The entity as a T when its class is T or derives from it; null otherwise.
template <class T>
Base::RCRef<T> entityAs(const Base::RCRef<Entity>& entity) {
    if (!entity || !entity->getClassInfo()->isKindOf(T::staticClassInfo())) return nullptr;
    return Base::RCRef<T>(static_cast<T*>(entity.get()));
}

// The live entity of that instance name; null without one.
Base::RCRef<Entity> liveEntity(const std::string& instance);

// The one game entity: created by class name at start-up, it runs the game flow from the
// "execute" channel and draws its share of the screen from "realize".
class Game : public Entity {
    BASE_OBJECT(Game)
public:
    // The screens' components the flow shows, hides and fills; the interface builds them and
    // sets these, and clears them when it deletes its screens.
    struct Windows {
        GUI::BaseComponent* resultsWindow = nullptr;
        GUI::BaseComponent* overlay = nullptr;  // "game"
        GUI::BaseComponent* mainMenuWindow = nullptr;
        GUI::BaseComponent* garageWindow = nullptr;
        GUI::BaseComponent* playButton = nullptr;
        GUI::BaseComponent* repairPanel = nullptr;
        GUI::BaseComponent* fuelWindow = nullptr;
        GUI::BaseComponent* fineWindow = nullptr;
        GUI::BaseComponent* lightIndicator = nullptr;
        GUI::BaseComponent* evacuatorWindow = nullptr;
        GUI::BaseComponent* infoWindow = nullptr;
        GUI::BaseComponent* taskWindow = nullptr;
        GUI::BaseComponent* startInfoWindow = nullptr;
        GUI::BaseComponent* loadSaveWindow = nullptr;
        GUI::BaseComponent* newGameWindow = nullptr;
    };

    // The sound system lives as long as the game: made here when "sound"/"enabled" is set.
    Game();
    ~Game() override;

    // The game entity now alive; null when there is none.
    static Game* instance();

    void create() override;
    void destroy() override;
    void execute() override;
    void realize() override;
    void enable() override {}
    void disable() override {}

    // The bound car; null while none is.
    Base::RCRef<Car> getCar() const;
    Base::RCRef<Entity> getGarage() const { return garage; }
    // Makes the catalogue car of that context the player's car: its context is loaded at once
    // and the car bound; a later car stands 1.5 m above the one before. Nothing while a
    // passenger rides; the bound car's own name only enables it again.
    void setCar(const std::string& name);
    // Binds the live car of the current context, its fuel and condition to its catalogue entry;
    // unbinds, with one diagnostic line, when the context or its car is missing.
    void bindCar();
    // "cars" and "petrol" of the game data: the catalogue, and the filling stations with their
    // markers, made beside owner. Other names read nothing.
    void readCatalog(const Base::Name& property, aistream& in, Entity* owner);
    // Plays the interface sound once, from its start; nothing without such a sound.
    void playUiSound(const std::string& name);

    // The screens' handlers: each tells its buttons apart by their tags and answers handled.
    bool onMainMenuClick(GUI::Button* button);
    bool onCharacterClick(GUI::Button* button);
    bool onGarageClick(GUI::Button* button);
    bool onPlayClick(GUI::Button* button);
    bool onRepairClick(GUI::Button* button);
    bool onTaskClick(GUI::Button* button);
    bool onFuelClick(GUI::Button* button);
    bool onEvacuatorClick(GUI::Button* button);
    bool onSlotClick(GUI::Button* row);
    // The hover handlers of the load/save list and the character portraits.
    bool showSlotInfo(const GUI::ListBox::LBMouseOver& hover);
    bool onCharacterHover(const GUI::BaseComponent::MouseOver& hover);

    // The screens' fills: the garage with its repair panel, the money of the driving overlay,
    // the briefing of a hailing passenger's order and the results of a ride, in whole roubles
    // and seconds; the results' total is what the ride pays.
    void showGarage();
    void showRepairPanel();
    void showMoney();
    void showTaskBriefing(const Order& order, int32_t fare);
    void showResults(int32_t baseFare, int32_t speedTotal, int32_t driftTotal, int32_t baseTime,
                     int32_t elapsedTime, int32_t timeBonus, int32_t paid);
    // The start hint that the garage's play button shows next: the first one first, then
    // drawn at random.
    int32_t nextStartHint = 0;
    // The mouse cursor shown, free, or hidden and centred; nothing when unchanged.
    static void showCursor(bool shown);

    // Violations the police may still fine or a passenger count: 8 red light, 4 speeding.
    int32_t pendingViolations = 0;
    float speedingTimer = 0;
    float violationMessageTimer = 0;
    Windows windows;
    bool garageMarkerShown = false;
    float repairTarget = 0;
    float litresToBuy = 0;
    bool atStation = false;
    // 0 out of fuel, 1 stuck or asked for.
    int32_t evacuationReason = 0;
    // A destination kind or condition has had its long explanation once: any of several
    // places, all places, keep the rules, out of the police's sight.
    std::array<bool, 4> briefingExplained{};
    int32_t carIndex = 0;
    int32_t previousCarIndex = -1;
    Base::RCRef<Entity> objects;  // "glob\objManager"
    std::vector<std::string> carContextNames;
    std::vector<std::string> carInstanceNames;
    std::vector<std::string> carThirdNames;
    std::string currentCarContext;
    Base::RCRef<Entity> garage;  // "garage\Garage"
    int32_t state = 0;
    Base::RCRef<GameInterface> gameInterface;
    // One-time hints already shown, in the order of their names in the overlay.
    std::array<bool, 11> hintShown{};
    float garageHintTimer = 0;
    float speedingHintTimer = 0;
    float rulesHintTimer = 0;

    // What a slot's load came to.
    enum class SlotLoad { loaded, empty, damaged };
    // The slot's save, checked against the catalogue; nothing when the slot is empty. A damaged
    // file throws Base::Errors::Simple naming it and its first bad word.
    static std::optional<SaveGame> readSlot(int32_t slot);
    // The progress a save holds: the player's, the catalogue's cars, the one-time flags and the
    // current car.
    SaveGame makeSave() const;
    // Puts a save's values in place of the live ones; the loaded car and its damage take
    // effect at the next level start.
    void takeSave(const SaveGame& save);
    // Writes the slot's file, the bound car's damage first becoming its entry's text; a failure
    // keeps the old file and writes one line naming the file and the error.
    bool saveGame(int32_t slot);
    // The driving state's save into the autosave slot: a failure is reported once until a
    // save succeeds again.
    void autosave();
    // Reads and checks the whole file before anything changes: a damaged file changes
    // nothing and writes one line naming the file and its first bad word.
    SlotLoad loadGame(int32_t slot);
    // The load/save window's slot labels, then the window shown.
    void fillSlotList();
    // The garage after a load or a save: its screen, the showroom on the intro path with the
    // player's figure.
    void openGarage();

    // The driving supervision.
    // One frame of driving: autosave, hints, police, rules and fines, fuel, the stuck test, the
    // garage entrance and the filling stations.
    void drive(float delta);
    // One frame at a filling station's window, and of the towing prompt.
    void stepFuelStation();
    void stepEvacuationPrompt();
    // Ends the level and returns to the garage.
    void enterGarage();
    // Seconds the start hint has been up; the level loads once it passes 1.
    float startHintTimer = 0;
    // A police fine, only while driving: the fine window shows it and the money pays it; more
    // than the money takes it all, and the car is lost when the window closes.
    void chargeFine(std::u16string_view text, int32_t amount);
    // A fine or loss of a passenger's ride, charged as a police fine is; 0 shows the text only.
    void showFinesResult(std::u16string_view text, int32_t amount);
    // The fuel window's litres, price and gauge.
    void showFuelWindow();
    // The towing prompt for the cause, its buttons for the money, over a game almost at rest.
    void openEvacuationPrompt(DrivingRules::TowingCause cause);

private:
    // The fine's sound, text and payment.
    void showFine(std::u16string_view text, int32_t amount);
    // Leaves the fuel window for the road, the car free again.
    void closeFuelWindow();
    // Pays for the chosen litres and fills them in.
    void buyFuel();
    // The car towed to the filling station nearest to it, the view and the city caught up.
    void towToNearestStation();

    // The start-up: the interface, the garage, the world's instances and the contexts' loads.
    void startUp();
    // The catalogue's names, which the level start takes.
    void takeCarNames();
    // The level start: contexts, car, damage, level, objects, HUD, music and traffic.
    void loadLevel();
    // A movie state's frame: its end or "menuESC" leads on.
    void playMovie(const char* movie);
    // States 6 to 9 close their window on "menuESC" or "menuEnter".
    void closeWindow();
    // A closed fine window with no money left loses the car.
    void loseCarWithoutMoney();
    void garageFrame();
    void realizeGarage(float delta);
    void realizeDriving(float delta);
    void showLightIndicator();

    // The city's things beside the level and its world objects: the traffic, the stations'
    // markers and the sign box. The showroom stands where the city does: they leave the screen
    // when the garage takes it and come back as they were with the level.
    void showCity(bool shown);

    SignBox signBox_;
    bool cityShown_ = false;
    // Writes the save; a failure writes its line only when told to.
    bool storeSave(int32_t slot, bool reportFailure);

    // The last autosave failed and said so.
    bool autosaveFailing_ = false;
};
