/*
 * Drives a pedestrian frame by frame. advance splits the frame into small steps during the
 * approach to the car, and each runStep plays the animation, moves the timer on and lets the
 * current state act. The state objects come from a shared table, so what belongs to one pedestrian
 * is kept in the Character they are handed. findWorld supplies the maps and the voice, and
 * joinWorld the zone, without which no order can be generated.
 */
#include "game/Character.h"

#include "app/Application.h"
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "game/CharacterState.h"
#include "game/CharsSoundManager.h"
#include "game/DeliveryPlacesMap.h"
#include "game/OrderGenerator.h"
#include "game/PassengerHost.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "game/Zones.h"
#include "render/IParameterSource.h"

#include <cmath>

BASE_REGISTER_CLASS(Character, "Character", AnimatedObject)

namespace {

// The running pedestrian moves in small steps, so it cannot overshoot the boarding point.
constexpr float approachStep = 0.01f;
// The first update's animation step: the figure takes its standing pose at once.
constexpr float firstStep = 0.5f;

// Callers must expect null: findWorld, for one, tries again at its next call while the places map
// is not there.
template <class T>
Base::RCRef<T> globalEntity(const char* name) {
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<HEntity> handle = entities ? entities->find(Base::Name(name)) : nullptr;
    return Base::dynamicRefCast<T>(HEntity::entityOf(handle));
}

// The player's character as the phrases' keys end: boy, girl, or the third.
std::string voiceSuffix(int32_t character) {
    switch (character) {
        case 0: return "b";
        case 1: return "g";
        case 2: return "bj";
        default: return "";
    }
}

}  // namespace

CharacterParameters readCharacterParameters(aistream& in) {
    CharacterParameters parameters;
    // The reads follow the payload's order and must not be rearranged.
    parameters.soundSetName = readString(in);
    parameters.timeScale = readFloat(in);
    parameters.fareRate = readFloat(in);
    parameters.minCarClass = readInt32(in);
    parameters.playerFilter = readInt32(in);
    return parameters;
}

Character::Character() {
    CharacterStates::table();
}

Character::~Character() {
    PlayerStats& stats = PlayerStats::instance();
    // Cleared only when it is this pedestrian, so another's hail survives and no pointer to a
    // destroyed object stays behind.
    if (stats.hailer == this) stats.hailer = nullptr;
    RideState::release(*this);
}

void Character::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    static const Base::Name dyn("dyn"), res("res");
    if (parameter == dyn) {
        AnimatedObject::init(in, parameter, reason);
    } else if (parameter == res) {
        AnimatedObject::init(in, parameter, reason);
        const CharacterParameters read = readCharacterParameters(in);
        soundSetName = read.soundSetName;
        timeScale = read.timeScale;
        fareRate = read.fareRate;
        minCarClass = read.minCarClass;
        playerFilter = read.playerFilter;
    }
}

void Character::takePlacement(const Node::ITransform& placement) {
    const auto* values = dynamic_cast<const Node::IParameterSource*>(&placement);
    if (!values) return;
    const Base::Variant& zoneValue = values->getParameter(Base::Name("currentZone"));
    if ((zoneValue.tag() == Base::Variant::String || zoneValue.tag() == Base::Variant::NameText) &&
        zoneValue.asText())
        zoneName = zoneValue.asText();
}

void Character::joinWorld() {
    findWorld();
    // An unknown name leaves zone as it was, null at first, and canHail then answers false.
    if (zones && zones->hasZone(zoneName)) zone = &zones->findZone(zoneName);
    if (!soundSet)
        Base::writeDiagnostic("Pedestrian sound set \"" + soundSetName +
                              "\" is unknown: the pedestrian stays silent");
}

void Character::findWorld() {
    // Once placesMap is found neither map is looked up again, while the sound set is fetched
    // afresh at every call.
    if (!placesMap) {
        placesMap = globalEntity<DeliveryPlacesMap>("glob\\PlacesMap");
        zones = globalEntity<Zones>("glob\\ZonesMap");
    }
    const CharsSoundManager* voices = CharsSoundManager::instance();
    soundSet = voices ? voices->findSet(soundSetName) : nullptr;
}

void Character::update(int32_t) {
    // Until the places map turns up, each update repeats the lookup; standing up happens once.
    if (started && placesMap) return;
    if (!started) {
        step = firstStep;
        setState(Standing);
        // Goes past Character::execute, so the figure takes its pose without its timer moving or
        // its state being run.
        SimpleObj::execute();
        if (!culled && !paused && !finished) updateAnimation();
        started = true;
    }
    findWorld();
}

void Character::followSeat() {
    if (this != RideState::rider()) return;
    if (const Base::RCRef<Node::ITransform> model = node())
        transform = model->getTransform(Node::SpaceLocal);
}

void Character::execute() {
    const Application* application = Application::instance();
    advance(application ? application->getDeltaTime() : 0);
}

void Character::advance(float dt) {
    // Comes before the detail test, so the rider's place stays current even when the rest of the
    // frame is skipped.
    followSeat();
    if (lod > 0) return;
    if (chatterDelay > 0) chatterDelay -= dt;
    if (phrase && (state == CharacterStates::table()[SitIn] ||
                   state == CharacterStates::table()[Ride]))
        phrase->follow(position());
    if (state != CharacterStates::table()[ApproachCar]) {
        runStep(dt);
        return;
    }
    // A frame of 0.035 s gives three steps of 0.01 s and a last one of about 0.005 s. The number
    // of steps is fixed here, so if one of them leaves ApproachCar, the remaining small steps
    // still run, in the new state.
    const int32_t steps = int32_t(std::floor(dt / approachStep));
    for (int32_t i = 0; i < steps; ++i) runStep(approachStep);
    runStep(dt - float(steps) * approachStep);
}

void Character::runStep(float seconds) {
    step = seconds;
    AnimatedObject::execute();
    // A negative timer is a stopped one: it stays as it is until something sets it to 0 or more.
    if (stateTimer >= 0) stateTimer += seconds;
    updateState(seconds);
}

void Character::updateState(float seconds) {
    if (frozen || lod > 1 || !state) return;
    state->update(*this, CarSharedState::instance().playerCar.get(), seconds);
}

void Character::setState(int32_t index) {
    Car* car = CarSharedState::instance().playerCar.get();
    // The old state exits while it is still the current one; the first call has none to leave.
    // Setting the same state again runs its exit and enter once more.
    if (state) state->exit(*this, car);
    state = CharacterStates::table()[size_t(index)];
    state->enter(*this, car);
}

void Character::resetToSpawn() {
    SimpleObj::setTransform(spawnTransform);
    frozen = false;
    // Stopped before setState, so a timer that entering the state might start is not wiped out.
    stateTimer = -1;
    setState(Standing);
}

std::optional<Order> Character::generateOrder() {
    // canHail also guards the dereference of zone below: when it returns true, zone is not null.
    if (!canHail() || !zones || !placesMap) return std::nullopt;
    // The current order goes into the draw as input. The leading :: picks the free function, as
    // the plain name would find this method.
    const std::optional<Order> drawn =
        ::generateOrder(order, {*zone, *zones, *placesMap, PlayerStats::instance()});
    if (drawn) order = *drawn;
    return drawn;
}

bool Character::canHail() {
    if (zone && zone->index >= 0) return true;
    if (!toldNoZone_) {
        toldNoZone_ = true;
        Base::writeDiagnostic("Pedestrian of zone \"" + zoneName +
                              "\" has no zone of the zone map: it never hails");
    }
    return false;
}

void Character::playPhrase(const std::string& name) {
    if (!soundSet) return;
    const std::string suffix = voiceSuffix(PlayerStats::instance().character);
    const std::string car = PassengerHost::current().carKey();
    std::string chosen = name;
    // From the most specific to the least: for "hello", car key "taxi" and character 1 the tries
    // are hello_taxi_g, hello_g and hello_taxi. The first one in the set wins; with none, plain
    // hello is asked for.
    for (const std::string& candidate :
         {name + "_" + car + "_" + suffix, name + "_" + suffix, name + "_" + car})
        if (soundSet->has(candidate)) {
            chosen = candidate;
            break;
        }
    phrase = soundSet->play(chosen, position());
}
