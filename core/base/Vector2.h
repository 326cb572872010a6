/*
 * Plain 2D float vector arithmetic; the length is the root of the vector's dot product with
 * itself, so (3, 4) gives 5.
 */
#pragma once

#include <cmath>

struct Vector2 {
    float x = 0, y = 0;

    Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
    Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }

    float dot(const Vector2& v) const { return x * v.x + y * v.y; }
    float length() const { return std::sqrt(dot(*this)); }
};
