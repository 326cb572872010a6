#pragma once

namespace Math {

inline constexpr float pi = 3.14159265f;
inline constexpr float twoPi = 6.28318531f;
inline constexpr float halfPi = 1.57079633f;

float expf(float x);

}  // namespace Math

// 1, -1 or 0.
float signf(float value);
