#pragma once

#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"

// Switches the sample game's car and its camera off, so that the next frames show the level alone
// from its own "camera" node.
inline void switchCarOff() {
    for (const char* instance : {"glob\\Camera", "car"})
        if (Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(instance))) {
            handle->setWanted(false);
            handle->setActive(0);
        }
}
