#pragma once

#include "core/base/Streams.h"

#include <cstdint>
#include <string>
#include <vector>

// Shapes a value over time: an emitter's parameter over system time, a particle's attribute over
// its normalised age.
class ParticleCurve {
public:
    enum Mode : int32_t { None = 0, Replace = 1, Add = 2, Multiply = 3 };

    struct Key {
        float time;
        float value;
    };

    virtual ~ParticleCurve() = default;

    // A bad record (unknown mode, period not positive, no keys, keys past the data) throws
    // Base::Errors::Simple naming what.
    virtual void read(aistream& in, const std::string& what);
    virtual float evaluate(float x, float base) const;

    int32_t mode = None;
    float period = 1;
    int32_t repeatCount = 0;
    std::vector<Key> keys;
};
