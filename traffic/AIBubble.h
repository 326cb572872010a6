#pragma once

#include "core/entity/Entity.h"
#include "traffic/RoadGraph.h"
#include "traffic/Structure.h"

// The city's traffic around the player: the road network and the graph its cars drive, built
// when the entity data gives the network ("res"). Once the level starts (active), every frame
// runs the lights.
class AIBubble : public Entity {
    BASE_OBJECT(AIBubble)
public:
    AIBubble();
    ~AIBubble() override;

    // A new, unbuilt bubble: a copy of the network would point into the original.
    Base::RCRef<Base::Object> clone() const override { return new AIBubble; }
    void execute() override;
    void realize() override {}
    void enable() override;
    void disable() override;
    // "res": the network data; builds the network, its graph, then reads or writes the node file;
    // last loads the light objects' type.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    // The first update of the run makes the light objects.
    void update(int32_t reason) override;

    // Moves the axes, and the graph after them, to the node file's positions; without the file,
    // writes it from the positions built.
    void loadTrafficNodes();

    // The bubble made last, null without one.
    static AIBubble* instance();

    Traffic::Structure structure;
    Traffic::RoadGraph graph;
    // Set when a level starts; never cleared.
    bool active = false;
};
