#include "traffic/AIBubble.h"

#include "core/base/Errors.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "traffic/CityTraffic.h"
#include "traffic/TrafficLightObjects.h"
#include "traffic/TrafficNodeFile.h"
#include "traffic/TrafficSharedState.h"

#include <fstream>

BASE_REGISTER_CLASS(AIBubble, "AIBubble", Entity)

AIBubble::AIBubble() {
    TrafficSharedState::instance().bubble = this;
}

AIBubble::~AIBubble() {
    TrafficSharedState& shared = TrafficSharedState::instance();
    if (shared.bubble == this) shared.bubble = nullptr;
}

AIBubble* AIBubble::instance() {
    return TrafficSharedState::instance().bubble;
}

void AIBubble::init(aistream& in, const Base::Name& parameter, int32_t) {
    static const Base::Name res("res");
    if (parameter != res) return;
    if (!structure.axes.empty() || !graph.nodes.empty())
        throw Base::Errors::Simple("AIBubble \"res\": the network is built already");
    Traffic::BuildCityTraffic(structure, in);
    graph.Build(structure);
    loadTrafficNodes();
    // Made and dropped at once, so that the light's model is loaded before the lights are made.
    if (EntityMng::instance()) HEntity::spawnLike(Base::Name("physTrafficLight"), this, 1);
}

void AIBubble::update(int32_t) {
    bool& lightsCreated = TrafficSharedState::instance().lightsCreated;
    if (lightsCreated) return;
    lightsCreated = true;
    Traffic::CreateTrafficLights(*structure.lights);
}

void AIBubble::enable() {
    joinHostChannel(executeChannelName(), *this, 0);
}

void AIBubble::disable() {
    leaveHostChannel(executeChannelName(), *this);
}

void AIBubble::execute() {
    if (!active) return;
    structure.Update(hostDeltaTime());
}

void AIBubble::loadTrafficNodes() {
    const std::string& path = TrafficSharedState::instance().nodeFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Traffic::writeTrafficNodeFile(structure, path);
        return;
    }
    structure.SynchronizeFrom(in);
    graph.SyncPositions();
}
