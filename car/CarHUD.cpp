/*
 * Keeps the state behind a car's on-screen display: the bound car, the map places, the goals with
 * their scene markers, and two timed captions. Creation looks up techniques and fonts, while the
 * "res" parameter brings images and spawns the markers. Each execute call advances the captions
 * and, until it succeeds, tries to copy the places. The goal and map point functions find places
 * by name in that copy, so names given before it is filled match nothing.
 */
#include "car/CarHUD.h"

#include "app/Application.h"
#include "app/EntityChannel.h"
#include "car/Car.h"
#include "core/base/EntityRefStreaming.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "game/DeliveryPlacesMap.h"
#include "game/GameProcess.h"
#include "render/ITransform.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/SceneMgr.h"

#include <algorithm>

BASE_REGISTER_CLASS(CarHUD, "CarHUD", Entity)

namespace {

constexpr int32_t channelPriority = 500;
constexpr float captionStep = 0.03f;

EntityChannel& channel(const char* name) {
    return Application::instance()->getChannel(Base::Name(name));
}

// The first place of exactly that name; -1 when none has it.
int32_t placeIndex(const CarHUD& hud, const std::u16string& name) {
    const auto found = std::find_if(hud.places.begin(), hud.places.end(),
                                    [&](const CarHUD::MapPlace& place) { return place.name == name; });
    return found == hud.places.end() ? -1 : int32_t(found - hud.places.begin());
}

}  // namespace

// Counts a fixed 0.03 per call, not measured time. The text grows until duration is reached, then
// stays at its size for hold before it disappears.
void CarHUD::Caption::advance() {
    if (duration > elapsed) size += growth * captionStep;
    elapsed += captionStep;
    shown = duration + hold > elapsed;
}

void CarHUD::bindScript(Base::ClassBinder<CarHUD>& binder) {
    binder.method<&CarHUD::bindCar>("bindCar");
}

void CarHUD::create() {
    goalsShown = false;
    visible = false;
    render = g_render;
    hudTech = Tech::find("hud");
    mapTech = Tech::find("map");
    crossTech = Tech::find("interface");
    pointTech = Tech::find("mapPoint");
    goalTech = Tech::find("mapGoal");
    gameFontTech = Tech::find("gameFont");
    gameFontYellowTech = Tech::find("gameFontYellow");
    gameFont = ResourceMgr::instance().getFont("font\\gameFont", true);
    mapFont = ResourceMgr::instance().getFont("font\\mapFont", true);
    goals.clear();
}

// Takes the markers out of the scene, since their nodes were put there separately.
void CarHUD::destroy() {
    for (TargetMarker& marker : markers) hideMarker(marker);
    boundCar = nullptr;
}

void CarHUD::start(int32_t) {
    boundCar = nullptr;
}

void CarHUD::load(aistream& in) {
    readEntityRef(in, boundCar);
}

void CarHUD::save(aostream& out) {
    writeEntityRef(out, boundCar);
}

CarHUD::Resources CarHUD::readResources(aistream& in) {
    Resources read;
    // The text follows the names in the stream, so the reading order matters.
    for (std::string& name : read.images) name = readString(in);
    read.text = readWideString(in);
    return read;
}

void CarHUD::init(aistream& in, const Base::Name& parameter, int32_t) {
    if (parameter != Base::Name("res")) return;
    const Resources read = readResources(in);
    resText = read.text;
    ResourceMgr& resources = ResourceMgr::instance();
    images[0] = resources.getImage("interface\\gameLogo", 1);
    // Streamed images start at slot 1; slots 0 and 8 hold fixed ones.
    for (size_t i = 0; i < read.images.size(); ++i)
        images[i + 1] = resources.getImage(read.images[i], 1);
    images[8] = resources.getImage("gui\\cross", 1);
    // A marker enters the scene when spawned: it stays out of sight until a goal shows it.
    for (size_t i = 0; i < markerCount; ++i) {
        // Entered as shown because hideMarker() skips a marker that is not; with false here the
        // spawned node would stay in the scene.
        markers.push_back({HEntity::spawnLike(Base::Name("charTargetScene"), this, 1), true});
        hideMarker(markers.back());
    }
}

void CarHUD::enable() {
    channel("execute").add(this, channelPriority);
    channel("realize").add(this, channelPriority);
}

void CarHUD::disable() {
    channel("execute").remove(this);
    channel("realize").remove(this);
}

// A call without arguments unbinds the car.
void CarHUD::bindCar(Base::VariantList* arguments, Base::Variant*) {
    boundCar = arguments && !arguments->empty()
                   ? Base::dynamicRefCast<HEntity>((*arguments)[0].toObject())
                   : nullptr;
}

// Null when no car is bound, when the entity is not live, or when it is not a Car, so callers have
// to test the result.
Base::RCRef<Car> CarHUD::liveCar() const {
    if (!boundCar || !boundCar->isLive()) return nullptr;
    return Base::dynamicRefCast<Car>(boundCar->getEntity());
}

void CarHUD::execute() {
    // The list is filled once and not refreshed afterwards; while it is empty the search repeats
    // on every call. The z sign is flipped for the map, and showMarker() flips it back: 12 is
    // stored as -12 and placed at 12.
    if (places.empty()) {
        EntityMng* entities = EntityMng::instance();
        const auto map = entities ? Base::dynamicRefCast<DeliveryPlacesMap>(HEntity::entityOf(
                                        entities->find(Base::Name("glob\\PlacesMap"))))
                                  : nullptr;
        if (map)
            for (const Place& place : map->places)
                places.push_back(
                    {place.position.x, place.position.y, -place.position.z, place.name});
    }
    destinationCaption.advance();
    bonusCaption.advance();
}

void CarHUD::hideMarker(TargetMarker& marker) {
    if (!marker.shown) return;
    marker.shown = false;
    const auto node = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(marker.entity));
    if (SceneMgr* scenes = SceneMgr::instance(); node && scenes) scenes->removeScene(*node);
}

void CarHUD::showMarker(TargetMarker& marker, const MapPlace& place, float width) {
    const auto node = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(marker.entity));
    if (node) {
        Transform transform = Transform::identity;
        transform.matrix.m[0][0] = width;
        transform.matrix.m[1][1] = 4;
        transform.matrix.m[2][2] = width;
        transform.translation = {place.x, place.y, -place.z};
        // The flags have to state what was set above: a scale whose height differs from its width,
        // and a translation.
        transform.flags = Transform::Scaled | Transform::ScaledUnevenly | Transform::Translated;
        node->setTransform(transform, Node::SpaceWorld);
        node->execute();
        // Only a hidden marker is added to the scene; one already shown is just moved.
        if (SceneMgr* scenes = SceneMgr::instance(); scenes && !marker.shown)
            scenes->addScene(*node, 0, 0, 0, 4);
    }
    marker.shown = true;
}

// An empty list clears the points, while any other adds to those present; unknown names are
// skipped.
void CarHUD::setMapPoints(CarHUD& hud, const std::vector<std::u16string>& names) {
    auto& points = GameProcess::instance().mapPoints;
    if (names.empty()) {
        points.clear();
        return;
    }
    for (const std::u16string& name : names)
        if (const int32_t place = placeIndex(hud, name); place >= 0) points.push_back({place, 0});
}

void CarHUD::setGoals(CarHUD& hud, const std::vector<std::u16string>& names, bool visitAll) {
    int32_t added = 0;
    for (const std::u16string& name : names) {
        // Unknown names use up no marker: of three names with the middle one unknown, the others
        // get markers 0 and 1.
        const int32_t place = placeIndex(hud, name);
        if (place < 0) continue;
        hud.goals.push_back({place, added});
        // Goals past the markers have none in the scene.
        if (size_t(added) < hud.markers.size())
            hud.showMarker(hud.markers[size_t(added)], hud.places[size_t(place)],
                           visitAll ? 10.0f : 5.0f);
        ++added;
    }
    hud.goalsShown = true;
}

void CarHUD::setGoal(CarHUD& hud, const std::u16string& name) {
    // Set before the lookup, so an unknown name still turns the display on but leaves the goals as
    // they were.
    hud.goalsShown = true;
    const int32_t place = placeIndex(hud, name);
    if (place < 0) return;
    hud.goals = {{place, 0}};
    hud.goalName = name;
    if (!hud.markers.empty()) hud.showMarker(hud.markers[0], hud.places[size_t(place)], 5);
}

void CarHUD::removeGoal(CarHUD& hud, int32_t index) {
    // Index -1 means all goals. An empty list takes the same path, which also hides markers left
    // showing.
    if (index == -1 || hud.goals.empty()) {
        hud.goals.clear();
        hud.goalsShown = false;
        for (TargetMarker& marker : hud.markers) hud.hideMarker(marker);
        return;
    }
    if (index < 0 || size_t(index) >= hud.goals.size()) return;
    // Read before the erase, because a goal's position and its marker drift apart: once the first
    // of three goals is gone, position 0 belongs to marker 1.
    const int32_t marker = hud.goals[size_t(index)].marker;
    hud.goals.erase(hud.goals.begin() + index);
    if (marker >= 0 && size_t(marker) < hud.markers.size()) hud.hideMarker(hud.markers[size_t(marker)]);
    if (hud.goals.empty()) hud.goalsShown = false;
}

void CarHUD::showCaption(CarHUD& hud, const std::u16string& text) {
    // Replaces the whole caption, so a new bonus cuts off the one still showing instead of waiting
    // for it.
    hud.bonusCaption = {1.0f, 0.5f, 0, 100, text, 50, true};
}
