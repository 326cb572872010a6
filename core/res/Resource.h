#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Object.h"

#include <cstdint>

// Kinds of resources; value 0 of every cache key is one of these.
enum ResourceType : int32_t {
    resFile = 1,
    resGeometry = 2,
    resImage = 3,
    resFont = 4,
    resSound = 5,
    resPack = 6,
    resParticle = 7,
    resTechnique = 8,
    resAnimation = 9,
    resVideo = 10,
};

// Everything the resource manager hands out: a counted, registered object of one kind.
class Resource : public Base::Object {
    BASE_OBJECT(Resource)
public:
    int32_t typeId() const { return typeId_; }

protected:
    explicit Resource(int32_t typeId) : typeId_(typeId) {}

private:
    int32_t typeId_;
};
