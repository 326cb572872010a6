// The game flow's long steps: the start-up, the level start and the way back to the garage.
#include "game/Game.h"

#include "app/Application.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "car/CarHUD.h"
#include "car/CarHUDReadouts.h"
#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityMng.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "game/EyeAdaptation.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "game/Level.h"
#include "game/ObjManager.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "render/ITransform.h"
#include "render/SceneMgr.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"
#include "traffic/AIBubble.h"
#include "traffic/PDDCore.h"
#include "ui/GameInterface.h"

#include <mutex>
#include <sstream>

namespace {

// startUp requests these contexts and loadLevel finishes them before it shows the level; one that
// is not found is skipped.
const char* const worldContexts[] = {"ctxGlob", "ctxLevel1"};

void runCmds(const char* list) {
    EntityMng::instance()->runCmds(Base::Name(list));
}

void releaseAllSounds() {
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    if (Sound::SoundSystem* sounds = Sound::SoundSystem::instance()) sounds->releaseAll();
}

void playMusic(const char* playlist) {
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    if (Sound::SoundSystem* sounds = Sound::SoundSystem::instance()) sounds->playMusic(playlist);
}

// The settings' rate; a missing or bad one keeps the rate as it is.
void takeSettingsLoadRate() {
    try {
        ResourceMgr::instance().setLoadRate(Settings::instance().getFloat("system", "mbPerSec"));
    } catch (const Base::Errors::Unknown& error) {
        Base::writeDiagnostic("Game: the loading rate stays as it was: " + error.message());
    }
}

void setHudVisible(bool visible) {
    if (const Base::RCRef<CarHUD> hud = entityAs<CarHUD>(liveEntity("glob\\CarHUD")))
        hud->visible = visible;
}

// What the overlay's first frame shows: the interface draws it before the HUD's draw pass.
void fillHudReadouts() {
    if (const Base::RCRef<CarHUD> hud = entityAs<CarHUD>(liveEntity("glob\\CarHUD")))
        showHudReadouts(*hud);
}

// The level's first frame is seen from the car: a camera that joins the frame loop with the
// level takes its first step only in the next frame.
void placeCarCamera() {
    if (const Base::RCRef<CarCamera> camera = entityAs<CarCamera>(liveEntity("glob\\Camera")))
        if (camera->active) camera->placeView(0);
}

}  // namespace

// Runs from the Startup state. Command lists come before the lookups that depend on them: the
// interface is looked up after "startupInterface", the garage after "startupGarage".
void Game::startUp() {
    EntityMng* entities = EntityMng::instance();
    entities->reset();
    runCmds("startupPhys");
    runCmds("startupInterface");
    gameInterface = entityAs<GameInterface>(liveEntity("interface\\GameInterface"));
    runCmds("startupGarage");
    garage = liveEntity("garage\\Garage");
    // Stays in force until loadLevel, and beyond it if the settings give no usable rate.
    ResourceMgr::instance().setLoadRate(10);
    runCmds("startup");
    // The HUD's own list: the scene viewer, which runs "startup" too, has no HUD.
    runCmds("startupHud");
    for (const char* name : worldContexts)
        if (EntityCtx* context = entities->findCtx(Base::Name(name))) context->request();
    runCmds("startupLocs");
    takeCarNames();
    // Leaving Startup keeps execute from running this again; from the next frame on it polls the
    // logo movie.
    state = LogoMovie;
    if (gameInterface) gameInterface->playVideo("movies//logo.wmv");
    try {
        // Comes last and may fail: the state is already set, so the game goes on with only a
        // diagnostic.
        PDDInit();
    } catch (const Base::Errors::Unknown&) {
        Base::writeDiagnostic("Game: the game runs without traffic-rule checks");
    }
}

// Goes from the garage to the city in one call: finishes the world contexts, swaps the cars and
// their damage, hides the showroom, then shows the level, traffic and readouts. Ends in
// LevelStarted, which execute turns into Driving.
void Game::loadLevel() {
    for (const char* name : worldContexts)
        if (EntityCtx* context = EntityMng::instance()->findCtx(Base::Name(name))) context->finish();
    WindowFill::setShown(windows.resultsWindow, false);
    if (gameInterface) gameInterface->selectScreen("game");
    showMoney();
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    // Until setCar below, the live car is still the one last driven. After driving car 0 and
    // choosing car 2, the damage goes into entry 0 here, and then entry 2 is read for the new car.
    // With -1 there is no damage to keep.
    if (previousCarIndex != -1 && getCar() && size_t(previousCarIndex) < catalogue.size()) {
        std::ostringstream damage;
        getCar()->writeDamage(damage);
        catalogue[size_t(previousCarIndex)].damageText = damage.str();
    }
    if (size_t(carIndex) < carContextNames.size()) setCar(carContextNames[size_t(carIndex)]);
    const Base::RCRef<Car> car = getCar();
    if (car && size_t(carIndex) < catalogue.size()) {
        std::istringstream damage(catalogue[size_t(carIndex)].damageText);
        if (!damage.str().empty()) car->readDamage(damage);
        car->applyCondition(catalogue[size_t(carIndex)].condition);
    }
    previousCarIndex = carIndex;
    takeSettingsLoadRate();
    // Comes before playCharacterMusic, whose music would otherwise be released with the rest.
    releaseAllSounds();
    if (car) car->resetDamage();
    const Base::RCRef<Garage> showroom = entityAs<Garage>(garage);
    if (showroom) showroom->hide();
    if (const Base::RCRef<Level> level = Level::live()) {
        level->updateLod(Vector3{0, 0, 0}, true);
        level->show();
    }
    restartEyeAdaptation();
    // Looked up once and kept for later levels; enterGarage resets and disables it through the
    // same member.
    if (!objects) objects = entityAs<ObjManager>(liveEntity("glob\\objManager"));
    if (objects) objects->enable();
    setHudVisible(true);
    if (car) {
        // The car must stand at its placement before placeCarCamera sets the first view from it.
        car->setTransform(car->placement);
        if (showroom) car->selectDriver(showroom->selectedVariant);
    }
    playCharacterMusic(PlayerStats::instance());
    showCity(true);
    placeCarCamera();
    fillHudReadouts();
    showLightIndicator();
    state = LevelStarted;
}

// Switches traffic, station markers and signs together. execute updates the sign box only while
// cityShown_ is set, so on leaving the city the box has to be hidden here.
void Game::showCity(bool shown) {
    cityShown_ = shown;
    if (AIBubble* traffic = AIBubble::instance()) {
        if (shown)
            traffic->startLevel();
        else
            traffic->leaveLevel();
    }
    GameProcess::instance().showStationMarkers(shown);
    if (!shown) signBox_.hide();
}

// The way back from loadLevel: hides the level, stops the objects, traffic and car, lets the
// passenger go and opens the showroom with the player's character. loseCarWithoutMoney comes here
// too, once the car has been taken away.
void Game::enterGarage() {
    if (const Base::RCRef<Level> level = Level::live()) level->hide();
    if (const Base::RCRef<ObjManager> manager = entityAs<ObjManager>(objects)) {
        manager->resetAll();
        manager->disable();
        // The showroom stands where the city does: nothing of the city may stay around it.
        manager->hideAll();
    }
    showCity(false);
    if (const Base::RCRef<Car> car = getCar()) car->disable();
    CarSharedState::instance().currentPassenger = nullptr;
    setHudVisible(false);
    if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage)) {
        showroom->show();
        showroom->selectVariant(PlayerStats::instance().character);
    }
    showGarage();
    if (gameInterface) gameInterface->selectScreen("garage");
    // The marker leaves the scene and its flag is cleared together, so that the flag matches what
    // is on the screen.
    if (auto marker = Base::dynamicRefCast<Node::ITransform>(
            HEntity::entityOf(GameProcess::instance().garageMarker)))
        if (SceneMgr* scenes = SceneMgr::instance()) scenes->removeScene(*marker);
    garageMarkerShown = false;
    showCursor(true);
    state = InGarage;
    // Released first, so that the garage music started next survives.
    releaseAllSounds();
    playMusic("garage");
    // A hint may have been left in mid-blink. garageFrame shows those not yet finished again, one
    // at a time.
    for (const char* hint : {"Snos_Car", "Snos_Player_Money", "Snos_Price"})
        WindowFill::setVisible(windows.garageWindow, hint, false);
    for (const char* hint :
         {"Snos_Fuel", "Snos_Critical_Damage", "Snos_Damage", "Snos_PDD", "task_back"})
        WindowFill::setVisible(windows.overlay, hint, false);
    // "Snos_Time" is looked up under "char", not in the overlay itself like the hints above.
    WindowFill::setVisible(WindowFill::child(windows.overlay, "char"), "Snos_Time", false);
    WindowFill::setText(windows.overlay, "task", u"");
}
