#pragma once

struct Vector3 {
    float x = 0, y = 0, z = 0;
};
