#pragma once

#include "core/base/Vector2.h"
#include "traffic/TrafficLights.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Formats {

// The city network data, the traffic bubble's "res": one record per call. Whatever order the
// calls come in, the records are written as the reader runs them: the network first, then the
// light controllers (each followed by its stop lines and signals), then the light table, End
// last. The axis builders answer the ids of the axes they make, counted as the reader counts.
class TrafficNetworkWriter {
public:
    std::vector<int32_t> multiAxis(const Vector2& a, const Vector2& b, int32_t n);
    std::vector<int32_t> gridAxis(const Vector2& p00, const Vector2& p0n, const Vector2& pm0,
                                  const Vector2& pmn, int32_t cols, int32_t rows);
    std::vector<int32_t> chordAxis(const Vector2& centre, float angle, float width, int32_t n);
    std::vector<int32_t> chordAxis2D(const Vector2& centre, float a, float b);
    int32_t splitAxis(int32_t idA, int32_t idB, float t);
    int32_t axis(const Vector2& position);
    void lowered(int32_t axis);
    void connect(int32_t S, int32_t M, int32_t E);
    void path(const std::vector<int32_t>& axes);
    void spawner(int32_t axis);
    void terminator(int32_t axis);
    // A light controller; the stop lines and signals after it are its own.
    void host(int32_t id, float phaseTime, float transitionTime);
    void stopLine(const std::string& name, int32_t phase);
    void signal(int32_t phase, int32_t axis);
    void light(const Traffic::TrafficLightRecord& record);

    // The records written so far, in the reader's order, and End.
    std::vector<uint8_t> bytes() const;

private:
    std::vector<int32_t> madeAxes(int32_t count);

    std::vector<uint8_t> network_, controllers_, lights_;
    int32_t counter_ = 0;
};

}  // namespace Formats
