#pragma once

#include <cstdint>

// When the scene manager's reflection passes run: process-wide, surviving scene changes.
struct ReflectionSchedule {
    int32_t detail = -1;       // "detail"/"reflection_detail", read on the first pass
    int32_t skipped = 0;       // detail 0: environment passes skipped since the last one that ran
    int32_t face = 0;          // the cube face the next single-face pass renders
    bool cubeRendered = false; // the first pass renders every face
    int32_t planarCount = 2;   // planar triggers; every fourth one renders

    static ReflectionSchedule& instance();
};
