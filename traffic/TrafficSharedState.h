#pragma once

#include <string>

class AIBubble;

// What the traffic shares for the whole run. Tests start afresh with reset.
struct TrafficSharedState {
    // The bubble made last; null before one and once it is gone.
    AIBubble* bubble = nullptr;
    // Where the network's axis positions are kept between runs, in the working directory.
    std::string nodeFileName = "trafficNodes.cfg";
    // The light objects are made once per run, by the first bubble's first update.
    bool lightsCreated = false;

    static TrafficSharedState& instance();
    static void reset();
};
