#include "traffic/AIBubble.h"

#include "core/base/Errors.h"
#include "traffic/CityTraffic.h"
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
