/*
 * Turns the city's light records into world objects and lets each light's lamp values show on its
 * model. Creation copies the records into the registry, checks their controllers, then for each
 * record makes and places an object, wraps it in a lamp set the registry owns, and lists that
 * under its controller's phase. Later the controller writes the lamp values and calls Update,
 * which shows or hides the model's nodes.
 */
#include "traffic/TrafficLightObjects.h"

#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "game/ObjManager.h"
#include "game/SimpleObj.h"
#include "traffic/Structure.h"

#include <numbers>

namespace Traffic {

namespace {

using Base::Errors::Simple;

// Each colour has its on node at an even index and its off node right after, the order Update
// relies on when it indexes by colour.
constexpr const char* lampNodeNames[6] = {"light_red_on",    "light_red_off",
                                          "light_yellow_on", "light_yellow_off",
                                          "light_green_on",  "light_green_off"};

// Lights are made this high, then dropped onto the ground.
constexpr float tableHeight = 3.0f;
// Until it first finds ground, a light tries to drop onto it every this many frames.
constexpr int32_t lightSnapEvery = 100;

SimpleObj* objectOf(const Base::RCRef<HEntity>& handle) {
    return handle ? dynamic_cast<SimpleObj*>(handle->entity()) : nullptr;
}

ObjManager* findObjectManager() {
    EntityMng* entities = EntityMng::instance();
    if (!entities) return nullptr;
    const Base::RCRef<HEntity> handle = entities->find(Base::Name("glob\\objManager"));
    return handle ? dynamic_cast<ObjManager*>(handle->entity()) : nullptr;
}

::Transform lightPlacement(const TrafficLightRecord& record) {
    ::Transform placement;
    // The record's y runs against world z: with offsets 10 and 20, a record at (100, 50) lands at
    // x 90, z -70.
    placement.translation = {record.x - lightTableOffsetX, tableHeight,
                             -record.y - lightTableOffsetZ};
    placement.setRotationY(-record.heading * std::numbers::pi_v<float> / 180);
    placement.flags = ::Transform::Rotated | ::Transform::Translated;
    return placement;
}

}  // namespace

TrafficLightLamps::TrafficLightLamps(Base::RCRef<HEntity> object_, std::u16string name_)
    : object(std::move(object_)) {
    name = std::move(name_);
    const SimpleObj* light = objectOf(object);
    const Base::RCRef<Node::ITransform> model = light ? light->node() : nullptr;
    // Without a model every node stays null, and Update then has nothing to show.
    if (!model) return;
    for (size_t i = 0; i < nodes.size(); ++i) {
        int32_t position = 0;
        nodes[i] = model->findNextByName(position, lampNodeNames[i], -1);
    }
}

void TrafficLightLamps::Update() {
    const int32_t values[3] = {lamps.red, lamps.yellow, lamps.green};
    const auto show = [](const Base::RCRef<Node::ITransform>& node, bool drawn) {
        if (node) node->setFlags(drawn ? uint32_t(Node::FlagDrawn) : 0u, Node::FlagDrawn, true);
    };
    for (size_t colour = 0; colour < 3; ++colour) {
        // Any nonzero value counts as lit, so green 2 looks the same as green 1 on these models.
        const bool lit = values[colour] != 0;
        show(nodes[colour * 2], lit);
        show(nodes[colour * 2 + 1], !lit);
    }
}

const ::Transform* TrafficLightLamps::placement() const {
    const SimpleObj* light = objectOf(object);
    return light ? &light->transform : nullptr;
}

void CreateTrafficLights(TrafficLightRegistry& registry) {
    CreateTrafficLights(registry, findObjectManager());
}

void CreateTrafficLights(TrafficLightRegistry& registry, ObjManager* objects) {
    FillTrafficLightTable(registry);
    std::map<int32_t, SemaphorHost>& hosts = registry.structure->hosts;
    // The controllers are checked before the first object is made, so an unknown one throws with
    // no light created, and hosts.at below finds its entry.
    for (const TrafficLightRecord& record : registry.table)
        if (!hosts.contains(record.host))
            throw Simple("no controller #" + std::to_string(record.host) + " for light " +
                         lightNameText(record.name));

    if (!objects) {
        Base::writeDiagnostic("No \"glob\\objManager\": the traffic lights have no objects");
        return;
    }
    for (const TrafficLightRecord& record : registry.table) {
        const Base::RCRef<HEntity> handle = objects->createObject("physTrafficLight");
        SimpleObj* light = objectOf(handle);
        if (!light) {
            Base::writeDiagnostic("No \"physTrafficLight\" objects: the traffic lights from " +
                                  lightNameText(record.name) + " on have none");
            return;
        }
        const ::Transform placement = lightPlacement(record);
        light->setTransform(placement);
        light->spawnTransform = placement;
        light->snapEvery = lightSnapEvery;
        light->enable();

        TrafficLight& lamps =
            registry.own(std::make_unique<TrafficLightLamps>(handle, record.name));
        // The light must be registered under its name first, because AddAgent looks it up by that
        // name and throws when it is missing.
        registry.lights.emplace(record.name, &lamps);
        SemaphorHost::AddAgent(registry, record.name, hosts.at(record.host), record.phase);
    }
}

}  // namespace Traffic
