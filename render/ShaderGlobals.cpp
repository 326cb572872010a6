/*
 * Keeps one process-wide table of named shader values behind a mutex. The setters overwrite an
 * entry, get copies one out and bind hands out its address, and they reach the table through
 * entry, which inserts an empty value for a new name. toRegisters stands apart from the table and
 * lays a single value out as shader constants.
 */
#include "render/ShaderGlobals.h"

#include <algorithm>

ShaderGlobals& ShaderGlobals::instance() {
    static ShaderGlobals globals;
    return globals;
}

// Call with mutex_ held, since operator[] may insert. Map nodes stay where they are when other
// names are added, which is what lets bind return an address.
Base::Variant& ShaderGlobals::entry(const Base::Name& name) {
    return table_[name.c_str()];
}

void ShaderGlobals::setMatrix(const Base::Name& name, const Matrix4& matrix) {
    std::lock_guard lock(mutex_);
    Base::Variant& value = entry(name);
    value.clear();
    value.setMatrix4(matrix);
}

void ShaderGlobals::setFloat4(const Base::Name& name, float f0, float f1, float f2, float f3) {
    std::lock_guard lock(mutex_);
    const float values[4] = {f0, f1, f2, f3};
    Base::Variant& value = entry(name);
    value.clear();
    value.setFloat4(values);
}

void ShaderGlobals::setVector3(const Base::Name& name, const Vector3& vector) {
    std::lock_guard lock(mutex_);
    Base::Variant& value = entry(name);
    value.clear();
    value.setVector3(vector);
}

void ShaderGlobals::setFloat(const Base::Name& name, float value) {
    std::lock_guard lock(mutex_);
    Base::Variant& stored = entry(name);
    stored.clear();
    stored.setFloat(value);
}

bool ShaderGlobals::get(const Base::Name& name, Base::Variant& out) {
    std::lock_guard lock(mutex_);
    const Base::Variant& value = entry(name);
    if (value.isEmpty()) return false;
    out = value;
    return true;
}

const Base::Variant* ShaderGlobals::bind(const Base::Name& name) {
    std::lock_guard lock(mutex_);
    return &entry(name);
}

void ShaderGlobals::toRegisters(const Base::Variant& value, float (*registers)[4],
                                uint32_t registerCount) {
    // Each handled case writes registers[0] without a further test, so an empty array has to stop
    // here.
    if (registerCount == 0) return;
    switch (value.tag()) {
        case Base::Variant::Float: registers[0][0] = value.asFloat(); break;
        case Base::Variant::Matrix: {
            const Matrix4& matrix = value.asMatrix4();
            // Register r takes m[0][r] to m[3][r]. With registerCount 3 the matrix's last column
            // is left out.
            for (uint32_t row = 0; row < std::min(registerCount, 4u); ++row)
                for (int column = 0; column < 4; ++column)
                    registers[row][column] = matrix.m[column][row];
            break;
        }
        case Base::Variant::Vector: {
            const Vector3& vector = value.asVector3();
            registers[0][0] = vector.x;
            registers[0][1] = vector.y;
            registers[0][2] = vector.z;
            registers[0][3] = 0.0f;
            break;
        }
        case Base::Variant::Float4: {
            // The engine's colours are (alpha, red, green, blue); shaders expect RGBA.
            const float* floats = value.asFloat4();
            // Floats {1, 0.5, 0.25, 0} become (0.5, 0.25, 0, 1).
            registers[0][0] = floats[1];
            registers[0][1] = floats[2];
            registers[0][2] = floats[3];
            registers[0][3] = floats[0];
            break;
        }
        default: break;
    }
}
