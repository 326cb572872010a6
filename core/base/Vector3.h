#pragma once

#include <cmath>
#include <type_traits>

// A plain 12-byte struct: other code copies it as three floats.
struct Vector3 {
    float x = 0, y = 0, z = 0;

    static const Vector3 zero;
    static const Vector3 unitX;
    static const Vector3 unitY;
    static const Vector3 unitZ;
    static const Vector3 one;

    Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }

    float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 cross(const Vector3& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    float length() const { return std::sqrt(dot(*this)); }
    Vector3 normalized() const { return *this / length(); }
};

inline constexpr Vector3 Vector3::zero{0, 0, 0};
inline constexpr Vector3 Vector3::unitX{1, 0, 0};
inline constexpr Vector3 Vector3::unitY{0, 1, 0};
inline constexpr Vector3 Vector3::unitZ{0, 0, 1};
inline constexpr Vector3 Vector3::one{1, 1, 1};

static_assert(sizeof(Vector3) == 12 && std::is_trivially_copyable_v<Vector3>);

// Two unit vectors p and q perpendicular to the unit normal n and to each other
// (the construction ODE's dPlaneSpace uses, so both agree on contact frames).
void planeSpace(const Vector3& n, Vector3& p, Vector3& q);
