#pragma once

#include "car/CarHUD.h"
#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "traffic/AgentManager.h"
#include "traffic/RoadGraph.h"
#include "traffic/Structure.h"

#include <string>
#include <vector>

// The city's traffic around the player: the road network, the graph its cars drive, the agents
// and their pool of ambient cars, built when the entity data gives the network ("res"), moving
// every frame once the game has started the level (active): lights, agents, then the cars
// after their agents. It tells the HUD where its agents are.
class AIBubble : public Entity, public IHudAgentSource {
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
    // "res": the network data; builds the network, its graph, reads or writes the node file, lays
    // the spawner's grid (a network without places to spawn is reported and gets no traffic)
    // and makes the cars' entities; last loads the light objects' type.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    // The first update of the run builds the cars' scenes and bodies and makes the light objects.
    void update(int32_t reason) override;

    // A level starts, or starts again, with the player's car at its start place: the traffic
    // moves from the next frame on, which first takes the cars off the start place, and its cars
    // are drawn again where they stood.
    void startLevel();
    // The level is left for the garage, whose showroom stands where the city does: the traffic
    // stands still and its cars leave the screen until the level starts again.
    void leaveLevel();

    // One frame of dt seconds around centre, seen from cameraPos: lights, agents, then the cars.
    void step(float dt);
    // Runs the lights and agents for warmUpTime, as the first frame of a level does: the level
    // shows a city whose traffic has been going, not one whose cars all arrive from afar.
    void warmUp();

    // How long the traffic has run when a level shows its first frame, seconds.
    static constexpr float warmUpTime = 30;
    // A level starts with no traffic car nearer the player's car than this, metres between the
    // centres: half the player's car, a car's length of room, half a long car, and the way a car
    // comes on in the frames before the player can drive.
    static constexpr float startClearance = 12;

    // Moves the axes, and the graph after them, to the node file's positions; without the file,
    // writes it from the positions built.
    void loadTrafficNodes();
    // The scene car number d of n is built from: the special car's every n / 3 cars (only the
    // first below 3 cars), else one of the others, drawn.
    static std::string carSceneName(int32_t d, int32_t n);

    // Every agent on the ground plane (height 0), with its speed and whether it is special.
    std::vector<HudAgent> hudAgents() const override;

    // The bubble made last, null without one.
    static AIBubble* instance();

    Traffic::Structure structure;
    Traffic::RoadGraph graph;
    Traffic::AgentManager agents;
    std::vector<Base::RCRef<HEntity>> cars;
    Vector3 cameraPos;
    Vector3 centre;
    // Set when a level starts; never cleared. The traffic stands still before.
    bool active = false;

private:
    void buildCars();
    // Lights and agents for dt seconds around centre.
    void moveTraffic(float dt);

    bool warmedUp = false;
    bool clearStartPlace = false;
    bool levelLeft = false;
};
