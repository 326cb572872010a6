/*
 * Reads keyed curves and evaluates them by linear interpolation, then replaces, adds to or
 * multiplies a base value. read refuses a non-positive period and an empty key list, so evaluate
 * can divide by the period. The binary search relies on keys in ascending time order.
 */
#include "scene/ParticleCurve.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

#include <algorithm>
#include <cmath>

void ParticleCurve::read(aistream& in, const std::string& what) {
    mode = readInt32(in);
    keys.clear();
    // A curve without a mode consists of the mode alone, so reading further would consume the next
    // record.
    if (mode == None) return;
    if (mode < Replace || mode > Multiply)
        throw Base::Errors::Simple(what + ": unknown curve mode " + std::to_string(mode));
    period = readFloat(in);
    if (!(period > 0)) throw Base::Errors::Simple(what + ": a curve's period is not positive");
    repeatCount = readInt32(in);
    const int32_t count = readInt32(in);
    checkCountFits(in, count, 8, what.c_str());
    if (count == 0) throw Base::Errors::Simple(what + ": a curve without keys");
    keys.resize(size_t(count));
    for (Key& key : keys) {
        key.time = readFloat(in);
        key.value = readFloat(in);
    }
}

float ParticleCurve::evaluate(float x, float base) const {
    if (mode == None || keys.empty()) return base;
    const float u = x / period;
    const float whole = std::trunc(u);
    // With period 2 and repeatCount 3, x = 5 gives u = 2.5 and local 0.5. At x = 9, u = 4.5 gives
    // local 3.5, which holds the last key's value if the key times end before 3.
    const float local = repeatCount <= 0 || whole < float(repeatCount)
                            ? u - whole
                            : u - (whole - float(repeatCount));
    const auto next = std::lower_bound(keys.begin(), keys.end(), local,
                                       [](const Key& key, float t) { return key.time < t; });
    float value;
    if (next == keys.begin())
        value = next->value;
    else if (next == keys.end())
        value = keys.back().value;
    else {
        const Key& before = *(next - 1);
        const float span = next->time - before.time;
        value = span > 0 ? before.value + (next->value - before.value) * (local - before.time) / span
                         : next->value;
    }
    switch (mode) {
        case Add: return value + base;
        case Multiply: return value * base;
        default: return value;
    }
}

