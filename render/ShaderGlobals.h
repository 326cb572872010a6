#pragma once

#include "core/base/Matrix4.h"
#include "core/base/Name.h"
#include "core/base/Variant.h"
#include "core/base/Vector3.h"

#include <map>
#include <mutex>
#include <string>

// Named values any component publishes and every technique picks up when it is applied. An entry
// exists from the first time its name is mentioned and keeps its address for the life of the
// process, so a technique binds to the address once.
class ShaderGlobals {
public:
    static ShaderGlobals& instance();

    void setMatrix(const Base::Name& name, const Matrix4& matrix);
    void setFloat4(const Base::Name& name, float f0, float f1, float f2, float f3);
    void setVector3(const Base::Name& name, const Vector3& vector);
    void setFloat(const Base::Name& name, float value);
    // Copies the value out; false when the entry holds none. Creates the entry when missing.
    bool get(const Base::Name& name, Base::Variant& out);
    // The entry itself, created empty when missing: what a technique binds to.
    const Base::Variant* bind(const Base::Name& name);

    // A global's value as shader constant registers of four floats: a float sets x of the first
    // register, a matrix fills up to four registers transposed, a Vector3 gives (x, y, z, 0), and
    // four floats (a, r, g, b) give (r, g, b, a). Registers the value does not reach keep theirs.
    static void toRegisters(const Base::Variant& value, float (*registers)[4],
                            uint32_t registerCount);

private:
    Base::Variant& entry(const Base::Name& name);

    // Techniques read on the loader thread may insert entries while the main thread sets them.
    std::mutex mutex_;
    std::map<std::string, Base::Variant> table_;
};
