#pragma once

#include "platform/LiveObjects.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a long run watches for growth, read in one place between frames on the main thread.
struct LiveCounts {
    int64_t residentBytes = 0;
    Platform::DeviceObjectCounts device;
    int64_t cachedResources = 0;
    int64_t cachedImages = 0;
    int64_t entities = 0;
    int64_t soundSources = 0;
    int64_t openFiles = 0;
    int64_t loaderQueue = 0;

    // Every count by a short column name, resident memory first, in one fixed order.
    std::vector<std::pair<std::string, int64_t>> columns() const;
};

// The figures now; the parts whose owner does not exist (no device, no sound) read 0.
LiveCounts readLiveCounts();
