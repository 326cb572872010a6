#pragma once

// Held w first, as the engine's data and its rotation helpers expect.
struct Quaternion {
    float w = 1, x = 0, y = 0, z = 0;
};
