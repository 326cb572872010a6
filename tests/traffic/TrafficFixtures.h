#pragma once

#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "formats/TrafficNetworkWriter.h"
#include "traffic/CityCalibration.h"
#include "traffic/CityTraffic.h"
#include "traffic/Structure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Axes at the given ground points, ids from 1, as a builder places them before calibration.
inline void placeAxes(Traffic::Structure& structure, const std::vector<Vector2>& points) {
    int32_t id = 0;
    for (const Vector2& point : points) {
        Traffic::Axis& axis = structure.axes[++id];
        axis.x = point.x;
        axis.y = point.y;
    }
}

// Builds the structure from network data; the calibration's report lines are swallowed.
inline void buildFrom(Traffic::Structure& structure, const std::vector<uint8_t>& bytes) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    testing::internal::CaptureStderr();
    try {
        Traffic::BuildCityTraffic(structure, in);
    } catch (...) {
        testing::internal::GetCapturedStderr();
        throw;
    }
    testing::internal::GetCapturedStderr();
}

// The message of the Base::Errors exception the call throws; empty when it throws none.
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Base::Errors::Unknown& failure) {
        return failure.message();
    }
    return {};
}

// The construction-plane point of a world point: network data made in the world.
inline Vector2 fromWorld(float x, float z) {
    return Traffic::constructionPoint({x, z});
}
