#pragma once

#include "core/entity/HEntity.h"
#include "render/ITransform.h"
#include "traffic/TrafficLights.h"

#include <array>

class ObjManager;

namespace Traffic {

// The lamps of one light object: the "_on" and "_off" nodes of each colour in its model, each
// shown or hidden with its colour; a node the model lacks is left out.
class TrafficLightLamps : public TrafficLight {
public:
    TrafficLightLamps(Base::RCRef<HEntity> object, std::u16string name);

    void Update() override;
    const ::Transform* placement() const override;

    Base::RCRef<HEntity> object;
    // Red, yellow, green: each its "_on" node, then its "_off" node.
    std::array<Base::RCRef<Node::ITransform>, 6> nodes;
};

// Makes a light object through "glob\objManager" for every record of the city's light table,
// places it and lists it under its controller's phase. Without the manager: one line, no objects.
void CreateTrafficLights(TrafficLightRegistry& registry);
// The same through the given manager, none for no objects.
void CreateTrafficLights(TrafficLightRegistry& registry, ObjManager* objects);

}  // namespace Traffic
