#pragma once

#include "core/base/Transform.h"

#include <cstdint>
#include <string>

// An animation: animated objects addressed by index and name, each with a local transform and
// named channels. Scene nodes pull their object's transform and "visibility" from it.
class IAnim {
public:
    virtual ~IAnim() = default;

    // The object's current local transform.
    virtual Transform getObjectTransform(int32_t index) = 0;
    // The first object of that name, -1 for none.
    virtual int32_t findObject(const std::string& name) = 0;
    // False, with value untouched, when the object has no channel of that name.
    virtual bool getChannelValue(int32_t index, const std::string& channel, float& value) = 0;
};
