/*
 * Ties the player's car, the car catalogue, the stations and the sound system together for one
 * game. The bound car lives in CarSharedState, while GameProcess holds the catalogue, stations and
 * markers, so both are reachable without this entity. setCar loads a car's context and bindCar
 * then publishes the live car. bindCar searches the name lists, so takeCarNames must have copied
 * them from the catalogue first.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "game/GameProcess.h"
#include "sound/SoundLock.h"
#include "sound/SoundSource.h"
#include "sound/SoundSystem.h"
#include "traffic/PDDCore.h"
#include "ui/GameInterface.h"

#include <algorithm>
#include <mutex>

BASE_REGISTER_CLASS(Game, "Game", Entity)

namespace {

// The game constructed last. A destructor clears it only if it still points to that same game, so
// a newer one stays registered.
Game* liveGame = nullptr;

EntityChannel& channel(const char* name) {
    return Application::instance()->getChannel(Base::Name(name));
}

// A "charTargetScene" beside owner, placed with its rotation rows scaled row by row.
Base::RCRef<HEntity> makeMarker(Entity* owner, const Transform& place, const Vector3& scale) {
    Base::RCRef<HEntity> marker = HEntity::spawnLike(Base::Name("charTargetScene"), owner, 1);
    if (auto node = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(marker))) {
        Transform scaled = place;
        // The rows are the marker's own axes, so each factor stretches it along its own axis and
        // not the world's.
        scaled.matrix.setRow(0, place.matrix.row(0) * scale.x);
        scaled.matrix.setRow(1, place.matrix.row(1) * scale.y);
        scaled.matrix.setRow(2, place.matrix.row(2) * scale.z);
        const bool even = scale.x == scale.y && scale.y == scale.z;
        // The flags must match the matrix: a scale of {2, 2, 2} sets Scaled alone, {2, 4, 2} sets
        // ScaledUnevenly as well.
        scaled.flags |= even ? Transform::Scaled : Transform::Scaled | Transform::ScaledUnevenly;
        node->setTransform(scaled, Node::SpaceWorld);
        node->execute();
    }
    return marker;
}

}  // namespace

Base::RCRef<Entity> liveEntity(const std::string& instance) {
    EntityMng* entities = EntityMng::instance();
    return entities ? HEntity::entityOf(entities->find(Base::Name(instance.c_str()))) : nullptr;
}

Game::Game() {
    liveGame = this;
    const Settings& settings = Settings::instance();
    Sound::createSoundSystem(settings.getBool("sound", "enabled"),
                             settings.getFloat("sound", "sound_volume"),
                             settings.getFloat("sound", "music_volume"));
}

Game::~Game() {
    Sound::destroySoundSystem();
    if (liveGame == this) liveGame = nullptr;
}

Game* Game::instance() {
    return liveGame;
}

void Game::create() {
    channel("realize").add(this, 0);
    channel("execute").add(this, 0);
}

void Game::destroy() {
    channel("realize").remove(this);
    channel("execute").remove(this);
    signBox_.hide();
    // A game started after this one begins its rules afresh.
    PDDCore::resetCore();
    gameInterface = nullptr;
    garage = nullptr;
    CarSharedState& shared = CarSharedState::instance();
    shared.playerCar = nullptr;
    shared.catalogue = &shared.standInCatalogue;
    GameProcess::instance().dropMarkers();
}

// Fills three parallel lists in catalogue order, so one index serves all of them and the catalogue
// itself. They are copies and have to be taken again when the catalogue is replaced.
void Game::takeCarNames() {
    carContextNames.clear();
    carInstanceNames.clear();
    carThirdNames.clear();
    for (const CarCatalogEntry& car : GameProcess::instance().catalogue) {
        carContextNames.push_back(car.contextName);
        carInstanceNames.push_back(car.instanceName);
        carThirdNames.push_back(car.thirdName);
    }
}

Base::RCRef<Car> Game::getCar() const {
    return CarSharedState::instance().playerCar;
}

void Game::setCar(const std::string& name) {
    CarSharedState& shared = CarSharedState::instance();
    // Held in a local reference because bindCar clears the shared one, and the steps after it must
    // still know whether a car was bound before.
    const Base::RCRef<Car> bound = shared.playerCar;
    // While a passenger is set, the car cannot be changed.
    if (bound && shared.currentPassenger) return;
    // Asking for the car already bound enables and rebinds it without loading its context or
    // moving it.
    if (bound && name == currentCarContext) {
        bound->enable();
        bindCar();
        return;
    }
    Transform start = Transform::identity;
    // The new car takes over the old one's place, 1.5 m higher: a car at height 0.5 hands on 2.0.
    // Without an old car, start goes unused and the loaded car stays where its context put it.
    if (bound) {
        start = bound->getTransform();
        start.translation.y += 1.5f;
    }
    currentCarContext = name;
    if (EntityCtx* context = EntityMng::instance()->findCtx(Base::Name(name.c_str()))) {
        context->request();
        // The load is finished here because bindCar, just below, looks for the car among the live
        // entities.
        context->finish();
    }
    bindCar();
    GameProcess& process = GameProcess::instance();
    if (!process.carsInit) {
        // Set before the commands run, so that a setCar reached from them would not start them a
        // second time.
        process.carsInit = true;
        EntityMng::instance()->runCmds(Base::Name("carsInit"));
    }
    // The new car may be longer than the old one, or the traffic may have come up to its place.
    if (bound && shared.playerCar)
        shared.playerCar->setTransform(shared.playerCar->clearOfTraffic(start));
    if (const Base::RCRef<Entity> traces = liveEntity("glob\\wheelTrace")) traces->update(2);
}

void Game::bindCar() {
    CarSharedState& shared = CarSharedState::instance();
    shared.playerCar = nullptr;
    shared.catalogue = &shared.standInCatalogue;
    const auto known = std::find(carContextNames.begin(), carContextNames.end(), currentCarContext);
    if (known == carContextNames.end()) {
        Base::writeDiagnostic("Game: no catalogue car has the context \"" + currentCarContext +
                              "\"; no car is bound");
        return;
    }
    // The distance from the start of the list is the catalogue index: a match on the third name
    // gives 2.
    carIndex = int32_t(known - carContextNames.begin());
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    const std::string& instance = carInstanceNames[size_t(carIndex)];
    const Base::RCRef<Car> car = entityAs<Car>(liveEntity(instance));
    // The names are copies and may outlast the catalogue they came from, so the index is tested
    // against the catalogue's present size too.
    if (!car || !car->model || size_t(carIndex) >= catalogue.size()) {
        Base::writeDiagnostic("Game: the car \"" + instance + "\" of \"" + currentCarContext +
                              "\" is not live; no car is bound");
        return;
    }
    CarCatalogEntry& entry = catalogue[size_t(carIndex)];
    // The drive line and the shared state point into the catalogue's vector. Whatever replaces or
    // grows that vector has to bind the car again, as readCatalog does.
    car->model->driveLine.fuel = &entry;
    shared.catalogue = &entry;
    shared.playerCar = car;
}

void Game::readCatalog(const Base::Name& property, aistream& in, Entity* owner) {
    static const Base::Name cars("cars"), petrol("petrol");
    GameProcess& process = GameProcess::instance();
    if (property == cars) {
        process.catalogue = readCarCatalog(in);
        // The bound car's record has moved.
        if (CarSharedState::instance().playerCar) {
            // The names come first: bindCar searches them, and the index it finds must belong to
            // the new catalogue.
            takeCarNames();
            bindCar();
        }
    } else if (property == petrol) {
        // Read before the markers are dropped, so that if reading throws, the old stations and
        // markers stay.
        std::vector<Transform> stations = readStations(in);
        process.dropMarkers();
        Transform entrance = Transform::identity;
        entrance.translation = DrivingRules::garageEntrance;
        entrance.flags = Transform::Translated;
        process.garageMarker = makeMarker(owner, entrance, {2, 2, 2});
        process.stations = std::move(stations);
        for (const Transform& station : process.stations)
            process.stationMarkers.push_back(makeMarker(owner, station, {2, 4, 2}));
        // Fresh markers are given the visibility that this game currently holds.
        process.showStationMarkers(cityShown_);
    }
}

void Game::playUiSound(const std::string& name) {
    // Held to the end so that finding, stopping and starting the source form one step. The mutex
    // is recursive, so a caller already holding it on this thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    Sound::SoundSystem* sounds = Sound::SoundSystem::instance();
    Sound::SoundSource* source = sounds ? sounds->getSound(name) : nullptr;
    if (!source || !source->isValid()) return;
    // A sound still playing is stopped and started again instead of being left to finish, so each
    // call is heard. It keeps the relative and loop settings it already has.
    if (source->isPlaying()) {
        source->stop();
    } else {
        source->setRelative(true);
        source->setLoop(false);
    }
    source->setVolume(0.5f);
    source->play();
}
