#pragma once

#include "core/base/RCObject.h"

#include <cstdint>
#include <list>
#include <string>

class AIAmbientCar;
class AIBubble;
class CarCamera;

namespace Traffic {
struct TrafficAgent;
}

// What the traffic shares for the whole run. Tests start afresh with reset.
struct TrafficSharedState {
    TrafficSharedState();
    TrafficSharedState(const TrafficSharedState&) = delete;
    TrafficSharedState& operator=(const TrafficSharedState&) = delete;
    ~TrafficSharedState();

    // The bubble made last; null before one and once it is gone.
    AIBubble* bubble = nullptr;
    // Where the network's axis positions are kept between runs, in the working directory.
    std::string nodeFileName = "trafficNodes.cfg";
    // The player car's place on the ground, which spawning and despawning measure from.
    float centreX = 0, centreZ = 0;
    // How far the player car's body reaches from its centre along its length, metres.
    float playerReach = 0;
    // Agents whose cars crashed, and the crashed cars: the agents behind them stop.
    std::list<Traffic::TrafficAgent*> crashedAgents;
    std::list<AIAmbientCar*> crashedCars;
    // "glob\Camera", looked up once it exists and kept.
    Base::RCRef<CarCamera> camera;
    // "detail"/"shadows_detail", read by the first car shown; -1 until then.
    int32_t shadowsDetail = -1;
    // The ambient cars' scenes and bodies and the light objects are made once per run, by the
    // first bubble's first update.
    bool trafficMade = false;

    static TrafficSharedState& instance();
    static void reset();
};
