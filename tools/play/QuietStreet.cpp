/*
 * Switches the traffic bubble off, releases its active cars and then disables the characters among
 * the object manager's objects. Without an object manager the last step is skipped.
 */
#include "tools/play/QuietStreet.h"

#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/ObjManager.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"

#include <list>

void quietStreet() {
    AIBubble::instance()->active = false;
    Traffic::AgentManager& agents = AIBubble::instance()->agents;
    // A copy, so that the loop stays valid if releasing a car alters activeCars.
    const std::list<AIAmbientCar*> driving = agents.activeCars;
    for (AIAmbientCar* ambient : driving) agents.ReleaseCar(ambient, false);
    if (auto* objects = dynamic_cast<ObjManager*>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))).get()))
        for (const Base::RCRef<HEntity>& handle : objects->objects)
            if (auto* pedestrian = dynamic_cast<Character*>(handle->entity()))
                pedestrian->disable();
}
